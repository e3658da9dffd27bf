#include "processor/StereoChorus.h"

#include "engine/AudioLimits.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.28318530717958647692f;

float clampUnit (float value) noexcept
{
    if (std::isnan (value))
        return 0.0f;
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}
} // namespace

void StereoChorus::prepare (double newSampleRate)
{
    // An infinite rate would make the line length undefined: it counts like NaN.
    sampleRate = AudioLimits::usableSampleRate (newSampleRate);
    delayLength = 8 + static_cast<int> (0.05 * sampleRate);

    for (auto& line : delayLines)
        line.assign (static_cast<size_t> (delayLength), 0.0f);

    writePos = 0;
    phase = 0.0f;
    smoothingCoeff = 1.0f - std::exp (-1.0f / (0.02f * static_cast<float> (sampleRate)));
    rate = targetRate;
    depth = targetDepth;
    mix = targetMix;
}

void StereoChorus::setParameters (float rateHz, float newDepth, float newMix) noexcept
{
    // An infinite rate would poison the phase for good; it takes the floor like NaN.
    targetRate = (rateHz > 0.01f && std::isfinite (rateHz)) ? rateHz : 0.01f;
    targetDepth = clampUnit (newDepth);
    targetMix = clampUnit (newMix);
}

void StereoChorus::reset() noexcept
{
    for (auto& line : delayLines)
        std::fill (line.begin(), line.end(), 0.0f);

    writePos = 0;
    rate = targetRate;
    depth = targetDepth;
    mix = targetMix;
}

float StereoChorus::readTap (const float* line, float delay) const noexcept
{
    // Written so that a NaN delay lands on the shortest tap instead of an undefined index.
    const float maxDelay = static_cast<float> (delayLength - 2);
    delay = delay > 1.0f ? delay : 1.0f;
    delay = delay < maxDelay ? delay : maxDelay;

    const int k = static_cast<int> (delay);
    const float f = delay - static_cast<float> (k);
    int a = writePos - k;
    if (a < 0)
        a += delayLength;
    int b = a - 1;
    if (b < 0)
        b += delayLength;
    return line[a] * (1.0f - f) + line[b] * f;
}

void StereoChorus::process (float* left, float* right, int numSamples) noexcept
{
    if (left == nullptr || numSamples <= 0 || delayLength <= 0)
        return;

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

        auto tap = [&] (const float* line, float offset) noexcept
        {
            float q = phase + offset;
            q -= std::floor (q);
            return readTap (line, std::sin (twoPi * q) * modDepth + baseDelay);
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
