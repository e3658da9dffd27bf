// Renders a short phrase through the installed plug-in, the way a DAW would play
// it: a few bars of chords with a lead line on a handful of factory presets, or a
// MIDI file of the user's, into one WAV file.
//
//   kelvo_render [--bundle <path.vst3>] [--out <file.wav>] [--midi <file.mid>] [--tempo <bpm>]
//                [--preset <name>]...

#include "presets/FactoryPreset.h"
#include "tools/hostkit/HostedPlugin.h"
#include "tools/hostkit/WavWriter.h"
#include "tools/render/PluginStateChunk.h"
#include "tools/render/PresetState.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double tailSeconds = 2.5;

const char* const demoPresets[] = { "Q7 Gated Trance Chords", "Q7 Warm Pad", "Q7 Trance Pluck", "Q7 Uplifting Lead" };

struct Options
{
    juce::File bundle;
    juce::File output;
    juce::File midiFile;
    double tempo = 138.0;
    juce::StringArray presets;
};

juce::File installedBundle()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile (".vst3/Kelvo Trance Synth.vst3");
}

bool parseOptions (const juce::StringArray& args, Options& options, juce::String& error)
{
    options.bundle = installedBundle();
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile ("kelvo-demo.wav");

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        const bool hasValue = i + 1 < args.size();
        const auto path = [&] { return juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]); };

        if (a == "--bundle" && hasValue)
            options.bundle = path();
        else if (a == "--out" && hasValue)
            options.output = path();
        else if (a == "--midi" && hasValue)
            options.midiFile = path();
        else if (a == "--tempo" && hasValue)
            options.tempo = args[++i].getDoubleValue();
        else if (a == "--preset" && hasValue)
            options.presets.add (args[++i]);
        else
        {
            error = "unknown or incomplete option: " + a;
            return false;
        }
    }

    if (options.tempo < 20.0 || options.tempo > 400.0)
    {
        error = "tempo must lie between 20 and 400 BPM";
        return false;
    }

    if (options.presets.isEmpty())
        for (const auto* name : demoPresets)
            options.presets.add (name);

    return true;
}

// Four bars in A minor, Am F C G: whole-bar chords and an eighth-note lead on top.
juce::MidiBuffer builtInPhrase (double bpm)
{
    const double samplesPerBeat = 60.0 / bpm * sampleRate;
    const auto at = [&] (double beat) { return (int)std::round (beat * samplesPerBeat); };

    const int chords[4][3] = { { 57, 60, 64 }, { 53, 57, 60 }, { 55, 60, 64 }, { 55, 59, 62 } };
    const int lead[4][8] = { { 76, 72, 69, 72, 76, 79, 76, 72 }, { 77, 72, 69, 72, 77, 81, 77, 72 },
        { 79, 76, 72, 76, 79, 84, 79, 76 }, { 79, 74, 71, 74, 79, 83, 86, 83 } };

    juce::MidiBuffer midi;

    for (int bar = 0; bar < 4; ++bar)
    {
        for (int note : chords[bar])
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)90), at (bar * 4.0));
            midi.addEvent (juce::MidiMessage::noteOff (1, note), at (bar * 4.0 + 3.9));
        }

        for (int step = 0; step < 8; ++step)
        {
            const double beat = bar * 4.0 + step * 0.5;
            midi.addEvent (juce::MidiMessage::noteOn (2, lead[bar][step], (juce::uint8)110), at (beat));
            midi.addEvent (juce::MidiMessage::noteOff (2, lead[bar][step]), at (beat + 0.45));
        }
    }

    return midi;
}

// A user's MIDI file, every track merged, at sample positions from its own tempo map.
bool readMidiFile (const juce::File& file, juce::MidiBuffer& midi, double& bpm, juce::String& error)
{
    juce::FileInputStream in (file);
    juce::MidiFile song;

    if (!in.openedOk() || !song.readFrom (in))
    {
        error = "cannot read MIDI file " + file.getFullPathName();
        return false;
    }

    juce::MidiMessageSequence tempos;
    song.findAllTempoEvents (tempos);
    if (tempos.getNumEvents() > 0)
        bpm = 60.0 / tempos.getEventPointer (0)->message.getTempoSecondsPerQuarterNote();

    song.convertTimestampTicksToSeconds();

    for (int t = 0; t < song.getNumTracks(); ++t)
    {
        for (const auto* event : *song.getTrack (t))
        {
            const auto& m = event->message;
            if (m.isNoteOnOrOff() || m.isController() || m.isPitchWheel() || m.isChannelPressure())
                midi.addEvent (m, (int)std::round (m.getTimeStamp() * sampleRate));
        }
    }

    if (midi.isEmpty())
    {
        error = "the MIDI file holds no notes";
        return false;
    }

    return true;
}

const FactoryPreset* findPreset (const juce::String& name)
{
    for (const auto& preset : getFactoryPresets())
        if (preset.name == name)
            return &preset;
    return nullptr;
}

float rmsOf (const juce::AudioBuffer<float>& audio)
{
    double sum = 0.0;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            sum += (double)audio.getSample (c, i) * audio.getSample (c, i);
    return (float)std::sqrt (sum / juce::jmax (1, audio.getNumChannels() * audio.getNumSamples()));
}

int run (const Options& options)
{
    juce::String error;
    auto plugin = HostedPlugin::load (options.bundle, error);
    if (plugin == nullptr || !plugin->prepare (sampleRate, blockSize))
    {
        std::cerr << "kelvo_render: " << (error.isNotEmpty() ? error : "cannot prepare the plug-in") << "\n";
        return 1;
    }

    double bpm = options.tempo;
    juce::MidiBuffer phrase;
    if (options.midiFile != juce::File())
    {
        if (!readMidiFile (options.midiFile, phrase, bpm, error))
        {
            std::cerr << "kelvo_render: " << error << "\n";
            return 1;
        }
    }
    else
    {
        phrase = builtInPhrase (bpm);
    }

    const int phraseLength = phrase.getLastEventTime() + 1 + (int)(tailSeconds * sampleRate);
    juce::AudioBuffer<float> song (2, 0);

    std::cout << "Rendering " << options.bundle.getFullPathName() << " at " << bpm << " BPM\n";

    for (const auto& name : options.presets)
    {
        const auto* preset = findPreset (name);
        if (preset == nullptr)
        {
            std::cerr << "kelvo_render: no factory preset named \"" << name << "\"\n";
            return 1;
        }

        plugin->setState (PluginStateChunk::withPluginXml (plugin->getState(), presetStateXml (*preset, {})));

        auto& transport = plugin->getPlayHead();
        transport.setTempo (bpm);
        transport.setPpqPosition (0.0);
        transport.setTimeInSamples (0);
        transport.setPlaying (true);
        const auto audio = plugin->render (phrase, phraseLength, blockSize);
        transport.setPlaying (false);

        std::cout << "  " << name << ": peak " << juce::String (audio.getMagnitude (0, audio.getNumSamples()), 3)
                  << ", RMS " << juce::String (rmsOf (audio), 3) << "\n";

        const int start = song.getNumSamples();
        song.setSize (2, start + audio.getNumSamples(), true, true);
        for (int c = 0; c < 2; ++c)
            song.copyFrom (c, start, audio, juce::jmin (c, audio.getNumChannels() - 1), 0, audio.getNumSamples());
    }

    if (!WavWriter::write (song, sampleRate, options.output))
    {
        std::cerr << "kelvo_render: cannot write " << options.output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "Wrote " << options.output.getFullPathName() << " ("
              << juce::String (song.getNumSamples() / sampleRate, 1) << " s)\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceLibrary;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    Options options;
    juce::String error;
    if (!parseOptions (args, options, error))
    {
        std::cerr << "kelvo_render: " << error << "\n"
                  << "usage: kelvo_render [--bundle <path.vst3>] [--out <file.wav>] [--midi <file.mid>]"
                     " [--tempo <bpm>] [--preset <name>]...\n";
        return 2;
    }

    return run (options);
}
