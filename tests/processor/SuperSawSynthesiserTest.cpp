/*
 * Checks that SuperSawSynthesiser picks the same voice to steal as juce::Synthesiser, using a set
 * of scripted note and pedal sequences. Each case builds a fresh synthesiser of one type with
 * ScriptedVoice voices and replays its script. It then requires every voice to be sounding, plays
 * one more note and finds which voice took it. The framework's choice is checked against the
 * case's expected voice first, so a script that does not set up the situation it is named after
 * fails on its own. After that, SuperSawSynthesiser must agree with the framework.
 */
#include "processor/SuperSawSynthesiser.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Matches every note and channel, so each noteOn in the script finds a sound and goes on to look
// for a voice.
struct AnySound : juce::SynthesiserSound
{
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

// A voice that keeps sounding after a note-off with tail-off (so it is
// released but still active) and ends at once without one.
struct ScriptedVoice : juce::SynthesiserVoice
{
    bool canPlaySound (juce::SynthesiserSound*) override { return true; }
    void startNote (int, float, juce::SynthesiserSound*, int) override { }
    void stopNote (float, bool allowTailOff) override
    {
        // The script's note-offs always pass allowTailOff true, so a voice is freed here only when
        // the synthesiser stops it without tail-off; a released voice keeps its note and stays
        // active.
        if (!allowTailOff)
            clearCurrentNote();
    }
    void pitchWheelMoved (int) override { }
    void controllerMoved (int, int) override { }
    void renderNextBlock (juce::AudioBuffer<float>&, int, int) override { }
    using juce::SynthesiserVoice::renderNextBlock;
};

// One scripted action; pedal events carry note 0, which nothing reads.
struct Event
{
    enum Kind
    {
        on,
        off,
        sustainDown,
        sustainUp,
        sostenutoDown
    } kind;
    int channel;
    int note;
};

// Every helper defaults to MIDI channel 1, so a case names a channel only when it needs a second
// one.
Event on (int note, int channel = 1)
{
    return { Event::on, channel, note };
}
Event off (int note, int channel = 1)
{
    return { Event::off, channel, note };
}
Event sustainDown (int channel = 1)
{
    return { Event::sustainDown, channel, 0 };
}
Event sustainUp (int channel = 1)
{
    return { Event::sustainUp, channel, 0 };
}
Event sostenutoDown (int channel = 1)
{
    return { Event::sostenutoDown, channel, 0 };
}

struct StealCase
{
    const char* name;
    // Number of ScriptedVoice voices added before the script runs; the script must occupy all of
    // them.
    int numVoices;
    std::vector<Event> script; // leaves every voice sounding
    Event newNote;
    int expectedVoice; // by the framework's rules, voices started in index order
};

// Lets the test framework print a failing parameter by its case name.
std::ostream& operator<< (std::ostream& os, const StealCase& c)
{
    return os << c.name;
}

// Plays the script and the new note; returns the index of the voice that took it.
template <class Synthesiser> int voiceTakingTheNewNote (const StealCase& c)
{
    // Templated so that the framework and SuperSawSynthesiser are set up and driven by exactly the
    // same steps.
    Synthesiser synth;
    for (int i = 0; i < c.numVoices; ++i)
        synth.addVoice (new ScriptedVoice());
    synth.addSound (new AnySound());
    // With stealing off, a note arriving while every voice is busy would find no voice, and the
    // function would return -1.
    synth.setNoteStealingEnabled (true);
    synth.setCurrentPlaybackSampleRate (48000.0);

    for (const auto& e : c.script)
    {
        switch (e.kind)
        {
            case Event::on:
                synth.noteOn (e.channel, e.note, 0.8f);
                break;
            case Event::off:
                // Note-offs allow tail-off, so with ScriptedVoice a released key leaves its voice
                // active and still a stealing candidate.
                synth.noteOff (e.channel, e.note, 0.0f, true);
                break;
            case Event::sustainDown:
                synth.handleSustainPedal (e.channel, true);
                break;
            case Event::sustainUp:
                synth.handleSustainPedal (e.channel, false);
                break;
            case Event::sostenutoDown:
                synth.handleSostenutoPedal (e.channel, true);
                break;
        }
    }
    // A free voice would be taken without stealing anything, so a script that leaves one fails
    // here rather than passing by accident.
    for (int i = 0; i < c.numVoices; ++i)
        EXPECT_TRUE (synth.getVoice (i)->isVoiceActive()) << "voice " << i << " is free: nothing would be stolen";

    synth.noteOn (c.newNote.channel, c.newNote.note, 0.8f);

    // the voice started last
    for (int i = 0; i < c.numVoices; ++i)
    {
        // The new note's number may already be sounding on another voice, as when 67 is replayed.
        // So the candidate must hold the note, and every other voice must have started before it.
        auto* candidate = synth.getVoice (i);
        bool newest = candidate->getCurrentlyPlayingNote() == c.newNote.note;
        for (int j = 0; j < c.numVoices && newest; ++j)
            newest = j == i || synth.getVoice (j)->wasStartedBefore (*candidate);
        if (newest)
            return i;
    }
    // No voice took the note; -1 fails both comparisons unless a case expects it.
    return -1;
}

class VoiceStealingTest : public ::testing::TestWithParam<StealCase>
{
};

TEST_P (VoiceStealingTest, ChoosesTheVoiceTheFrameworkWould)
{
    const auto& c = GetParam();
    // The case is checked against the framework before SuperSawSynthesiser is judged, so a wrong
    // expectation and a wrong choice fail with different messages.
    const int framework = voiceTakingTheNewNote<juce::Synthesiser> (c);
    EXPECT_EQ (framework, c.expectedVoice) << "the script does not set up what the case is named after";
    EXPECT_EQ (voiceTakingTheNewNote<SuperSawSynthesiser> (c), framework);
}

// Four voices hold notes in the order of the script; the lowest and the top
// note still held (not released) are protected.
INSTANTIATE_TEST_SUITE_P (Scripts, VoiceStealingTest,
    ::testing::Values (
        StealCase { "AllHeldTakesTheOldestUnprotected", 4, { on (60), on (64), on (67), on (72) }, on (50), 1 },
        StealCase { "OldestHeldIsTheTopNote", 4, { on (72), on (60), on (64), on (67) }, on (50), 2 },
        StealCase {
            "SameNoteBeforeAnOlderReleasedVoice", 4, { on (60), on (64), on (67), on (72), off (64) }, on (67), 2 },
        StealCase { "SameNoteOnAnotherChannel", 4, { on (60), on (64), on (67, 2), on (72) }, on (67), 2 },
        StealCase { "ReleasedBeforeAnOlderHeldVoice", 4, { on (60), on (64), on (67), on (72), off (67) }, on (50), 2 },
        StealCase { "OldestOfTwoReleased", 4, { on (60), on (64), on (67), on (72), off (67), off (64) }, on (50), 1 },
        StealCase {
            "ReleasedLowestNoteIsNotProtected", 4, { on (60), on (64), on (67), on (72), off (60) }, on (50), 0 },
        StealCase { "ReleasedTopNoteIsNotProtected", 4, { on (72), on (60), on (64), on (67), off (72) }, on (50), 0 },
        StealCase { "KeyUpUnderThePedalBeforeAnOlderHeldVoice", 4,
            { on (60), on (64), on (67), on (72), sustainDown(), off (67) }, on (50), 2 },
        StealCase { "ReleasedBeforeAnOlderKeyUpVoice", 4,
            { on (60), on (64, 2), on (67), on (72), sustainDown (2), off (64, 2), off (67) }, on (50), 2 },
        StealCase { "LiftedPedalReleasesTheKeyUpVoice", 4,
            { on (60), on (64), on (67), on (72), sustainDown(), off (67), sustainUp() }, on (50), 2 },
        StealCase { "KeyUpUnderSostenutoBeforeAnOlderHeldVoice", 4,
            { on (60), on (64), on (67), on (72), sostenutoDown(), off (67) }, on (50), 2 },
        StealCase { "AllKeysUpUnderThePedalKeepLowAndTop", 4,
            { sustainDown(), on (64), on (72), on (60), on (67), off (64), off (72), off (60), off (67) }, on (50), 0 },
        StealCase { "OnlyProtectedLeftTakesTheTopNote", 2, { on (60), on (72) }, on (50), 1 },
        StealCase { "OnlyProtectedLeftTopFirstInOrder", 2, { on (72), on (60) }, on (50), 0 },
        StealCase { "OneVoiceIsTaken", 1, { on (60) }, on (50), 0 },
        StealCase { "SixteenVoicesLikeTheProcessor", 16,
            { on (40), on (41), on (42), on (43), on (44), on (45), on (46), on (47), on (48), on (49), on (50),
                on (51), on (52), on (53), on (54), on (55), off (47), off (45) },
            on (30), 5 }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
