#pragma once

#include "processor/FdnReverbModulators.h"

#include "engine/CompilerHints.h"
#include "engine/simd/SimdBuildRecord.h"

#include <array>
#include <vector>

// Stereo reverb: a smoothed pre-delay, four modulated allpass diffusers in
// series, a four-tap early-reflection line and a 16-line feedback delay network
// mixed by an orthonormal Hadamard matrix. Each line runs through its own
// damping low-pass, a shared high-pass and a soft saturator before it is fed
// back with the gain that gives the wanted decay. Even lines make the left
// output, odd lines the right. Two controls, size and mix, set everything.
// Works in place, single precision; only prepare allocates.
//
// On silence the reverb rests. Once its input has been all zeros and every value
// it wrote (lines, diffusers, early line, filter states) has stayed at or below
// restThreshold for the length of its longest buffer, it clears that residue and
// stops running the network until a block with sound arrives. What the network
// would still have played from the residue stays below restLevel. While resting,
// the smoothed settings, the modulation phasors and the modulated line delays
// still advance sample by sample as if it had run, so sound resumes exactly as
// from a cleared network.
class FdnReverb
{
public:
    static constexpr int numLines = 16;
    static constexpr int numDiffusers = 4;
    static constexpr int numEarlyTaps = 4;

    // -140 dBFS: the most the output can differ from a network that never rests.
    static constexpr float restLevel = 1.0e-7f;
    // -188 dBFS: the residue left in the network when it starts to rest.
    static constexpr float restThreshold = restLevel / 256.0f;

    // Every smoothed quantity: once as the block's target, once as the value
    // that follows it per sample.
    struct Settings
    {
        std::array<float, numLines> feedback {};
        std::array<float, numLines> dampCoeff {};
        float highPassCoeff = 0.0f;
        float preDelay = 0.0f;
        float modDepth = 0.0f;
        float earlyLevel = 0.0f;
        float width = 0.0f;
        float loopDrive = 1.0f;
        float dryGain = 1.0f;
        float wetGain = 0.0f;
    };

    // Starts on the fastest build the machine has, which is the AVX2 one where AVX-512 is the best path.
    FdnReverb();

    // Runs the lines on a path; one the machine lacks is refused (false) and the
    // current path kept. The lines have no SSE4.2 build: that path runs the generic
    // one. Every path gives the same samples.
    bool useSimdPath (SimdPath path) noexcept;
    SimdPath getSimdPath() const noexcept { return simdPath; }
    // The build of the lines' loop (playing or resting) that ran last, as it records itself.
    std::optional<SimdPath> lastLinesBuildRan() const noexcept { return linesRan.lastRan(); }

    // Sizes and clears every buffer for the rate (non-finite or below 8000 Hz
    // runs at 8000 Hz); the next processed block snaps all settings to its targets.
    void prepare (double sampleRate);

    // size and mix are the plain control values (clamped to 0..1, NaN gives 0).
    // right may be null for a one-channel buffer: the network is then fed with
    // the left input and only left is written. Before the first prepare the
    // audio passes untouched.
    void process (float* left, float* right, int numSamples, float size, float mix) noexcept;

    // Silences the signal state; settings, smoothing and diffuser modulation carry on.
    void reset() noexcept;

    // On by default; off runs the network on silence too.
    void setRestingEnabled (bool shouldRest) noexcept { restingEnabled = shouldRest; }
    bool isResting() const noexcept { return resting; }

    bool isPrepared() const noexcept { return !lineStorage.empty(); }
    bool isPrimed() const noexcept { return primed; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getLineLength (int line) const noexcept { return lineLength[line]; }
    int getLineBufferSize (int line) const noexcept { return lineBufferSize[line]; }
    int getAllpassLength (int diffuser) const noexcept { return allpassLength[diffuser]; }
    int getAllpassBufferSize (int diffuser) const noexcept { return static_cast<int> (allpassLines[diffuser].size()); }
    int getPreDelayBufferSize() const noexcept { return static_cast<int> (preDelayLine.size()); }
    int getEarlyBufferSize() const noexcept { return static_cast<int> (earlyLine.size()); }
    int getEarlyTapDelay (int tap) const noexcept { return earlyTapDelay[tap]; }
    float getEarlyTapGain (int tap) const noexcept { return earlyTapGain[tap]; }
    float getLineModMax() const noexcept { return lineModMax; }
    float getAllpassModDepth() const noexcept { return allpassModDepth; }
    float getSmoothingCoeff() const noexcept { return smoothingCoeff; }
    float getPreDelaySmoothingCoeff() const noexcept { return preDelaySmoothingCoeff; }
    const Settings& getTargets() const noexcept { return targets; }
    const Settings& getCurrent() const noexcept { return current; }
    float getLastWetLeft() const noexcept { return lastWetLeft; }
    float getLastWetRight() const noexcept { return lastWetRight; }

private:
    void computeTargets (float size, float mix) noexcept;
    void smoothSharedSettings() noexcept;
    static bool sharedSettingsEqual (const Settings& a, const Settings& b) noexcept;
    void clearSignal() noexcept;
    float frontSample (float inL, float inR, const double* sines) noexcept;
    void outputSample (const float* v, float* left, float* right, int i, float inL, float inR) noexcept;
    // The lines of every path: one template over the lane width (reverb/FdnReverbLineLanes.h), built for
    // each path's instruction set in FdnReverbVector.cpp. Resting, the settings glide on until they settle
    // and the modulated line delays move on.
    template <int width> struct LineLanes;
    template <int width> void processLinesInLanes (float* left, float* right, int numSamples) noexcept;
    template <int width> void restLinesInLanes (int numSamples) noexcept;
    void processLinesGeneric (float* left, float* right, int numSamples) noexcept;
    void restLinesGeneric (int numSamples) noexcept;
#if KELVO_X86_DISPATCH
    void processLinesAvx2 (float* left, float* right, int numSamples) noexcept;
    void processLinesAvx512 (float* left, float* right, int numSamples) noexcept;
    void restLinesAvx2 (int numSamples) noexcept;
    void restLinesAvx512 (int numSamples) noexcept;
#endif
    void rest (int numSamples) noexcept;
    float peakOfLastWrites (int numSamples) const noexcept;
    int restSpan() const noexcept;

    // All lines in one buffer, line n from lineOffset[n], so the vector paths gather
    // and scatter them from one base.
    std::vector<float> lineStorage;
    std::array<int, numLines> lineOffset {};
    std::array<int, numLines> lineLength {};
    std::array<int, numLines> lineBufferSize {};
    std::array<int, numLines> lineWritePos {};
    alignas (64) std::array<float, numLines> lineDelay {};
    alignas (64) std::array<float, numLines> dampState {};
    alignas (64) std::array<float, numLines> highPassState {};

    std::vector<float> allpassLines[numDiffusers];
    std::array<int, numDiffusers> allpassLength {};
    std::array<int, numDiffusers> allpassWritePos {};
    float allpassModDepth = 0.0f;

    std::vector<float> preDelayLine;
    std::vector<float> earlyLine;
    int preDelayWritePos = 0;
    int earlyWritePos = 0;
    std::array<int, numEarlyTaps> earlyTapDelay {};
    std::array<float, numEarlyTaps> earlyTapGain {};

    // Lanes 0..3 modulate the diffusers, lanes 4..19 the lines.
    FdnReverbModulators modulators;
    float lineModMax = 0.0f;

    Settings targets;
    Settings current;

    bool primed = false;
    // The controls the targets were last computed for.
    float lastSize = 0.0f;
    float lastMix = 0.0f;
    double sampleRate = 44100.0;
    float smoothingCoeff = 0.0f;
    float preDelaySmoothingCoeff = 0.0f;
    float lastWetLeft = 0.0f;
    float lastWetRight = 0.0f;

    // Samples of silent input over which nothing above restThreshold was written.
    int quietSamples = 0;
    bool resting = false;
    bool restingEnabled = true;

    SimdPath simdPath = SimdPath::generic;
    SimdBuildRecord linesRan;
    void (FdnReverb::*processLines) (float*, float*, int) noexcept = &FdnReverb::processLinesGeneric;
    void (FdnReverb::*restLines) (int) noexcept = &FdnReverb::restLinesGeneric;
};
