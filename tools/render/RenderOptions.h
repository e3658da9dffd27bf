#pragma once

#include <juce_core/juce_core.h>

// The render tool's command line: what to play, on which presets, at what rate and
// block size, with which parameter texts set, and where to write it.
struct RenderOptions
{
    enum class Action
    {
        render,
        help,
        listPresets
    };

    Action action = Action::render;
    juce::File bundle;
    juce::File output;
    juce::File midiFile;
    // set by --tempo; empty means the MIDI file's own tempo (or the demo's 138 BPM)
    juce::Optional<double> tempo;
    double sampleRate = 48000.0;
    int blockSize = 512;
    juce::StringArray presets;
    // "id=value" as given, in order
    juce::StringArray settings;

    static constexpr double demoTempo = 138.0;
    static constexpr double minimumTempo = 20.0;
    static constexpr double maximumTempo = 400.0;

    // Fills options from the arguments (program name left out); false with error set when they do not make sense.
    static bool parse (const juce::StringArray& args, RenderOptions& options, juce::String& error);

    static juce::String usage();
};
