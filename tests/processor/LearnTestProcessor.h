/*
 * Wraps a parameter layout in an AudioProcessor whose audio, program and state methods do nothing
 * and whose queries return fixed values. The only working part is the public state member. The
 * default constructor builds it from the plug-in's own layout, and the explicit one takes any
 * layout. Either way the state attaches to this processor as tree type "PARAMS" with no undo
 * manager.
 */
#pragma once

#include "processor/SuperSawZQ7Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

// A bare processor carrying the plug-in's real parameter layout, so the MIDI-learn
// tables can be exercised without the audio path or a second manager.
class LearnTestProcessor : public juce::AudioProcessor
{
public:
    LearnTestProcessor ()
        : state (*this, nullptr, "PARAMS", SuperSawZQ7Processor::createParameterLayout ())
    {
    }

    explicit LearnTestProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : state (*this, nullptr, "PARAMS", std::move (layout))
    {
    }

    const juce::String getName () const override { return "LearnTest"; }
    void prepareToPlay (double, int) override { }
    void releaseResources () override { }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override { }
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds () const override { return 0.0; }
    bool acceptsMidi () const override { return true; }
    bool producesMidi () const override { return false; }
    juce::AudioProcessorEditor* createEditor () override { return nullptr; }
    bool hasEditor () const override { return false; }
    int getNumPrograms () override { return 1; }
    int getCurrentProgram () override { return 0; }
    void setCurrentProgram (int) override { }
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override { }
    void getStateInformation (juce::MemoryBlock&) override { }
    void setStateInformation (const void*, int) override { }

    juce::AudioProcessorValueTreeState state;
};
