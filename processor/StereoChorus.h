#pragma once

#include "engine/CompilerHints.h"
#include "engine/simd/Lanes.h"
#include "engine/simd/SimdBuildRecord.h"

#include <optional>
#include <vector>

// Two-line modulated-delay chorus. Each channel writes its own circular line,
// read by two taps swinging around 11 ms under one shared sine; the right
// line's taps sit half a cycle away from the left's. Works in place, single
// precision; only prepare allocates.
//
// The chorus has no feedback: once its input has been silent (every sample zero)
// for a whole line length, both lines hold only zeros and its output is exactly
// zero. It then rests: the lines are left alone and only the modulation phase and
// the smoothed settings move on, sample by sample as if it had run, so the first
// block with sound again is the same, bit for bit, as if it had never rested.
class StereoChorus
{
public:
    // Starts on the path new objects take (SimdDispatch::pathForNewObjects).
    StereoChorus();

    // Sizes and clears the lines for the rate (non-finite or below 1 Hz runs at 1 Hz),
    // restarts the modulation and lets the smoothed settings jump to their targets.
    void prepare (double sampleRate);

    // Per-block settings: rate floored at 0.01 Hz, depth and mix clamped to 0..1;
    // a value that is not a number takes the bottom of its range.
    void setParameters (float rateHz, float depth, float mix) noexcept;

    // right may be null for a one-channel buffer: the right line is then fed
    // with the left input and only left is written. Before the first prepare
    // the audio passes untouched.
    void process (float* left, float* right, int numSamples) noexcept;

    // Silences the lines and snaps the smoothed settings; the modulation phase runs on.
    void reset() noexcept;

    // On by default; off runs the full loop on silence too.
    void setRestingEnabled (bool shouldRest) noexcept { restingEnabled = shouldRest; }
    bool isResting() const noexcept { return restingEnabled && silentSamples >= delayLength; }

    // The build the taps' sines run in: four lanes on any CPU, eight on AVX-512; every path gives the same
    // bits. A path this CPU lacks is refused and the current one kept.
    bool useSimdPath (SimdPath path) noexcept;
    SimdPath getSimdPath() const noexcept { return simdPath; }
    std::optional<SimdPath> lastSinesBuildRan() const noexcept { return sinesRan.lastRan(); }

    double getSampleRate() const noexcept { return sampleRate; }
    int getDelayLength() const noexcept { return delayLength; }
    float getPhase() const noexcept { return phase; }
    float getSmoothingCoeff() const noexcept { return smoothingCoeff; }
    float getTargetRate() const noexcept { return targetRate; }
    float getTargetDepth() const noexcept { return targetDepth; }
    float getTargetMix() const noexcept { return targetMix; }
    float getRate() const noexcept { return rate; }
    float getDepth() const noexcept { return depth; }
    float getMix() const noexcept { return mix; }

private:
    struct Modulation;

    void advanceModulation (int numSamples) noexcept;
    template <bool settled> void render (float* left, float* right, int numSamples) noexcept;

    // The taps' angles of a stretch of samples turned into their sines, in place.
    using TapSines = void (StereoChorus::*) (simd::Float4* angles, int count) noexcept;
    void tapSinesGeneric (simd::Float4* angles, int count) noexcept;
#if KELVO_X86_DISPATCH
    void tapSinesAvx2 (simd::Float4* angles, int count) noexcept;
    void tapSinesAvx512 (simd::Float4* angles, int count) noexcept;
#endif

    double sampleRate = 44100.0;
    std::vector<float> delayLines[2];
    int delayLength = 0;
    int writePos = 0;
    float phase = 0.0f;
    float smoothingCoeff = 0.001f;
    float targetRate = 0.6f;
    float targetDepth = 0.5f;
    float targetMix = 0.35f;
    float rate = 0.6f;
    float depth = 0.5f;
    float mix = 0.35f;
    // Samples since the last one that was not zero, counted up to the line length.
    int silentSamples = 0;
    bool restingEnabled = true;
    SimdPath simdPath = SimdPath::generic;
    TapSines tapSines = &StereoChorus::tapSinesGeneric;
    SimdBuildRecord sinesRan;
};
