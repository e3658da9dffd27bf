/*
 * Wraps a parameter layout in an AudioProcessor that does nothing else. Every audio, program and
 * state override is empty or returns a fixed value, and the only state is the
 * AudioProcessorValueTreeState, which tests reach through the public member.
 */
#pragma once

#include "processor/SuperSawZQ7Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The smallest processor that can own the plug-in's parameter layout, so the parts that read
// parameters (voices, presets, MIDI learn) can be tested and measured without the audio path.
class LayoutProcessor : public juce::AudioProcessor
{
public:
    // Takes the full layout from SuperSawZQ7Processor, so the parameters are those of the real
    // plug-in.
    LayoutProcessor()
        : LayoutProcessor (SuperSawZQ7Processor::createParameterLayout())
    {
    }

    // Accepts any other layout moved in, such as a smaller one for a single test; the tree's type
    // is PARAMS.
    explicit LayoutProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
        , state (*this, nullptr, "PARAMS", std::move (layout))
    {
    }

    const juce::String getName() const override { return "LayoutProcessor"; }
    void prepareToPlay (double, int) override { }
    void releaseResources() override { }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override { }
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override { }
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override { }
    void getStateInformation (juce::MemoryBlock&) override { }
    void setStateInformation (const void*, int) override { }

    // Declared after the base is built, because its constructor registers the parameters with
    // *this.
    juce::AudioProcessorValueTreeState state;
};
