#pragma once

#include "tools/hostkit/HostPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// One instance of a VST3 bundle loaded through the framework's VST3 hosting,
// driven the way a DAW drives it: prepare, blocks of audio with MIDI and a
// transport, state save and restore, parameters as the host sees them.
// Create and use it on the message thread (ScopedJuceInitialiser_GUI in main).
//
//     juce::String error;
//     auto plugin = HostedPlugin::load (bundle, error);
//     plugin->prepare (48000.0, 512);
//     plugin->getPlayHead().setTempo (138.0);
//     plugin->getPlayHead().setPlaying (true);
//     plugin->setParameterFromText ("cutoff", "2.5 kHz");
//     auto audio = plugin->render (phrase, numSamples, 512);
//     WavWriter::write (audio, 48000.0, file);
class HostedPlugin
{
public:
    // Loads the first class of the bundle; nullptr and error filled on failure.
    static std::unique_ptr<HostedPlugin> load (const juce::File& bundle, juce::String& error);
    ~HostedPlugin();

    const juce::PluginDescription& getDescription() const noexcept { return description; }
    juce::AudioPluginInstance& getInstance() noexcept { return *instance; }
    HostPlayHead& getPlayHead() noexcept { return playHead; }

    // Sets a main output of the given channel count (1 or 2) and prepares.
    // Returns false when the plug-in refuses that layout.
    bool prepare (double sampleRate, int maximumBlockSize, int outputChannels = 2);
    void release();
    double getSampleRate() const noexcept { return sampleRate; }
    int getMaximumBlockSize() const noexcept { return maximumBlockSize; }

    // One block; the buffer must not exceed the prepared size. Advances the play head.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    // Renders numSamples in blocks of at most blockSize (at most the prepared
    // size), handing each block the events whose sample position falls in it.
    juce::AudioBuffer<float> render (const juce::MidiBuffer& events, int numSamples, int blockSize);

    // The program list the module publishes (VST3 unit info), which the
    // framework's host reads only through a program-change parameter.
    juce::StringArray getVst3ProgramNames();

    juce::MemoryBlock getState();
    void setState (const juce::MemoryBlock& state);

    const juce::Array<juce::AudioProcessorParameter*>& getParameters() const;
    // By the plug-in's own string id ("cutoff"); nullptr when there is none.
    juce::AudioProcessorParameter* findParameter (const juce::String& stringId) const;
    juce::AudioProcessorParameter* findParameterByName (const juce::String& name) const;
    // Sets a normalised value as a host automation change, delivered with the next block.
    bool setParameter (const juce::String& stringId, float normalisedValue);
    // The same, from a text as a user would type it into the host ("2.5 kHz").
    bool setParameterFromText (const juce::String& stringId, const juce::String& text);

    // The events of [start, start + numSamples) moved to block-relative positions.
    static void eventsOfBlock (const juce::MidiBuffer& events, int start, int numSamples, juce::MidiBuffer& block);

    // The VST3 parameter id the framework's client derives from a string id.
    static juce::String vst3ParameterIdFor (const juce::String& stringId);

private:
    HostedPlugin() = default;

    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    HostPlayHead playHead;
    double sampleRate = 0.0;
    int maximumBlockSize = 0;
    bool prepared = false;
};
