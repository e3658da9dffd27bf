#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// What the render tool plays: the demo's four bars or a user's MIDI file, as events at
// sample positions for one rate, with the tempo the host transport runs at.
struct MidiPhrase
{
    juce::MidiBuffer events;
    double bpm = 120.0;

    // A file's events may lie at most this far in: enough for any song, and sample positions stay in range.
    static constexpr double maximumSeconds = 3600.0;

    // Four bars in A minor, Am F C G: whole-bar chords and an eighth-note lead on top.
    static MidiPhrase demo (double bpm, double sampleRate);

    // Every track of a MIDI file merged. Its own tempo map times the events unless a tempo is given, which then
    // times them alone. False, with error set, for a missing or malformed file or one with no notes.
    static bool fromFile (const juce::File& file, juce::Optional<double> tempo, double sampleRate, MidiPhrase& phrase,
        juce::String& error);
};
