// The render tool run as a user runs it, on the bundle this build made: its help, its preset list, what it
// refuses and how, and what its options do to the file it writes.

#include "presets/FactoryPreset.h"
#include "tests/host/BuiltBundle.h"
#include "tests/tools/ToolProcess.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
// The path comes from a definition the build supplies, turned into a file by fileAt.
juce::File renderTool()
{
    return fileAt (KELVO_RENDER_TOOL);
}

// A note placed in quarter-note beats: its start, its MIDI key and its length; writeMidi turns
// beats into ticks.
struct Note
{
    double beat;
    int key;
    double beats;
};

// What readOutput found in out.wav; a rate of 0 and an empty buffer mean the file could not be
// read.
struct Wav
{
    double sampleRate = 0.0;
    juce::AudioBuffer<float> audio;
};

class RenderToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // a name of its own: the tests run side by side in processes of their own
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("kelvo_render_test_" + juce::Uuid().toDashedString());
        // Every MIDI file and out.wav of the test live here, so if the folder cannot be made the
        // test stops before any run.
        ASSERT_TRUE (folder.createDirectory());
    }

    // Removes the folder with everything left in it, including out.wav from runs whose checks
    // failed.
    void TearDown() override { folder.deleteRecursively(); }

    // Only names a file in the test's folder; the file need not exist.
    juce::File at (const juce::String& name) const { return folder.getChildFile (name); }

    // A one-track file of 480 ticks a quarter; a tempo of 0 writes no tempo event.
    juce::File writeMidi (const juce::String& name, double bpm, const std::vector<Note>& notes) const
    {
        // Ticks per quarter note: a note at beat 1.5 lands at tick 720.
        constexpr int ticks = 480;
        juce::MidiMessageSequence track;
        // The tempo event holds microseconds per quarter note: 138 BPM gives round(60e6 / 138) =
        // 434783.
        if (bpm > 0.0)
            track.addEvent (juce::MidiMessage::tempoMetaEvent ((int)std::round (60.0e6 / bpm)), 0.0);
        for (const auto& n : notes)
        {
            // Velocity 100 on channel 1, note-off at start plus length: { 1.0, 57, 2.0 } runs from
            // tick 480 to tick 1440.
            track.addEvent (juce::MidiMessage::noteOn (1, n.key, (juce::uint8)100), n.beat * ticks);
            track.addEvent (juce::MidiMessage::noteOff (1, n.key), (n.beat + n.beats) * ticks);
        }
        // Links each note-on to its note-off before the track is written.
        track.updateMatchedPairs();
        // The same ticks per quarter used to place the events must go into the header, or the
        // notes would be read at other beats.
        return writeMidi (name, track, ticks);
    }

    // The time format goes into the header as written; the refusal test passes 0 here to make a
    // file the tool must not read.
    juce::File writeMidi (const juce::String& name, const juce::MidiMessageSequence& track, int timeFormat) const
    {
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (timeFormat);
        midi.addTrack (track);
        const auto file = at (name);
        juce::FileOutputStream out (file);
        // A failed write is reported but the file is still returned, so the test goes on and the
        // tool's own reaction shows.
        EXPECT_TRUE (out.openedOk() && midi.writeTo (out));
        return file;
    }

    // The tool on the built bundle, writing out.wav; "@name" arguments name files in the test's folder.
    ToolProcess render (const juce::StringArray& args) const
    {
        // --bundle and --out come first, so every run renders the bundle this build made into
        // out.wav in the test's folder.
        juce::StringArray all { "--bundle", builtBundle().getFullPathName(), "--out",
            at ("out.wav").getFullPathName() };
        // Only a leading @ is rewritten: "@short.mid" becomes the full path of short.mid in the
        // folder; other arguments pass unchanged.
        for (const auto& a : args)
            all.add (a.startsWithChar ('@') ? at (a.substring (1)).getFullPathName() : a);
        return ToolProcess::run (renderTool(), all);
    }

    Wav readOutput() const
    {
        // Stays at rate 0 with no samples when out.wav is missing or no WAV file, which renderOk's
        // sample-count check catches.
        Wav wav;
        juce::WavAudioFormat format;
        // The true argument hands the input stream to the reader, which frees it with itself.
        std::unique_ptr<juce::AudioFormatReader> reader (
            format.createReaderFor (new juce::FileInputStream (at ("out.wav")), true));
        if (reader == nullptr)
            return wav;
        wav.sampleRate = reader->sampleRate;
        wav.audio.setSize ((int)reader->numChannels, (int)reader->lengthInSamples);
        // Reads every sample from the file's start; the two trues fill both sides when the file
        // has fewer channels than the buffer.
        reader->read (&wav.audio, 0, (int)reader->lengthInSamples, 0, true, true);
        return wav;
    }

    // The file written by a run that must succeed.
    Wav renderOk (const juce::StringArray& args) const
    {
        const auto run = render (args);
        // The failure message carries the run's output and error text, so a refused run shows why.
        EXPECT_EQ (run.exitCode, 0) << run.out << run.err;
        EXPECT_EQ (run.err, "");
        const auto wav = readOutput();
        // An empty or unreadable out.wav fails here.
        EXPECT_GT (wav.audio.getNumSamples(), 0) << run.out;
        // Deleted so that a later run in the same test cannot pass by reading the file this one
        // left.
        at ("out.wav").deleteFile();
        return wav;
    }

    // New for each test under the temp directory; SetUp makes it and TearDown removes it.
    juce::File folder;
};

// Where the sound comes back after at least 20 ms of exact silence in both channels.
std::vector<int> returnsFromSilence (const Wav& wav)
{
    // 20 ms in samples: 48000 / 50 = 960, and 8000 / 50 = 160.
    const int quiet = (int)(wav.sampleRate / 50.0);
    std::vector<int> returns;
    int silent = 0;
    for (int i = 0; i < wav.audio.getNumSamples(); ++i)
    {
        // A sample sounds if any channel is not exactly zero, so even the faintest tail breaks the
        // silence.
        bool sounds = false;
        for (int c = 0; c < wav.audio.getNumChannels(); ++c)
            sounds = sounds || wav.audio.getSample (c, i) != 0.0f;
        // Recorded only after at least quiet silent samples in a row; the first sound counts as
        // well if the file starts with that much silence.
        if (sounds && silent >= quiet)
            returns.push_back (i);
        // Any sound resets the count, so the silence must be unbroken.
        silent = sounds ? 0 : silent + 1;
    }
    return returns;
}

// Keys 57, 64 and 69 at beats 1, 2 and 4, overlapping; the last note-off falls at beat 5.
const std::vector<Note> phrase { { 1.0, 57, 2.0 }, { 2.0, 64, 2.0 }, { 4.0, 69, 1.0 } };
} // namespace

TEST_F (RenderToolTest, HelpNamesEveryOption)
{
    // Help must succeed with nothing on standard error; each option is only looked for somewhere
    // in the text.
    const auto run = ToolProcess::run (renderTool(), { "--help" });

    EXPECT_EQ (run.exitCode, 0);
    EXPECT_EQ (run.err, "");
    EXPECT_TRUE (run.out.startsWith ("usage: kelvo_render")) << run.out;
    for (const auto* option :
        { "--bundle", "--out", "--midi", "--preset", "--set", "--tempo", "--rate", "--block", "--list-presets" })
        EXPECT_TRUE (run.out.contains (option)) << option;
}

TEST_F (RenderToolTest, ListPresetsPrintsEveryFactoryPresetWithItsCategory)
{
    const auto run = ToolProcess::run (renderTool(), { "--list-presets" });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    // trimEnd drops the final line break so it does not count as an empty extra line.
    const auto lines = juce::StringArray::fromLines (run.out.trimEnd());
    const auto& presets = getFactoryPresets();
    // One line per factory preset, in the order getFactoryPresets gives them.
    ASSERT_EQ ((size_t)lines.size(), presets.size()) << run.out;
    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& line = lines[(int)i];
        // The line starts with the preset's name, and what follows the name, trimmed, must be
        // exactly the category.
        EXPECT_EQ (line.substring (0, presets[i].name.length()), presets[i].name) << line;
        EXPECT_EQ (line.fromFirstOccurrenceOf (presets[i].name, false, false).trim(), presets[i].category) << line;
    }
}

// Every mistake exits with status 2 and one line that names it, before anything is rendered or written.
TEST_F (RenderToolTest, RefusesWhatMakesNoSenseWithStatusTwoAndWritesNothing)
{
    // Text that is no MIDI file at all.
    at ("garbage.mid").replaceWithText ("this is no MIDI file at all");
    writeMidi ("silent.mid", 140.0, {});
    writeMidi ("whole.mid", 140.0, phrase);
    juce::MemoryBlock whole;
    at ("whole.mid").loadFileAsData (whole);
    // The valid file with its last 5 bytes cut off.
    at ("truncated.mid").replaceWithData (whole.getData(), whole.getSize() - 5);
    // Beat 14400 at 120 BPM is 14400 / 120 = 120 minutes in, past the tool's 60.
    writeMidi ("two-hours.mid", 120.0, { { 14400.0, 60, 1.0 } });
    // 4 BPM, below the 20 to 400 range the tool takes.
    writeMidi ("stopped.mid", 4.0, phrase);
    // Beat 400 at 120 BPM is 200 s in; with two presets at 384000 Hz the expected message reports
    // 6.8 minutes, above what one file holds.
    writeMidi ("long.mid", 120.0, { { 400.0, 60, 1.0 } });
    // One note of 960 ticks, written with a time format of 0, which the tool must refuse to read.
    juce::MidiMessageSequence notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0.0);
    notes.addEvent (juce::MidiMessage::noteOff (1, 60), 960.0);
    writeMidi ("zero-format.mid", notes, 0);
    juce::MidiFile smpte;
    // 25 frames a second and 40 ticks a frame, so the file's time is in SMPTE frames, not beats.
    smpte.setSmpteTimeFormat (25, 40);
    smpte.addTrack (notes);
    juce::FileOutputStream smpteOut (at ("smpte.mid"));
    ASSERT_TRUE (smpte.writeTo (smpteOut));
    // Flushed so the whole file is on disk before the tool opens it; the stream itself stays open
    // until the test ends.
    smpteOut.flush();

    struct Case
    {
        juce::StringArray args;
        const char* message;
    };
    // Each message is matched as a substring of standard error, so the longer ones also pin the
    // choices or range offered and the shorter ones only its start; ids are matched with their
    // case, as the Cutoff case shows.
    const Case cases[] = {
        { { "--bogus" }, "unknown option \"--bogus\"" },
        { { "--tempo" }, "--tempo needs a value" },
        { { "--tempo", "fast" }, "--tempo takes a number of BPM from 20 to 400; got \"fast\"" },
        { { "--tempo", "140x" }, "--tempo takes a number of BPM from 20 to 400; got \"140x\"" },
        { { "--tempo", "10" }, "--tempo takes a number of BPM from 20 to 400; got \"10\"" },
        { { "--rate", "44.1k" }, "--rate takes a whole number of Hz from 8000 to 384000; got \"44.1k\"" },
        { { "--rate", "0" }, "--rate takes a whole number of Hz from 8000 to 384000; got \"0\"" },
        { { "--block", "0" }, "--block takes a whole number of samples from 1 to 262144; got \"0\"" },
        { { "--block", "300000" }, "--block takes a whole number of samples from 1 to 262144; got \"300000\"" },
        { { "--preset", "Q7 Nothing" }, "no factory preset named \"Q7 Nothing\"" },
        { { "--set", "cutoff" }, "--set takes <id>=<value>" },
        { { "--set", "cutof=2 kHz" }, "the plug-in has no parameter \"cutof\"; its ids are attack, chorusDepth," },
        { { "--set", "Cutoff=2 kHz" }, "the plug-in has no parameter \"Cutoff\"" },
        { { "--set", "cutoff=30 kHz" }, "\"30 kHz\" is out of range for cutoff (Cutoff); it takes 20 Hz to 12.00 kHz" },
        { { "--set", "cutoff=19 Hz" }, "\"19 Hz\" is out of range for cutoff (Cutoff)" },
        { { "--set", "cutoff=12001 Hz" }, "\"12001 Hz\" is out of range for cutoff (Cutoff)" },
        { { "--set", "resonance=150 %" },
            "\"150 %\" is out of range for resonance (Resonance); it takes 0 % to 100 %" },
        { { "--set", "attack=0 ms" }, "\"0 ms\" is out of range for attack (Attack); it takes 1.0 ms to 5.00 s" },
        { { "--set", "gain=3 dB" }, "\"3 dB\" is out of range for gain (Gain); it takes -inf dB to 0.0 dB" },
        { { "--set", "cutoff=bright" }, "\"bright\" is not a value of cutoff (Cutoff)" },
        { { "--set", "oscModel=SQUARE" },
            "\"SQUARE\" is not a value of oscModel (Osc Model); it takes PRISM, AMBER, VELVET, KELVO" },
        { { "--set", "voiceCount=14" }, "\"14\" is out of range for voiceCount (Voices); it takes 1 to 13" },
        { { "--set", "gateOn=maybe" }, "\"maybe\" is not a value of gateOn (Gate On); it takes Off, On" },
        { { "--midi", "@missing.mid" }, "no MIDI file at" },
        { { "--midi", "@garbage.mid" }, "garbage.mid\" as a MIDI file" },
        { { "--midi", "@truncated.mid" }, "truncated.mid\" as a MIDI file" },
        { { "--midi", "@zero-format.mid" }, "zero-format.mid\" as a MIDI file" },
        { { "--midi", "@silent.mid" }, "silent.mid\" holds no notes" },
        { { "--midi", "@two-hours.mid" }, "two-hours.mid\" has events 120.0 minutes in; the tool plays at most 60" },
        { { "--midi", "@stopped.mid" }, "stopped.mid\" sets a tempo of 4.0 BPM, outside 20 to 400 BPM" },
        { { "--midi", "@smpte.mid", "--tempo", "90" }, "smpte.mid\" is timed in SMPTE frames, not beats" },
        { { "--preset", "Q7 Warm Pad", "--preset", "Q7 Bass", "--midi", "@long.mid", "--rate", "384000" },
            "the render would last 6.8 minutes; one file holds at most 5.8 minutes at 384000 Hz" },
    };

    for (const auto& c : cases)
    {
        const auto run = render (c.args);
        SCOPED_TRACE (c.args.joinIntoString (" "));
        // SCOPED_TRACE names the arguments of any case that fails.
        EXPECT_EQ (run.exitCode, 2) << run.out << run.err;
        // Every refusal starts with the tool's name and a colon.
        EXPECT_TRUE (run.err.startsWith ("kelvo_render: ")) << run.err;
        EXPECT_TRUE (run.err.contains (c.message)) << run.err;
        // The folder is new and no run here succeeds, so an out.wav could only come from a refused
        // run.
        EXPECT_FALSE (at ("out.wav").exists());
    }
}

// Any spelling the parameter's own conversion reads as a value in its range, its ends included.
TEST_F (RenderToolTest, TakesValuesAsThePlugInShowsThemUpToTheEndsOfTheirRanges)
{
    // One half-beat note at 8000 Hz keeps the run short.
    writeMidi ("short.mid", 120.0, { { 0.0, 60, 0.5 } });
    // Ends of ranges in several spellings, with and without units, in kHz or Hz and ms or s;
    // resonance=1 and resonance=100 are both taken.
    const juce::StringArray texts { "cutoff=12.00 kHz", "cutoff=12 kHz", "cutoff=12000 Hz", "cutoff=20 Hz",
        "cutoff=2.5 kHz", "resonance=100 %", "resonance=100", "resonance=1", "resonance=0 %", "resonance=0",
        "attack=1.0 ms", "attack=0.001 s", "attack=5.00 s", "gain=-inf dB", "gain=0.0 dB", "gain=-6.2 dB",
        "oscModel=VELVET", "filterSlope=12 dB", "gateOn=On", "voiceCount=1", "lfoDivision=1/4T" };

    juce::StringArray args { "--midi", "@short.mid", "--preset", "Q7 Init", "--rate", "8000" };
    for (const auto& text : texts)
        args.addArray ({ "--set", text });
    // All settings go into one run, so any single refusal fails renderOk's exit-code check.
    renderOk (args);
}

TEST_F (RenderToolTest, SetValuesApplyToEveryPresetPlayed)
{
    writeMidi ("phrase.mid", 138.0, phrase);
    const juce::StringArray presets { "--midi", "@phrase.mid", "--preset", "Q7 Warm Pad", "--preset", "Q7 Bass" };

    const auto played = renderOk (presets);
    // Two presets playing the phrase must make audible output, a peak above 0.05.
    EXPECT_GT (played.audio.getMagnitude (0, played.audio.getNumSamples()), 0.05f);

    // The same run with gain at -inf dB must be just as long and exactly silent, which shows the
    // setting reached both presets and not only the first.
    auto muted = presets;
    muted.addArray ({ "--set", "gain=-inf dB" });
    const auto silence = renderOk (muted);
    EXPECT_EQ (silence.audio.getNumSamples(), played.audio.getNumSamples());
    EXPECT_EQ (silence.audio.getMagnitude (0, silence.audio.getNumSamples()), 0.0f);
}

// A held note through a gate open only on the offbeats, closing fully, and no effects after it: the sound
// returns from silence half a beat after each beat of the transport. The file ends a fixed tail after the
// note-off, so its length shows the tempo the notes were placed at.
TEST_F (RenderToolTest, TempoReplacesTheFilesTempoMapAndAFileWithoutOnePlaysAt120)
{
    // A note from beat 1 held for 8 beats, so its note-off is at beat 9.
    writeMidi ("at138.mid", 138.0, { { 1.0, 57, 8.0 } });
    // Tempo 0 writes no tempo event, so without --tempo the tool must place the notes at 120 BPM.
    writeMidi ("untimed.mid", 0.0, { { 1.0, 57, 8.0 } });

    struct Case
    {
        const char* file;
        const char* tempo;
        double bpm;
    };
    const Case cases[] = {
        { "@at138.mid", nullptr, 138.0 },
        { "@at138.mid", "90", 90.0 },
        { "@untimed.mid", nullptr, 120.0 },
        { "@untimed.mid", "90", 90.0 },
    };

    for (const auto& c : cases)
    {
        // Offbeat gate at sixteenths, full depth, no smoothing, and chorus and reverb muted, so
        // the output falls to exact zero between openings.
        juce::StringArray args { "--midi", c.file, "--preset", "Q7 Gated Trance Chords", "--set", "gateOn=On", "--set",
            "gatePattern=Offbeat", "--set", "gateRate=1/16", "--set", "gateDepth=100 %", "--set", "gateSmooth=0 %",
            "--set", "chorusMix=0 %", "--set", "reverbMix=0 %" };
        if (c.tempo != nullptr)
            args.addArray ({ "--tempo", c.tempo });
        SCOPED_TRACE (args.joinIntoString (" "));

        const auto wav = renderOk (args);
        // At 138 BPM: 60 / 138 × 48000 ≈ 20869.6 samples a beat.
        const double samplesPerBeat = 60.0 / c.bpm * 48000.0;
        // Note-off at beat 9, plus one sample, plus a 120000-sample tail; at 90 BPM that is
        // round(9 × 32000) + 1 + 120000 = 408001.
        EXPECT_EQ (wav.audio.getNumSamples(), (int)std::round (9.0 * samplesPerBeat) + 1 + 120000);

        const auto returns = returnsFromSilence (wav);
        // At least 7 returns over the 8 held beats.
        EXPECT_GE (returns.size(), 7u);
        for (const int i : returns)
        {
            const double beat = i / samplesPerBeat;
            // Each return lies half a beat past a whole beat, within 1.5 samples either way.
            EXPECT_NEAR (beat - std::floor (beat), 0.5, 1.5 / samplesPerBeat) << "at sample " << i;
        }
    }
}

TEST_F (RenderToolTest, RateAndBlockSizeReachThePlugIn)
{
    writeMidi ("phrase.mid", 120.0, phrase);
    const juce::StringArray args { "--midi", "@phrase.mid", "--preset", "Q7 Trance Pluck" };

    // Without --rate the file must come back at 48000 Hz.
    const auto at48k = renderOk (args);
    auto atRate = args;
    atRate.addArray ({ "--rate", "22050", "--block", "64" });
    const auto run = render (atRate);
    ASSERT_EQ (run.exitCode, 0) << run.err;
    // The tool's summary line echoes the tempo, rate and block size it used.
    EXPECT_TRUE (run.out.contains (" at 120 BPM, 22050 Hz, blocks of 64\n")) << run.out;
    // render already ran the tool, so out.wav is read directly; renderOk would run it a second
    // time.
    const auto at22k = readOutput();

    EXPECT_EQ (at48k.sampleRate, 48000.0);
    EXPECT_EQ (at22k.sampleRate, 22050.0);
    // the same phrase and tail in seconds
    EXPECT_NEAR (at22k.audio.getNumSamples() / 22050.0, at48k.audio.getNumSamples() / 48000.0, 2.0 / 22050.0);
    EXPECT_GT (at22k.audio.getMagnitude (0, at22k.audio.getNumSamples()), 0.05f);

    // a sample at a time, and one block longer than the whole phrase
    for (const auto* block : { "1", "262144" })
    {
        auto blocks = args;
        // 1 and 262144 are the two ends of the --block range; 262144 samples at 8000 Hz are 32.8
        // s, far more than the phrase's 2.5 s plus its tail.
        blocks.addArray ({ "--rate", "8000", "--block", block });
        const auto wav = renderOk (blocks);
        // Whatever the block size, the length in seconds matches the 48 kHz run within two samples
        // at 8000 Hz.
        EXPECT_NEAR (wav.audio.getNumSamples() / 8000.0, at48k.audio.getNumSamples() / 48000.0, 2.0 / 8000.0) << block;
        EXPECT_GT (wav.audio.getMagnitude (0, wav.audio.getNumSamples()), 0.05f) << block;
    }
}
