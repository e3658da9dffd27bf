// Renders a short phrase through the installed plug-in, the way a DAW would play
// it: a few bars of chords with a lead line on a handful of factory presets, or a
// MIDI file of the user's, into one WAV file. `kelvo_render --help` lists the options.

#include "presets/FactoryPreset.h"
#include "tools/hostkit/HostedPlugin.h"
#include "tools/hostkit/WavWriter.h"
#include "tools/render/MidiPhrase.h"
#include "tools/render/ParameterSetting.h"
#include "tools/render/PluginStateChunk.h"
#include "tools/render/PresetState.h"
#include "tools/render/RenderOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <iostream>
#include <vector>

namespace
{
// Input-free time rendered after the last event so notes can ring out; at 48 kHz that is 120000
// frames.
constexpr double tailSeconds = 2.5;
// about 1 GiB a buffer: stereo floats of 93 minutes at 48 kHz
constexpr juce::int64 maximumOutputFrames = juce::int64 (1) << 27;

// Exit statuses: the render failed, or what was asked for makes no sense (nothing is rendered then).
constexpr int failed = 1;
constexpr int refused = 2;

// Exact name match by a linear search; nullptr when no preset has that name.
const FactoryPreset* findPreset (const juce::String& name)
{
    for (const auto& preset : getFactoryPresets())
        if (preset.name == name)
            return &preset;
    return nullptr;
}

void listPresets()
{
    // Names are padded to 26 characters so the categories line up in one column.
    for (const auto& preset : getFactoryPresets())
        std::cout << preset.name.paddedRight (' ', 26) << preset.category << "\n";
}

// Sums squares in double over every sample of every channel; jmax keeps an empty buffer at 0
// instead of dividing by zero.
float rmsOf (const juce::AudioBuffer<float>& audio)
{
    double sum = 0.0;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            sum += (double)audio.getSample (c, i) * audio.getSample (c, i);
    return (float)std::sqrt (sum / juce::jmax (1, audio.getNumChannels() * audio.getNumSamples()));
}

// Every caller of this runs before any audio is rendered.
int refuse (const juce::String& error)
{
    std::cerr << "kelvo_render: " << error << "\n";
    return refused;
}

int run (const RenderOptions& options)
{
    const double sampleRate = options.sampleRate;
    juce::String error;

    MidiPhrase phrase;
    // A default File stands for no --midi given.
    if (options.midiFile != juce::File())
    {
        if (!MidiPhrase::fromFile (options.midiFile, options.tempo, sampleRate, phrase, error))
            return refuse (error);
    }
    else
    {
        phrase = MidiPhrase::demo (options.tempo.hasValue() ? *options.tempo : RenderOptions::demoTempo, sampleRate);
    }

    // One past the last event's sample, plus the tail. For the demo at 138 BPM and 48 kHz, the
    // last note-off sits at beat 15.95, which is sample 332870; the total is 332870 + 1 + 120000 =
    // 452871 frames.
    const int phraseLength = phrase.events.getLastEventTime() + 1 + (int)(tailSeconds * sampleRate);
    // The total of all presets is checked in 64 bits before the plug-in is even loaded, so a
    // refusal costs nothing. Four demo renders of 452871 frames make 1811484, far under 134217728.
    if ((juce::int64)phraseLength * options.presets.size() > maximumOutputFrames)
        return refuse ("the render would last "
            + juce::String (phraseLength * options.presets.size() / sampleRate / 60.0, 1)
            + " minutes; one file holds at most " + juce::String ((double)maximumOutputFrames / sampleRate / 60.0, 1)
            + " minutes at " + juce::String (sampleRate, 0) + " Hz");

    // Load and prepare failures are the plug-in's, not the request's, so they exit with status 1,
    // preferring the loader's own message.
    auto plugin = HostedPlugin::load (options.bundle, error);
    if (plugin == nullptr || !plugin->prepare (sampleRate, options.blockSize))
    {
        std::cerr << "kelvo_render: " << (error.isNotEmpty() ? error : "cannot prepare the plug-in") << "\n";
        return failed;
    }

    // Every --set is resolved against the loaded plug-in before any audio, so a wrong id or value
    // still refuses with nothing rendered.
    std::vector<ParameterSetting> settings ((size_t)options.settings.size());
    for (int i = 0; i < options.settings.size(); ++i)
        if (!ParameterSetting::resolve (*plugin, options.settings[i], settings[(size_t)i], error))
            return refuse (error);

    // Starts as stereo and empty; each preset's render is appended in turn.
    juce::AudioBuffer<float> song (2, 0);

    std::cout << "Rendering " << options.bundle.getFullPathName() << " at " << phrase.bpm << " BPM, " << sampleRate
              << " Hz, blocks of " << options.blockSize << "\n";

    for (const auto& name : options.presets)
    {
        // Keeps the plug-in's current chunk as the frame and swaps in the preset's XML with an
        // empty MIDI-learn map. The name was checked against the factory presets while parsing the
        // options.
        plugin->setState (
            PluginStateChunk::withPluginXml (plugin->getState(), presetStateXml (*findPreset (name), {})));
        // as a host's automation at the start, after the preset's values
        for (const auto& setting : settings)
            setting.parameter->setValueNotifyingHost (setting.normalisedValue);

        // The transport is rewound for every preset, so each render starts at position 0 and tempo
        // as the first one did.
        auto& transport = plugin->getPlayHead();
        transport.setTempo (phrase.bpm);
        transport.setPpqPosition (0.0);
        transport.setTimeInSamples (0);
        transport.setPlaying (true);
        const auto audio = plugin->render (phrase.events, phraseLength, options.blockSize);
        transport.setPlaying (false);

        std::cout << "  " << name << ": peak " << juce::String (audio.getMagnitude (0, audio.getNumSamples()), 3)
                  << ", RMS " << juce::String (rmsOf (audio), 3) << "\n";

        const int start = song.getNumSamples();
        // Grows the song by this render's length, keeping what it already holds.
        song.setSize (2, start + audio.getNumSamples(), true, true);
        for (int c = 0; c < 2; ++c)
            song.copyFrom (c, start, audio, juce::jmin (c, audio.getNumChannels() - 1), 0, audio.getNumSamples());
    }

    // Written at WavWriter's default depth of 24 bits.
    if (!WavWriter::write (song, sampleRate, options.output))
    {
        std::cerr << "kelvo_render: cannot write " << options.output.getFullPathName() << "\n";
        return failed;
    }

    std::cout << "Wrote " << options.output.getFullPathName() << " ("
              << juce::String (song.getNumSamples() / sampleRate, 1) << " s)\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Keeps JUCE, message manager included, initialised for the whole run.
    juce::ScopedJuceInitialiser_GUI juceLibrary;

    juce::StringArray args;
    // argv[0] is the program name and is skipped; the rest are read as UTF-8.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    RenderOptions options;
    juce::String error;
    if (!RenderOptions::parse (args, options, error))
    {
        std::cerr << "kelvo_render: " << error << "\n(kelvo_render --help lists the options)\n";
        return refused;
    }

    // help and listPresets exit with 0 without loading the plug-in.
    switch (options.action)
    {
        case RenderOptions::Action::help:
            std::cout << RenderOptions::usage();
            return 0;
        case RenderOptions::Action::listPresets:
            listPresets();
            return 0;
        case RenderOptions::Action::render:
            break;
    }

    return run (options);
}
