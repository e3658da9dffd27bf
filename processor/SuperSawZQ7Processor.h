#pragma once

#include "engine/DiagnosticCounters.h"
#include "engine/LfoBufferView.h"
#include "engine/MeterValues.h"
#include "presets/PresetStore.h"
#include "processor/FdnReverb.h"
#include "processor/GlobalLfo.h"
#include "processor/MidiLearnManager.h"
#include "processor/StereoChorus.h"
#include "processor/SuperSawSynthesiser.h"
#include "processor/TranceGate.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

// Zeroes non-finite samples (only when the block sums to a non-finite value) and
// clamps every sample to +-16; right may be null. Returns true for a non-finite block.
bool sanitiseBuffer (float* left, float* right, int numSamples) noexcept;

// The output stage's soft clip for one finite sample: unchanged up to 0.8 in
// magnitude, then a knee that approaches 1 without reaching past it.
inline float softClip (float x) noexcept
{
    constexpr float threshold = 0.8f;
    constexpr float headroom = 1.0f - threshold;
    const float magnitude = x < 0.0f ? -x : x;

    if (magnitude <= threshold)
        return x;

    const float t = (magnitude - threshold) / headroom;
    const float y = (t / (t + 1.0f)) * headroom + threshold;
    return x < 0.0f ? -y : y;
}

// The plug-in's one audio processor: owner of the parameter state and of
// everything on the audio path.
class SuperSawZQ7Processor : public juce::AudioProcessor
{
public:
    static constexpr int numVoices = 16;
    static constexpr double defaultTempo = 138.0;

    SuperSawZQ7Processor();
    ~SuperSawZQ7Processor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Members below are in construction order: the voices hold pointers into
    // valueTreeState, diagnostics and lfoView, so those come before synth.
    juce::AudioProcessorValueTreeState valueTreeState;
    PresetStore presetStore;
    DiagnosticCounters diagnostics;
    MidiLearnManager midiLearnManager;
    std::atomic<int> activeVoiceCount { 0 };
    std::atomic<float> outputPeak { 0.0f };

private:
    // Whether a voice may read this block's LFO values: one is sounding, or a note starts.
    bool voicesMayRead (const juce::MidiBuffer& midi) const noexcept;
    friend class SuperSawZQ7ProcessorTestAccess;

    // Output gain, soft clip, peak meter and overload counter over every channel.
    void applyOutputStage (juce::AudioBuffer<float>& buffer) noexcept;

    GlobalLfo globalLfo;
    std::vector<float> lfoSamples;
    std::vector<float> lfoPitchExponents;
    std::vector<float> lfoPitchRatios;
    LfoBufferView lfoView;
    SuperSawSynthesiser synth;
    juce::SmoothedValue<float> outputGainSmoother;
    TranceGate tranceGate;
    StereoChorus chorus;
    FdnReverb reverb;

    std::atomic<float>* gainParam = nullptr;
    std::atomic<float>* gateOnParam = nullptr;
    std::atomic<float>* gatePatternParam = nullptr;
    std::atomic<float>* gateRateParam = nullptr;
    std::atomic<float>* gateDepthParam = nullptr;
    std::atomic<float>* gateSmoothParam = nullptr;
    std::atomic<float>* chorusMixParam = nullptr;
    std::atomic<float>* chorusRateParam = nullptr;
    std::atomic<float>* chorusDepthParam = nullptr;
    std::atomic<float>* reverbMixParam = nullptr;
    std::atomic<float>* reverbSizeParam = nullptr;

    std::atomic<float>* lfoRateParam = nullptr;
    std::atomic<float>* lfoSyncParam = nullptr;
    std::atomic<float>* lfoDivisionParam = nullptr;
    std::atomic<float>* lfoShapeParam = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SuperSawZQ7Processor)
};
