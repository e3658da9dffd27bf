/*
 * Builds the render tool's phrase: the built-in four-bar demo timed from a tempo, or every played
 * event of all a MIDI file's tracks. Both paths place events in one MidiBuffer as sample
 * positions, converting beats or seconds at the given rate. For a file, JUCE's MidiFile supplies
 * the time format. With no tempo given, the file's own tempo map turns ticks into seconds; with
 * one given, ticks are scaled by that tempo alone.
 */
#include "tools/render/MidiPhrase.h"

#include "tools/render/RenderOptions.h"

#include <cmath>

namespace
{
// what a MIDI file without a tempo event plays at, by the standard
constexpr double midiFileDefaultTempo = 120.0;

// Keeps notes, controllers, pitch bend and channel pressure; meta events, program changes,
// polyphonic aftertouch and sysex are dropped.
bool isPlayed (const juce::MidiMessage& m)
{
    return m.isNoteOnOrOff() || m.isController() || m.isPitchWheel() || m.isChannelPressure();
}
} // namespace

MidiPhrase MidiPhrase::demo (double bpm, double sampleRate)
{
    // At 138 BPM and 48 kHz a beat is 60/138*48000, about 20869.6 samples, so beat 4 lands on
    // sample 83478.
    const double samplesPerBeat = 60.0 / bpm * sampleRate;
    const auto at = [&] (double beat) { return (int)std::round (beat * samplesPerBeat); };

    const int chords[4][3] = { { 57, 60, 64 }, { 53, 57, 60 }, { 55, 60, 64 }, { 55, 59, 62 } };
    const int lead[4][8] = { { 76, 72, 69, 72, 76, 79, 76, 72 }, { 77, 72, 69, 72, 77, 81, 77, 72 },
        { 79, 76, 72, 76, 79, 84, 79, 76 }, { 79, 74, 71, 74, 79, 83, 86, 83 } };

    MidiPhrase phrase;
    phrase.bpm = bpm;
    auto& midi = phrase.events;

    for (int bar = 0; bar < 4; ++bar)
    {
        for (int note : chords[bar])
        {
            // Chords go on MIDI channel 1 and the lead on channel 2.
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)90), at (bar * 4.0));
            // Releasing at 3.9 beats ends each chord before the next bar's note-ons, some of which
            // repeat a pitch (57 and 60 from Am to F).
            midi.addEvent (juce::MidiMessage::noteOff (1, note), at (bar * 4.0 + 3.9));
        }

        for (int step = 0; step < 8; ++step)
        {
            const double beat = bar * 4.0 + step * 0.5;
            midi.addEvent (juce::MidiMessage::noteOn (2, lead[bar][step], (juce::uint8)110), at (beat));
            // Eighth notes held 0.45 beats leave a short gap before the next step.
            midi.addEvent (juce::MidiMessage::noteOff (2, lead[bar][step]), at (beat + 0.45));
        }
    }

    return phrase;
}

bool MidiPhrase::fromFile (
    const juce::File& file, juce::Optional<double> tempo, double sampleRate, MidiPhrase& phrase, juce::String& error)
{
    const auto where = file.getFullPathName().quoted();
    if (!file.existsAsFile())
    {
        error = "no MIDI file at " + where;
        return false;
    }

    juce::FileInputStream in (file);
    juce::MidiFile song;
    // a zero time format would leave the events in ticks, read as seconds
    const short timeFormat = in.openedOk() && song.readFrom (in) ? song.getTimeFormat() : (short)0;
    const bool smpte = timeFormat < 0;
    // A negative format is SMPTE, whose low byte gives ticks per frame; zero there would divide
    // nothing into time.
    if (timeFormat == 0 || (smpte && (timeFormat & 0xff) == 0))
    {
        error = "cannot read " + where + " as a MIDI file";
        return false;
    }

    if (tempo.hasValue())
    {
        // SMPTE frames are times already; there are no beats for a tempo to place
        if (smpte)
        {
            error = where + " is timed in SMPTE frames, not beats: --tempo cannot change it";
            return false;
        }
        phrase.bpm = *tempo;
    }
    else
    {
        juce::MidiMessageSequence tempos;
        song.findAllTempoEvents (tempos);
        // Only the first tempo event sets the transport's bpm: 0.5 seconds per quarter gives
        // 60/0.5 = 120 BPM. The conversion below still follows the whole map.
        phrase.bpm = tempos.getNumEvents() > 0
            ? 60.0 / tempos.getEventPointer (0)->message.getTempoSecondsPerQuarterNote()
            : midiFileDefaultTempo;
        // Written negated so that a NaN or infinite tempo fails as well.
        if (!(phrase.bpm >= RenderOptions::minimumTempo && phrase.bpm <= RenderOptions::maximumTempo))
        {
            error = where + " sets a tempo of " + juce::String (phrase.bpm, 1)
                + " BPM, outside 20 to 400 BPM: give the tempo with --tempo";
            return false;
        }
        // From here on timestamps are seconds, so the factor below is 1.
        song.convertTimestampTicksToSeconds();
    }

    // With a tempo given, timestamps stay in ticks: at 140 BPM and 480 ticks per quarter, a tick
    // is 60/(140*480), about 0.000893 s.
    const double secondsPerTick = tempo.hasValue() ? 60.0 / (*tempo * timeFormat) : 1.0;
    bool hasNotes = false;
    phrase.events.clear();

    for (int t = 0; t < song.getNumTracks(); ++t)
    {
        for (const auto* event : *song.getTrack (t))
        {
            const auto& m = event->message;
            if (!isPlayed (m))
                continue;

            const double seconds = m.getTimeStamp() * secondsPerTick;
            // Negated so that NaN fails too. The cap keeps the sample position within int: 3600 s
            // at 384 kHz is 1382400000 samples.
            if (!(seconds <= maximumSeconds))
            {
                error = where + " has events " + juce::String (seconds / 60.0, 1)
                    + " minutes in; the tool plays at most 60 minutes";
                return false;
            }
            // Controllers alone don't count; at least one note-on is needed.
            hasNotes = hasNotes || m.isNoteOn();
            // MidiBuffer::addEvent inserts in time order, so merging tracks one after another
            // needs no sort.
            phrase.events.addEvent (m, (int)std::round (seconds * sampleRate));
        }
    }

    if (!hasNotes)
    {
        error = where + " holds no notes";
        return false;
    }

    return true;
}
