#include "processor/StereoChorus.h"

#include "engine/AudioLimits.h"
#include "engine/AudioMath.h"

#include <algorithm>
#include <cmath>

#define KELVO_ALWAYS_INLINE inline __attribute__ ((always_inline))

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
} // namespace

// What moves on every sample, running or resting: the settings gliding towards their targets
// and the phase of the shared sine. A block steps a copy and stores it back at its end, so the
// values stay in registers rather than being reloaded after every store to the audio.
struct StereoChorus::Modulation
{
    explicit Modulation (const StereoChorus& chorus) noexcept
        : targetRate (chorus.targetRate)
        , targetDepth (chorus.targetDepth)
        , targetMix (chorus.targetMix)
        , coeff (chorus.smoothingCoeff)
        , fs (static_cast<float> (chorus.sampleRate))
        , rate (chorus.rate)
        , depth (chorus.depth)
        , mix (chorus.mix)
        , phase (chorus.phase)
    {
    }

    void storeTo (StereoChorus& chorus) const noexcept
    {
        chorus.rate = rate;
        chorus.depth = depth;
        chorus.mix = mix;
        chorus.phase = phase;
    }

    // The targets move only between blocks, so a smoother settled now stays so for the block.
    bool isSettled() const noexcept
    {
        const auto settled = [this] (float value, float target) { return value + (target - value) * coeff == value; };
        return settled (rate, targetRate) && settled (depth, targetDepth) && settled (mix, targetMix);
    }

    // One sample: each setting takes a one-pole step, then the phase moves on by the new rate.
    KELVO_ALWAYS_INLINE void step() noexcept
    {
        rate += (targetRate - rate) * coeff;
        depth += (targetDepth - depth) * coeff;
        mix += (targetMix - mix) * coeff;
        advancePhase (rate / fs);
    }

    KELVO_ALWAYS_INLINE void advancePhase (float increment) noexcept
    {
        phase += increment;
        // Same as subtracting 1 for any rate below the sample rate, and keeps the
        // phase bounded for absurd ones.
        if (phase >= 1.0f)
            phase -= std::floor (phase);
    }

    const float targetRate;
    const float targetDepth;
    const float targetMix;
    const float coeff;
    const float fs;
    float rate;
    float depth;
    float mix;
    float phase;
};

void StereoChorus::advanceModulation (int numSamples) noexcept
{
    Modulation modulation (*this);

    // A settled smoother stays where it is, so only the phase needs stepping.
    if (modulation.isSettled())
    {
        const float increment = modulation.rate / modulation.fs;
        for (int i = 0; i < numSamples; ++i)
            modulation.advancePhase (increment);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            modulation.step();
    }

    modulation.storeTo (*this);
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
    Modulation modulation (*this);
    const float fs = modulation.fs;
    const float baseDelay = fs * 0.011f;

    for (int i = 0; i < numSamples; ++i)
    {
        modulation.step();

        const float modDepth = modulation.depth * 0.0045f * fs;
        const float inL = left[i];
        const float inR = right != nullptr ? right[i] : inL;

        lineL[writePos] = inL;
        lineR[writePos] = inR;

        // The phase stays in 0..1 and no offset reaches 1, so the whole part of q is 0 or 1.
        auto tap = [&] (const float* line, float offset) noexcept
        {
            float q = modulation.phase + offset;
            q = q >= 1.0f ? q - 1.0f : q;
            return AudioMath::readInterpolated (
                line, delayLength, writePos, std::sin (AudioMath::twoPi * q) * modDepth + baseDelay);
        };

        const float wetL = (tap (lineL, 0.0f) + tap (lineL, 0.33f)) * 0.5f;
        const float wetR = (tap (lineR, 0.5f) + tap (lineR, 0.83f)) * 0.5f;

        if (++writePos >= delayLength)
            writePos = 0;

        const float wetGain = 0.7f * modulation.mix;
        const float dryGain = 1.0f - 0.4f * modulation.mix;
        left[i] = wetGain * wetL + dryGain * inL;
        if (right != nullptr)
            right[i] = wetGain * wetR + dryGain * inR;
    }

    modulation.storeTo (*this);
}
