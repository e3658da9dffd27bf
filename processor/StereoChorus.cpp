#include "processor/StereoChorus.h"

#include "engine/AudioLimits.h"
#include "engine/AudioMath.h"

#include <algorithm>
#include <cmath>

void StereoChorus::prepare (double newSampleRate)
{
    // An infinite rate would make the line length undefined: it counts like NaN.
    sampleRate = AudioLimits::usableSampleRate (newSampleRate);
    delayLength = 8 + static_cast<int> (0.05 * sampleRate);

    for (auto& line : delayLines)
        line.assign (static_cast<size_t> (delayLength), 0.0f);

    writePos = 0;
    silentSamples = 0;
    phase = 0.0f;
    smoothingCoeff = AudioMath::onePoleCoefficient (0.02f, sampleRate);
    rate = targetRate;
    depth = targetDepth;
    mix = targetMix;
}

void StereoChorus::setParameters (float rateHz, float newDepth, float newMix) noexcept
{
    // An infinite rate would poison the phase for good; it takes the floor like NaN.
    targetRate = (rateHz > 0.01f && std::isfinite (rateHz)) ? rateHz : 0.01f;
    targetDepth = AudioMath::clampUnit (newDepth);
    targetMix = AudioMath::clampUnit (newMix);
}

void StereoChorus::reset() noexcept
{
    for (auto& line : delayLines)
        std::fill (line.begin(), line.end(), 0.0f);

    writePos = 0;
    silentSamples = 0;
    rate = targetRate;
    depth = targetDepth;
    mix = targetMix;
}

namespace
{
// Samples that are zero at the end of the block, up to its whole length.
int trailingZeros (const float* left, const float* right, int numSamples) noexcept
{
    int i = numSamples;
    while (i > 0 && left[i - 1] == 0.0f && (right == nullptr || right[i - 1] == 0.0f))
        --i;
    return numSamples - i;
}

bool isSettled (float value, float target, float coeff) noexcept
{
    return value + (target - value) * coeff == value;
}
} // namespace

void StereoChorus::advanceModulation (int numSamples) noexcept
{
    const float fs = static_cast<float> (sampleRate);

    // A settled smoother stays where it is, so only the phase needs stepping.
    if (isSettled (rate, targetRate, smoothingCoeff) && isSettled (depth, targetDepth, smoothingCoeff)
        && isSettled (mix, targetMix, smoothingCoeff))
    {
        const float increment = rate / fs;
        for (int i = 0; i < numSamples; ++i)
        {
            phase += increment;
            if (phase >= 1.0f)
                phase -= std::floor (phase);
        }
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        rate += (targetRate - rate) * smoothingCoeff;
        depth += (targetDepth - depth) * smoothingCoeff;
        mix += (targetMix - mix) * smoothingCoeff;

        phase += rate / fs;
        if (phase >= 1.0f)
            phase -= std::floor (phase);
    }
}

void StereoChorus::process (float* left, float* right, int numSamples) noexcept
{
    if (left == nullptr || numSamples <= 0 || delayLength <= 0)
        return;

    const int zeros = restingEnabled ? trailingZeros (left, right, numSamples) : 0;

    if (isResting() && zeros == numSamples)
    {
        // Zeros written over zeros: only the write position moves.
        advanceModulation (numSamples);
        writePos = static_cast<int> ((static_cast<long long> (writePos) + numSamples) % delayLength);
        return;
    }

    silentSamples = zeros == numSamples ? std::min (delayLength, silentSamples + numSamples) : zeros;

    float* lineL = delayLines[0].data();
    float* lineR = delayLines[1].data();
    const float fs = static_cast<float> (sampleRate);
    const float baseDelay = fs * 0.011f;

    for (int i = 0; i < numSamples; ++i)
    {
        rate += (targetRate - rate) * smoothingCoeff;
        depth += (targetDepth - depth) * smoothingCoeff;
        mix += (targetMix - mix) * smoothingCoeff;

        phase += rate / fs;
        // Same as subtracting 1 for any rate below the sample rate, and keeps the
        // phase bounded for absurd ones.
        if (phase >= 1.0f)
            phase -= std::floor (phase);

        const float modDepth = depth * 0.0045f * fs;
        const float inL = left[i];
        const float inR = right != nullptr ? right[i] : inL;

        lineL[writePos] = inL;
        lineR[writePos] = inR;

        // The phase stays in 0..1 and no offset reaches 1, so the whole part of q is 0 or 1.
        auto tap = [&] (const float* line, float offset) noexcept
        {
            float q = phase + offset;
            q = q >= 1.0f ? q - 1.0f : q;
            return AudioMath::readInterpolated (
                line, delayLength, writePos, std::sin (AudioMath::twoPi * q) * modDepth + baseDelay);
        };

        const float wetL = (tap (lineL, 0.0f) + tap (lineL, 0.33f)) * 0.5f;
        const float wetR = (tap (lineR, 0.5f) + tap (lineR, 0.83f)) * 0.5f;

        if (++writePos >= delayLength)
            writePos = 0;

        const float wetGain = 0.7f * mix;
        const float dryGain = 1.0f - 0.4f * mix;
        left[i] = wetGain * wetL + dryGain * inL;
        if (right != nullptr)
            right[i] = wetGain * wetR + dryGain * inR;
    }
}
