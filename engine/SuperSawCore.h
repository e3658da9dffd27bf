#pragma once

#include "engine/ISuperSawOscillator.h"
#include "engine/SawLayout.h"
#include "engine/SvfStage.h"
#include "engine/simd/SimdBuildRecord.h"
#include "engine/simd/SimdDispatch.h"

#include <juce_core/juce_core.h>

// The engine shared by every oscillator model: up to 13 polyBLEP saws with
// per-saw 3 ms smoothing of increment, gain and pan, slow random drift, an
// optional tight high-pass, an output low-pass and a saturator. Models only
// decide the layout of the stack and the high-pass ratio.
//
// Per-saw state is kept as arrays padded to a whole number of vector lanes;
// the padding lanes never sound (their gain target stays 0). This class owns
// the settings and the layout; the render paths, their lane kernel and the
// output stages live in engine/saw/.
class SuperSawCore : public ISuperSawOscillator
{
public:
    static constexpr int maxSaws = 13;
    static constexpr int laneCount = 16;

    SuperSawCore() noexcept;
    ~SuperSawCore() override = default;

    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override;
    void resetForNote() noexcept override;
    void setFrequency (float hz) noexcept override;
    void setDetune (float amount) noexcept override;
    void setMix (float amount) noexcept override;
    void setWidth (float amount) noexcept override;
    void setTight (float amount) noexcept override;
    void setDrift (float amount) noexcept override;
    void setSawCount (int count) noexcept override;
    void setPitchRatio (float ratio) noexcept override;
    void hardReset() noexcept override;
    void renderSample (float& left, float& right) noexcept override;
    // Final: the voice calls it on its models directly, and a model sets tuning, not rendering.
    void renderBlock (const float* pitchRatios, float* left, float* right, int numSamples) noexcept final;

    // The build of the per-saw loop this core runs.
    SimdPath getSimdPath() const noexcept { return simdPath; }
    // The build that rendered last, as it records itself: a block's, or a single sample's (the AVX-512 path
    // steps single samples with the AVX2 build).
    std::optional<SimdPath> lastBuildRan() const noexcept { return buildRan.lastRan(); }

protected:
    // Fills out[0 .. count - 1]; called only while the layout is recomputed, with clamped inputs.
    virtual void computeLayout (int count, float detune, float mix, float width, SawLayout* out) const noexcept = 0;
    // High-pass cutoff as a multiple of the note frequency; 0 or less means no high-pass.
    virtual float tightHighPassRatio (float tight) const noexcept;

    void randomiseStartPhases() noexcept;

    // Benchmarks and tests compare the builds of the per-saw loop; the product keeps the best one.
    void useSimdPath (SimdPath path) noexcept;

    // Tuning, set once by each model's constructor.
    float driftScale = 1.0f;
    bool keepPhases = false;
    float lowpassHz = 0.0f;
    float saturationDrive = 1.0f;
    float saturationGain = 1.0f;
    float outputGain = 1.0f;

    double sampleRate = 44100.0;
    float frequency = 440.0f;
    float detune = 0.45f;
    float mix = 0.5f;
    float width = 1.0f;
    float tight = 0.5f;
    float drift = 0.3f;
    int sawCount = 7;
    float smoothingCoeff = 0.01f;
    float driftSmoothingCoeff = 0.0001f;
    float lowpassCoeff = 0.0f;
    int driftCountdown = 0;
    int driftPeriod = 10000;
    float sharedDrift = 0.0f;
    alignas (64) float phases[laneCount] {};
    alignas (64) float increments[laneCount] {};
    alignas (64) float incrementTargets[laneCount] {};
    alignas (64) float gains[laneCount] {};
    alignas (64) float gainTargets[laneCount] {};
    alignas (64) float panLeft[laneCount] {};
    alignas (64) float panRight[laneCount] {};
    alignas (64) float panLeftTargets[laneCount] {};
    alignas (64) float panRightTargets[laneCount] {};
    alignas (64) float driftValues[laneCount] {};
    alignas (64) float driftTargets[laneCount] {};
    float norm = 1.0f;
    float normTarget = 1.0f;
    float pitchRatio = 1.0f;
    SvfStage highPass[2];
    bool highPassActive = false;
    float lowpassState[2] {};
    juce::Random random;
    bool layoutDirty = true;
    bool snapToTargets = true;

private:
    // Renders count samples, none of them drawing new drift targets; ratios are unclamped pitch ratios.
    using SawRender = void (*) (
        SuperSawCore&, float depth, const float* ratios, float* left, float* right, int count) noexcept;
    // One sample at the stored pitch ratio, for callers that render a sample at a time, while the smoothers
    // glide and once they have settled.
    using SawStep = void (*) (SuperSawCore&, float depth, float& left, float& right) noexcept;
    struct SawSteps
    {
        SawStep gliding, settled;
    };

    // The render paths and their pieces, in engine/saw/.
    template <int laneWidth> struct LaneState;
    template <int laneWidth, bool settled> struct HeldLanes;
    struct OutputStages;
    struct RenderPaths;

    // A pitch ratio as the core takes it, kept within 0.25..4; one that is not a number leaves the last one.
    static float nextPitch (float ratio, float last) noexcept
    {
        return ratio == ratio ? (ratio < 0.25f ? 0.25f : (4.0f < ratio ? 4.0f : ratio)) : last;
    }

    // The drift depth: how far the random drift moves each saw's increment.
    float driftDepth() const noexcept { return drift * 0.0035f * driftScale; }

    void setAmount (float& stored, float amount) noexcept;
    void updateLayout() noexcept;
    void drawDriftTargets() noexcept;
    static SawRender renderFor (SimdPath path) noexcept;
    static SawSteps stepsFor (SimdPath path) noexcept;
    void prepareSample() noexcept;
    void stepSample (float& left, float& right) noexcept;

    SimdPath simdPath;
    SawRender renderSaws;
    SawSteps stepSaws;
    // Increments, gains and pans have stopped moving: smoothing them again would leave them as they are.
    bool smoothersSettled = false;
    SimdBuildRecord buildRan;
};
