#include "processor/StereoChorus.h"

#include "engine/AudioLimits.h"
#include "engine/AudioMath.h"
#include "engine/CompilerHints.h"
#include "engine/DelayLanes.h"
#include "engine/simd/Lanes.h"

#include <algorithm>
#include <cmath>

StereoChorus::StereoChorus()
{
    useSimdPath (SimdDispatch::pathForNewObjects());
}

bool StereoChorus::useSimdPath (SimdPath path) noexcept
{
    if (!SimdDispatch::runsHere (path))
        return false;

    simdPath = path;
    tapSines = &StereoChorus::tapSinesGeneric;
#if KELVO_X86_DISPATCH
    if (path == SimdPath::avx512)
        tapSines = &StereoChorus::tapSinesAvx512;
    else if (path == SimdPath::avx2)
        tapSines = &StereoChorus::tapSinesAvx2;
#endif
    return true;
}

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

// The four taps go side by side in Float4 lanes, the left line's two then the right line's, each lane
// worked exactly as one scalar would be.

// The four taps' angles for one phase, in 0 .. 2 pi.
KELVO_ALWAYS_INLINE void tapAngles (simd::Float4& angle, float phase) noexcept
{
    const simd::Float4 offsets { 0.0f, 0.33f, 0.5f, 0.83f };

    // The phase stays in 0..1 and no offset reaches 1, so the whole part of q is 0 or 1.
    simd::Float4 q = phase + offsets;
    q = q >= 1.0f ? q - 1.0f : q;
    angle = AudioMath::twoPi * q;
}

// The taps' delays in samples from their sines, clamped as AudioMath::readInterpolated clamps them.
KELVO_ALWAYS_INLINE void tapDelays (
    simd::Float4& d, const simd::Float4& sines, float modDepth, float baseDelay, const simd::Float4& maxDelay) noexcept
{
    d = sines * modDepth + baseDelay;
    DelayLanes::clampDelay (d, maxDelay);
}

// The taps at clamped delays d back from index w, interpolated as AudioMath::readInterpolated
// interpolates, to the bit.
KELVO_ALWAYS_INLINE void readTaps (
    simd::Float4& taps, const float* lineL, const float* lineR, int length, int w, const simd::Float4& d) noexcept
{
    simd::Int4 a, b;
    simd::Float4 f;
    DelayLanes::locate (a, b, f, d, w, length);
    const simd::Float4 newer { lineL[a[0]], lineL[a[1]], lineR[a[2]], lineR[a[3]] };
    const simd::Float4 older { lineL[b[0]], lineL[b[1]], lineR[b[2]], lineR[b[3]] };
    DelayLanes::interpolate (taps, newer, older, f);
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
        using AudioMath::glideIsStill;
        return glideIsStill (rate, targetRate, coeff) && glideIsStill (depth, targetDepth, coeff)
            && glideIsStill (mix, targetMix, coeff);
    }

    // One sample: each setting takes a one-pole step, then the phase moves on by the new rate.
    KELVO_ALWAYS_INLINE void step() noexcept
    {
        AudioMath::glideTowards (rate, targetRate, coeff);
        AudioMath::glideTowards (depth, targetDepth, coeff);
        AudioMath::glideTowards (mix, targetMix, coeff);
        advancePhase (rate / fs);
    }

    // How far the taps swing either side of their 11 ms, in samples, and the gains of the mix.
    float swing() const noexcept { return depth * 0.0045f * fs; }
    float wetGain() const noexcept { return 0.7f * mix; }
    float dryGain() const noexcept { return 1.0f - 0.4f * mix; }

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

    if (Modulation (*this).isSettled())
        render<true> (left, right, numSamples);
    else
        render<false> (left, right, numSamples);
}

template <bool settled> void StereoChorus::render (float* left, float* right, int numSamples) noexcept
{
    float* const lineL = delayLines[0].data();
    float* const lineR = delayLines[1].data();
    const int length = delayLength;
    simd::Float4 maxDelay;
    simd::splat (maxDelay, static_cast<float> (length - 2));
    int w = writePos;
    Modulation modulation (*this);
    const float fs = modulation.fs;
    const float baseDelay = fs * 0.011f;

    // Settled smoothers stay where they are for the block, so the phase step, the swing and the
    // gains are worked out once, by the same arithmetic as on every sample.
    const float increment = modulation.rate / fs;
    float modDepth = modulation.swing();
    float wetGain = modulation.wetGain();
    float dryGain = modulation.dryGain();

    // Each stretch works out its sines first, then runs the lines: the sines never wait on the lines,
    // and a stretch of them goes through the vector build in one call.
    constexpr int stretch = 32;
    simd::Float4 sines[stretch];
    float modDepths[settled ? 1 : stretch];
    float wetGains[settled ? 1 : stretch];
    float dryGains[settled ? 1 : stretch];

    for (int start = 0; start < numSamples; start += stretch)
    {
        const int n = std::min (stretch, numSamples - start);

        for (int i = 0; i < n; ++i)
        {
            if constexpr (settled)
            {
                modulation.advancePhase (increment);
            }
            else
            {
                modulation.step();
                modDepths[i] = modulation.swing();
                wetGains[i] = modulation.wetGain();
                dryGains[i] = modulation.dryGain();
            }
            tapAngles (sines[i], modulation.phase);
        }
        (this->*tapSines) (sines, n);

        float* const outL = left + start;
        float* const outR = right != nullptr ? right + start : nullptr;
        for (int i = 0; i < n; ++i)
        {
            if constexpr (!settled)
            {
                modDepth = modDepths[i];
                wetGain = wetGains[i];
                dryGain = dryGains[i];
            }

            const float inL = outL[i];
            const float inR = outR != nullptr ? outR[i] : inL;
            lineL[w] = inL;
            lineR[w] = inR;

            simd::Float4 delays, taps;
            tapDelays (delays, sines[i], modDepth, baseDelay, maxDelay);
            readTaps (taps, lineL, lineR, length, w, delays);
            const float wetL = (taps[0] + taps[1]) * 0.5f;
            const float wetR = (taps[2] + taps[3]) * 0.5f;

            if (++w >= length)
                w = 0;

            outL[i] = wetGain * wetL + dryGain * inL;
            if (outR != nullptr)
                outR[i] = wetGain * wetR + dryGain * inR;
        }
    }

    modulation.storeTo (*this);
    writePos = w;
}
