#pragma once

#include "engine/DiagnosticCounters.h"
#include "engine/LfoBufferView.h"
#include "engine/MultiplicativeSmoother.h"
#include "engine/NoiseGenerator.h"
#include "engine/OscillatorModels.h"
#include "engine/SvfStage.h"
#include "engine/VoiceEnvelope.h"
#include "engine/simd/SimdBuildRecord.h"
#include "engine/voice/VoiceSpan.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <limits>

// One note of the synthesiser: the chosen oscillator model (cross-faded over
// 12 ms when the model changes mid-note), a sub sine an octave down, noise,
// drive, a 12/24 dB resonant low-pass with its own envelope, key tracking and
// the global LFO, and the amplitude envelope. Parameters are read from the
// parameter state's atomics once per render call and at note start.
class SuperSawVoice : public juce::SynthesiserVoice
{
public:
    static constexpr int numModels = OscillatorModels::count;
    static constexpr int controlInterval = VoiceSpan::controlInterval;
    static constexpr int sampleCountLimit = 1073741823;

    SuperSawVoice (
        juce::AudioProcessorValueTreeState& parameters, const LfoBufferView* lfoView, DiagnosticCounters* diagnostics);
    ~SuperSawVoice() override;

    void prepare (double sampleRate);

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (
        int midiNoteNumber, float velocity, juce::SynthesiserSound* sound, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int controllerNumber, int newControllerValue) override;
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    void updateEnvelopes() noexcept;

    // sin (2 pi phase) for the sub oscillator, inline and branch-light; any finite phase.
    static float sineOfPhase (float phase) noexcept;

    int getCurrentModel() const noexcept { return currentModel; }
    int getPreviousModel() const noexcept { return previousModel; }
    int getCrossfadeLength() const noexcept { return crossfadeLength; }
    int getCrossfadeRemaining() const noexcept { return crossfadeRemaining; }
    // Whether the passes ahead of the filters run eight samples to a vector (an AVX2 build or better).
    bool usesOctetLanes() const noexcept { return octetLanes; }
    // The builds of those passes that ran last, as each records itself.
    struct PassBuilds
    {
        SimdBuildRecord sub, drive;
    };
    const PassBuilds& passBuildsRan() const noexcept { return passBuilds; }
    float getNoteFrequency() const noexcept { return noteFrequency; }
    float getSubFrequency() const noexcept { return subFrequency; }
    const VoiceEnvelope& getAmpEnvelope() const noexcept { return ampEnvelope; }

    // Test seam: drives the first filter stage into the range the runaway guard trips on.
    void forceFilterStateForTest (float value) noexcept { filterStages[0].ic1eq = value; }

private:
    // What the models were last given of the stack's settings.
    struct StackSettings
    {
        int sawCount;
        float spread, mix, width, tight, drift;

        bool operator== (const StackSettings& o) const noexcept
        {
            return sawCount == o.sawCount && spread == o.spread && mix == o.mix && width == o.width && tight == o.tight
                && drift == o.drift;
        }
    };

    // The pieces marked inline are defined, and called, in their own file only, so that they fold into the
    // loops that call them as one function would.

    // Once per render call (engine/voice/SuperSawVoiceControl.cpp, with renderNextBlock).
    inline VoiceSpan::BlockSettings readBlockSettings() noexcept;
    inline void followModelChoice() noexcept;
    inline void giveModelsTheStack() noexcept;
    inline void followKeyTracking() noexcept;

    // The control pass over a span (engine/voice/SuperSawVoiceControl.cpp): envelopes, smoothers, glides,
    // the LFO and the filter's control steps, then the pitch ratios and the sub's phases.
    inline VoiceSpan::Controls controlSpan (
        const VoiceSpan::BlockSettings& block, int first, int span, VoiceSpan::Buffers& buffers) noexcept;
    inline bool spanIsStill (const VoiceSpan::BlockSettings& block) const noexcept;
    inline int controlStillSpan (const VoiceSpan::BlockSettings& block, int first, int span,
        VoiceSpan::Buffers& buffers, bool& anyBend) noexcept;
    inline int controlMovingSpan (const VoiceSpan::BlockSettings& block, int first, int span,
        VoiceSpan::Buffers& buffers, bool& anyBend) noexcept;
    inline void controlStep (const VoiceSpan::BlockSettings& block, float filterLevel, float lfo, float cutoff,
        float resonance, VoiceSpan::FilterCoefficients& out) noexcept;
    inline void pitchRatios (
        const VoiceSpan::BlockSettings& block, int first, int span, VoiceSpan::Buffers& buffers) noexcept;
    inline void subPhases (
        const VoiceSpan::BlockSettings& block, bool anyBend, int span, VoiceSpan::Buffers& buffers) noexcept;
    void setFilterCoefficients (float cutoffHz, float resonance) noexcept;
    inline VoiceSpan::FilterCoefficients coefficientsInForce() const noexcept;

    // The vector passes ahead of the filters (engine/voice/SuperSawVoiceSubAndDrive.cpp).
    void renderSub (const float* phases, float level, float* out, int count) const noexcept;
    void shapeRun (float* x, const float* sub, const float* noise, const float* driveGains, int count) const noexcept;

    // The audio pass over a span (engine/voice/SuperSawVoiceAudio.cpp): models, sub, noise, drive, filters.
    void renderAudio (const VoiceSpan::Controls& controls, float* out0, float* out1) noexcept;
    inline void renderSources (const VoiceSpan::Controls& controls) noexcept;
    inline void renderModels (
        const VoiceSpan::Controls& controls, int runStart, int run, int fading, bool mayGoBack) noexcept;
    void recoverFromRunaway (
        const VoiceSpan::Controls& controls, int runStart, int rendered, int run, int fading) noexcept;
    void copyModel (int index, bool back) noexcept;
    inline void renderModel (int index, const float* ratios, float* left, float* right, int count) noexcept;

    void clearFilters() noexcept;

    const LfoBufferView* lfoView;
    DiagnosticCounters* diagnostics;

    std::atomic<float>* spreadParam;
    std::atomic<float>* mixParam;
    std::atomic<float>* widthParam;
    std::atomic<float>* voiceCountParam;
    std::atomic<float>* subLevelParam;
    std::atomic<float>* noiseLevelParam;
    std::atomic<float>* tightParam;
    std::atomic<float>* driftParam;
    std::atomic<float>* oscModelParam;
    std::atomic<float>* cutoffParam;
    std::atomic<float>* resonanceParam;
    std::atomic<float>* envAmountParam;
    std::atomic<float>* driveParam;
    std::atomic<float>* keytrackParam;
    std::atomic<float>* filterSlopeParam;
    std::atomic<float>* lfoPitchParam;
    std::atomic<float>* lfoFilterParam;
    std::atomic<float>* lfoAmpParam;
    std::atomic<float>* attackParam;
    std::atomic<float>* decayParam;
    std::atomic<float>* sustainParam;
    std::atomic<float>* releaseParam;
    std::atomic<float>* fAttackParam;
    std::atomic<float>* fDecayParam;
    std::atomic<float>* fSustainParam;
    std::atomic<float>* fReleaseParam;

    VoiceEnvelope ampEnvelope;
    VoiceEnvelope filterEnvelope;

    // One of each model, indexed by the "oscModel" choice.
    OscillatorModels::Set models;
    // Eight samples to a vector in the passes ahead of the filters: the saw loop's build has AVX2.
    const bool octetLanes;
    // Written by the passes, which leave the voice's sound state alone.
    mutable PassBuilds passBuilds;
    StackSettings modelStack {};
    bool modelStackGiven = false;
    // The models as they were before the run, for the runaway guard to go back to.
    OscillatorModels::Set savedModels;

    int currentModel = 0;
    int previousModel = 0;
    int crossfadeLength = 512;
    int crossfadeRemaining = 0;
    int samplesSinceNoteStart = sampleCountLimit;
    float lfoPitchRatio = 1.0f;
    double subSampleRate = 44100.0;
    float subFrequency = 220.0f;
    float subPhase = 0.0f;
    // subFrequency / subSampleRate, worked out again only when the frequency changes
    float subIncrement = 0.0f;
    float subIncrementFrequency = -1.0f;
    SvfStage filterStages[4];

    MultiplicativeSmoother cutoffSmoother { 1.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> resonanceSmoother { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> driveSmoother { 0.0f };

    NoiseGenerator noiseLeft;
    NoiseGenerator noiseRight;

    float noteFrequency = 440.0f;
    float pitchBendRatio = 1.0f;
    float velocityTarget = 0.0f;
    float velocity = 0.0f;
    float velocityCoeff = 0.01f;
    float resonanceCompensation = 1.0f;
    // keyFactor = keyFactorBase to the power keyFactorAmount; NaN until first worked out
    float keyFactorBase = std::numeric_limits<float>::quiet_NaN();
    float keyFactorAmount = 0.0f;
    float keyFactor = 1.0f;
    // The last filter settings worked out, and the cutoff's power of two; NaN until first worked out.
    float coefficientCutoff = std::numeric_limits<float>::quiet_NaN();
    float coefficientResonance = std::numeric_limits<float>::quiet_NaN();
    float cutoffExponent = std::numeric_limits<float>::quiet_NaN();
    float cutoffPower = 1.0f;
    float lfoAmountCoeff = 0.002f;
    float lfoPitchAmount = 0.0f;
    float lfoFilterAmount = 0.0f;
    float lfoAmpAmount = 0.0f;
    bool fastRelease = false;
    std::uint32_t controlCounter = 0;

    JUCE_DECLARE_NON_COPYABLE (SuperSawVoice)
};
