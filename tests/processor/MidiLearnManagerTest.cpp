/*
 * Pins down MidiLearnManager through its public calls. It covers which controllers can be learned,
 * how parameters are indexed, the semicolon-separated map text and its parser, and how values and
 * host gestures are sent. It also shows that handleIncomingMidi only captures, while the mapping
 * and the applied value happen on the next timer tick. The fixture swaps the manager's clock for
 * fakeClock, which reads the file-level fakeNow, so each tick moves time by an exact number of
 * milliseconds. GestureRecorder, attached as a parameter listener, counts what actually reaches
 * the host.
 */
#include "processor/MidiLearnManager.h"
#include "tests/support/LayoutProcessor.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

namespace
{
// Once SetUp installs fakeClock, the manager reads time only through it. Tests set this value
// directly to place a value or a tick at an exact millisecond, including either side of the 32-bit
// wrap.
juce::uint32 fakeNow = 0;
juce::uint32 fakeClock()
{
    return fakeNow;
}

// Records the gestures and values the manager sends for one parameter.
struct GestureRecorder : juce::AudioProcessorParameter::Listener
{
    // Keeps every reported value in order, so tests can check both how many were sent and which
    // one was last.
    void parameterValueChanged (int, float newValue) override { values.push_back (newValue); }
    // A change with starting true counts as a begin and any other as an end; a begin count above
    // the end count means a gesture is still open.
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }

    std::vector<float> values;
    int begins = 0;
    int ends = 0;
};

// Each triple is channel, controller number and value. Positions run 0, 1, 2, so the events keep
// the listed order: {{1,40,10},{1,40,20}} puts 20 after 10.
juce::MidiBuffer controllerBlock (std::initializer_list<std::array<int, 3>> messages)
{
    juce::MidiBuffer midi;
    int position = 0;

    for (const auto& m : messages)
        midi.addEvent (juce::MidiMessage::controllerEvent (m[0], m[1], m[2]), position++);

    return midi;
}

class MidiLearnManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test starts from the same reading. The clock is swapped in before any learn or
        // tick, so every timer call sees fake time.
        fakeNow = 1000;
        manager.setClockForTesting (&fakeClock);
    }

    int indexOf (const char* id) const { return manager.getParameterIndex (id); }
    // Returns the parameter's current normalised value in 0..1, the form in which controller
    // values are checked against v/127.
    float normalised (const char* id) const { return manager.getParameter (indexOf (id))->getValue(); }

    // one timer tick, the clock advanced by the timer's period first
    void tick (juce::uint32 advanceMs = MidiLearnManager::timerIntervalMs)
    {
        // The clock moves before the callback, so the tick sees the advanced time; gesture
        // timeouts are therefore measured in whole timer periods.
        fakeNow += advanceMs;
        manager.timerCallback();
    }

    void learn (int controller, const char* id, int value = 64)
    {
        // Arms the parameter, feeds one channel-1 controller message and ticks once, because the
        // MIDI call only captures and the tick completes the learn. The captured value is applied
        // as well, so value sets where the parameter starts.
        manager.startLearning (indexOf (id));
        manager.handleIncomingMidi (controllerBlock ({ { 1, controller, value } }));
        tick();
    }

    // Declared first, so it is built before the processor and the manager; the manager's timer,
    // which the tests expect to be running, needs the message machinery.
    juce::ScopedJuceInitialiser_GUI juce;
    LayoutProcessor processor;
    MidiLearnManager manager { processor.state };
};
} // namespace

// The pedal numbers 64 to 67, every number from 120 up, and anything outside 0..127 are refused.
// The neighbours 63, 68 and 119 bracket the two excluded bands.
TEST (MidiLearnManagerControllers, OnlyPlainControllersAreLearnable)
{
    struct Case
    {
        int controller;
        bool learnable;
    };

    const Case cases[] = { { -1, false }, { 0, true }, { 1, true }, { 63, true }, { 64, false }, { 65, false },
        { 66, false }, { 67, false }, { 68, true }, { 119, true }, { 120, false }, { 123, false }, { 127, false },
        { 128, false } };

    for (const auto& c : cases)
        EXPECT_EQ (MidiLearnManager::isLearnableController (c.controller), c.learnable) << c.controller;
}

// The manager's index is the host's parameter index, and id lookup is case-exact, so "Cutoff"
// misses. With 41 parameters, 41 is the first out-of-range index. A fresh manager has no target
// and no mappings, and its timer is already running.
TEST_F (MidiLearnManagerTest, NumbersParametersInHostOrder)
{
    const auto& hostParameters = processor.getParameters();
    ASSERT_EQ (manager.getNumParameters(), hostParameters.size());
    EXPECT_EQ (manager.getNumParameters(), 41);

    for (int i = 0; i < manager.getNumParameters(); ++i)
    {
        EXPECT_EQ (manager.getParameter (i), hostParameters[i]);
        EXPECT_EQ (manager.getParameterIndex (manager.getParameter (i)->paramID), i);
    }

    EXPECT_EQ (manager.getParameterIndex ("Cutoff"), -1);
    EXPECT_EQ (manager.getParameterIndex (""), -1);
    EXPECT_EQ (manager.getParameter (-1), nullptr);
    EXPECT_EQ (manager.getParameter (41), nullptr);
    EXPECT_EQ (manager.getLearnTarget(), -1);
    EXPECT_EQ (manager.getLearnTargetId(), "");
    EXPECT_EQ (manager.getMappingsAsText(), "");
    EXPECT_TRUE (manager.isTimerRunning());
}

// Of 130 parameters only the first 128 get an index, so p127 is the last mappable slot. On
// restore, a token naming p128 is dropped and the one naming p127 is kept.
TEST (MidiLearnManagerLimits, ParametersBeyondTheTableAreUnlearnable)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int i = 0; i < 130; ++i)
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { "p" + juce::String (i), 1 }, "P", 0.0f, 1.0f, 0.0f));

    LayoutProcessor processor (std::move (layout));
    MidiLearnManager manager (processor.state);

    EXPECT_EQ (manager.getNumParameters(), 128);
    EXPECT_EQ (manager.getParameterIndex ("p127"), 127);
    EXPECT_EQ (manager.getParameterIndex ("p128"), -1);
    EXPECT_EQ (manager.getParameterIndex ("p129"), -1);

    manager.restoreMappingsFromText ("1=p127;2=p128;");
    EXPECT_EQ (manager.getMappingsAsText(), "1=p127;");
}

// Text is ordered by controller number, not by order of assignment: assigning 7 then 1 still
// writes 1 first. Every entry ends with a semicolon.
TEST_F (MidiLearnManagerTest, WritesOneTokenPerControllerInAscendingOrder)
{
    manager.assignMapping (7, indexOf ("gain"));
    manager.assignMapping (1, indexOf ("cutoff"));
    EXPECT_EQ (manager.getMappingsAsText(), "1=cutoff;7=gain;");

    manager.assignMapping (0, indexOf ("voiceCount"));
    manager.assignMapping (119, indexOf ("reverbSize"));
    EXPECT_EQ (manager.getMappingsAsText(), "0=voiceCount;1=cutoff;7=gain;119=reverbSize;");

    manager.clearMapping (indexOf ("cutoff"));
    EXPECT_EQ (manager.getMappingsAsText(), "0=voiceCount;7=gain;119=reverbSize;");

    manager.clearAllMappings();
    EXPECT_EQ (manager.getMappingsAsText(), "");
}

// A later token for the same controller or the same parameter replaces the earlier one, and space
// around the number and id is trimmed. Empty tokens are skipped and the last semicolon is
// optional. An empty number, a missing or extra '=', an empty or unknown id, or a negative,
// unlearnable or over-large number drops the token. The number is otherwise read as a leading
// integer: 'x' and '+-7' give 0, and '7x' gives 7.
TEST_F (MidiLearnManagerTest, RestoresMapTextTokenByToken)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };

    const Case cases[] = {
        { "1=cutoff;74=resonance;", "1=cutoff;74=resonance;" },
        { "74=cutoff;74=resonance;", "74=resonance;" },
        { "1=cutoff;2=cutoff;", "2=cutoff;" },
        { " 7 = gain ;", "7=gain;" },
        { "\t7\t=\tgain\n;", "7=gain;" },
        { "=cutoff;cutoff;64=cutoff;130=cutoff;5=Cutoff;", "" },
        { "x=cutoff;", "0=cutoff;" },
        { "", "" },
        { ";;;", "" },
        { ";;1=cutoff;;", "1=cutoff;" },
        { "7=gain", "7=gain;" },
        { "007=gain;", "7=gain;" },
        { "+7=gain;", "7=gain;" },
        { "-0=gain;", "0=gain;" },
        { "-1=gain;", "" },
        { "7x=gain;", "7=gain;" },
        { "+-7=gain;", "0=gain;" },
        { "65=gain;66=gain;67=gain;120=gain;127=gain;128=gain;", "" },
        { "119=gain;68=cutoff;63=drive;", "63=drive;68=cutoff;119=gain;" },
        { "99999999999999=gain;", "" },
        { "4294967297=gain;", "" },
        { "7=;", "" },
        { "7= ;", "" },
        { "7=gain=1;", "" },
        { "7=unknownId;8=gain;", "8=gain;" },
        { "1=cutoff;1=cutoff;", "1=cutoff;" },
        { "1=cutoff;2=resonance;1=resonance;", "1=resonance;" },
    };

    for (const auto& c : cases)
    {
        // a mapping made beforehand must always be cleared first
        manager.assignMapping (11, indexOf ("drive"));
        manager.restoreMappingsFromText (c.text);
        // No expected text contains the 11=drive set up just before, so each restore replaces the
        // whole map rather than merging into it.
        EXPECT_EQ (manager.getMappingsAsText(), c.expected) << "text: " << c.text;
    }
}

// Text written by one manager restores into a second manager built on a separate processor with
// the same layout, so parameter ids carry the mapping. Controller 0 survives the round trip.
TEST_F (MidiLearnManagerTest, MapTextRoundTripsThroughTheReader)
{
    manager.assignMapping (1, indexOf ("cutoff"));
    manager.assignMapping (74, indexOf ("resonance"));
    manager.assignMapping (0, indexOf ("gateOn"));
    const auto text = manager.getMappingsAsText();

    LayoutProcessor other;
    MidiLearnManager restored (other.state);
    restored.restoreMappingsFromText (text);

    EXPECT_EQ (restored.getMappingsAsText(), text);
    EXPECT_EQ (restored.getMappedController (indexOf ("resonance")), 74);
    EXPECT_EQ (restored.getMappedController (indexOf ("gateOn")), 0);
}

// After each call, the controller-to-parameter and parameter-to-controller directions agree.
// Taking a controller unmaps its old parameter, and moving a parameter to a new controller frees
// the old one.
TEST_F (MidiLearnManagerTest, AssignMappingKeepsBothTablesPaired)
{
    const int a = indexOf ("cutoff");
    const int b = indexOf ("resonance");

    manager.assignMapping (74, b);
    manager.assignMapping (74, a); // steals 74 from b
    EXPECT_EQ (manager.getMappedController (a), 74);
    EXPECT_EQ (manager.getMappedController (b), -1);

    manager.assignMapping (20, a); // a moves to 20 and frees 74
    EXPECT_EQ (manager.getMappedController (a), 20);
    EXPECT_EQ (manager.getMappingsAsText(), "20=cutoff;");

    // out-of-range arguments change nothing
    manager.assignMapping (-1, a);
    manager.assignMapping (128, a);
    manager.assignMapping (5, -1);
    manager.assignMapping (5, manager.getNumParameters());
    manager.clearMapping (-1);
    manager.clearMapping (manager.getNumParameters());
    EXPECT_EQ (manager.getMappingsAsText(), "20=cutoff;");
    // Out-of-range indices read as unmapped, -1, rather than failing.
    EXPECT_EQ (manager.getMappedController (-1), -1);
    EXPECT_EQ (manager.getMappedController (manager.getNumParameters()), -1);
}

// Only the first learnable controller change in the block counts, on any channel. The note, the
// pedal, all-notes-off, pitch bend and program change are passed over, 74 on channel 16 is taken,
// and 75 after it is ignored.
TEST_F (MidiLearnManagerTest, LearnsTheFirstLearnableControllerAndAppliesItsValue)
{
    const int cutoff = indexOf ("cutoff");
    manager.startLearning (cutoff);
    EXPECT_EQ (manager.getLearnTarget(), cutoff);
    EXPECT_EQ (manager.getLearnTargetId(), "cutoff");

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 1); // sustain pedal
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 2); // all notes off
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 3);
    midi.addEvent (juce::MidiMessage::programChange (1, 5), 4);
    midi.addEvent (juce::MidiMessage::controllerEvent (16, 74, 127), 5);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 75, 10), 6); // too late: the first one wins
    // The copy shows that the manager reads the buffer without removing or adding events.
    const auto midiBefore = midi;

    manager.handleIncomingMidi (midi);
    EXPECT_EQ (manager.getMappingsAsText(), ""); // the audio thread maps nothing itself
    EXPECT_EQ (midi.getNumEvents(), midiBefore.getNumEvents());

    // The tick finishes the learn: it disarms, writes 74=cutoff and applies the captured 127,
    // which is 127/127 = 1.0.
    tick();
    EXPECT_EQ (manager.getLearnTarget(), -1);
    EXPECT_EQ (manager.getMappingsAsText(), "74=cutoff;");
    EXPECT_FLOAT_EQ (normalised ("cutoff"), 1.0f);
}

// Beyond refused controller numbers, polyphonic aftertouch, channel pressure and the two-byte
// message below do not complete a learn either, so the target is still armed after the tick.
TEST_F (MidiLearnManagerTest, UnlearnableMessagesNeverCompleteALearn)
{
    const int cutoff = indexOf ("cutoff");
    manager.startLearning (cutoff);

    juce::MidiBuffer midi;
    // Each event's sample position is its controller number, which only keeps the events distinct
    // and ordered.
    for (int cc : { 64, 65, 66, 67, 120, 121, 127 })
        midi.addEvent (juce::MidiMessage::controllerEvent (1, cc, 90), cc);
    midi.addEvent (juce::MidiMessage::aftertouchChange (1, 60, 90), 200);
    midi.addEvent (juce::MidiMessage::channelPressureChange (1, 90), 201);
    const juce::uint8 shortControl[] = { 0xB0, 0x07 };
    midi.addEvent (shortControl, 2, 202);

    manager.handleIncomingMidi (midi);
    tick();

    EXPECT_EQ (manager.getLearnTarget(), cutoff);
    EXPECT_EQ (manager.getMappingsAsText(), "");
}

// Mappings are keyed by controller number alone, so a value on channel 16 drives a parameter
// learned from channel 1.
TEST_F (MidiLearnManagerTest, ChannelPlaysNoPart)
{
    learn (21, "cutoff", 0);
    learn (22, "resonance", 0);

    manager.handleIncomingMidi (controllerBlock ({ { 1, 21, 127 }, { 16, 22, 127 } }));
    tick();

    EXPECT_FLOAT_EQ (normalised ("cutoff"), 1.0f);
    EXPECT_FLOAT_EQ (normalised ("resonance"), 1.0f);
}

TEST_F (MidiLearnManagerTest, ControllerValueBecomesValueOver127)
{
    const int values[] = { 0, 1, 63, 64, 100, 126, 127 };
    learn (30, "mix", 0);

    for (int v : values)
    {
        manager.handleIncomingMidi (controllerBlock ({ { 1, 30, v } }));
        tick();
        // Value v becomes v/127 normalised: 0 gives 0.0, 64 gives about 0.504, and 127 gives
        // exactly 1.0.
        EXPECT_FLOAT_EQ (normalised ("mix"), (float)v / 127.0f) << v;
    }
}

// While a learn is armed, an incoming change is a capture candidate even if already mapped. The
// tick moves 10 from cutoff to resonance and applies 127 there, leaving cutoff untouched.
TEST_F (MidiLearnManagerTest, WhileArmedMappedControllersApplyNothing)
{
    learn (10, "cutoff", 0);
    const float before = normalised ("cutoff");

    manager.startLearning (indexOf ("resonance"));
    manager.handleIncomingMidi (controllerBlock ({ { 1, 10, 127 } }));
    tick();

    // the mapped controller was captured for the armed parameter instead
    EXPECT_FLOAT_EQ (normalised ("cutoff"), before);
    EXPECT_EQ (manager.getMappingsAsText(), "10=resonance;");
    EXPECT_FLOAT_EQ (normalised ("resonance"), 1.0f);
}

// Relearning a mapped controller takes it from its old parameter. Learning a new controller for
// the same parameter releases the old one, after which moving 74 changes nothing.
TEST_F (MidiLearnManagerTest, LearningMovesControllersBetweenParameters)
{
    learn (74, "resonance");
    learn (74, "cutoff");
    EXPECT_EQ (manager.getMappingsAsText(), "74=cutoff;");
    EXPECT_EQ (manager.getMappedController (indexOf ("resonance")), -1);

    learn (75, "cutoff");
    EXPECT_EQ (manager.getMappingsAsText(), "75=cutoff;");

    // the freed controller no longer drives anything
    const float before = normalised ("cutoff");
    manager.handleIncomingMidi (controllerBlock ({ { 1, 74, 127 } }));
    tick();
    EXPECT_FLOAT_EQ (normalised ("cutoff"), before);
}

// Values are coalesced between ticks: across two blocks carrying 10, 20 and 99, only 99/127
// reaches the listener, and only once.
TEST_F (MidiLearnManagerTest, OnlyTheLastValueOfATickIsApplied)
{
    learn (40, "drive", 0);
    GestureRecorder recorder;
    manager.getParameter (indexOf ("drive"))->addListener (&recorder);

    manager.handleIncomingMidi (controllerBlock ({ { 1, 40, 10 }, { 1, 40, 20 } }));
    manager.handleIncomingMidi (controllerBlock ({ { 1, 40, 99 } }));
    tick();

    ASSERT_EQ (recorder.values.size(), 1u);
    EXPECT_FLOAT_EQ (recorder.values[0], 99.0f / 127.0f);
    manager.getParameter (indexOf ("drive"))->removeListener (&recorder);
}

// A host restoring the state on its own thread holds a restore scope; the timer on the message thread
// sends the host nothing meanwhile (no value, no gesture begun or ended) and catches up afterwards.
TEST_F (MidiLearnManagerTest, TimerWaitsOutAStateRestore)
{
    learn (40, "drive", 0);
    tick (1000); // close the learn's own gesture
    GestureRecorder recorder;
    manager.getParameter (indexOf ("drive"))->addListener (&recorder);

    manager.handleIncomingMidi (controllerBlock ({ { 1, 40, 10 } }));
    tick();
    ASSERT_EQ (recorder.values.size(), 1u);
    ASSERT_EQ (recorder.begins, 1);

    // held tells the test the host thread is inside the scope, and done keeps it there until the
    // checks finish, so the main thread controls how long the restore lasts.
    std::promise<void> held, done;
    std::thread host (
        [&]
        {
            const MidiLearnManager::RestoreScope restoring (manager);
            held.set_value();
            done.get_future().wait();
        });
    held.get_future().wait();

    // a new value and a gesture long past its timeout, both held back while the restore runs
    manager.handleIncomingMidi (controllerBlock ({ { 1, 40, 99 } }));
    tick (1000);
    tick();
    // The counts are unchanged from before the scope: tick(1000) would have ended the gesture and
    // tick() sent 99.
    EXPECT_EQ (recorder.values.size(), 1u);
    EXPECT_EQ (recorder.begins, 1);
    EXPECT_EQ (recorder.ends, 0);

    done.set_value();
    host.join();
    // Once the scope is gone, the first tick sends the held 99/127 with no new begin, because the
    // gesture opened before the restore still counts as open. A long tick then ends it.
    tick();
    ASSERT_EQ (recorder.values.size(), 2u);
    EXPECT_FLOAT_EQ (recorder.values[1], 99.0f / 127.0f);
    EXPECT_EQ (recorder.begins, 1);
    tick (1000);
    EXPECT_EQ (recorder.ends, 1);
    manager.getParameter (indexOf ("drive"))->removeListener (&recorder);
}

TEST_F (MidiLearnManagerTest, CancelDropsACapture)
{
    const int cutoff = indexOf ("cutoff");

    // captured, then cancelled before the tick
    manager.startLearning (cutoff);
    manager.handleIncomingMidi (controllerBlock ({ { 1, 12, 50 } }));
    manager.cancelLearning();
    tick();
    // Cancelling between capture and tick discards the capture: the tick maps nothing and leaves
    // no target.
    EXPECT_EQ (manager.getMappingsAsText(), "");
    EXPECT_EQ (manager.getLearnTarget(), -1);

    // a capture stored after the cancel finds no target
    manager.cancelLearning();
    manager.handleIncomingMidi (controllerBlock ({ { 1, 12, 50 } }));
    tick();
    EXPECT_EQ (manager.getMappingsAsText(), "");

    // re-arming clears any stale capture first
    manager.startLearning (cutoff);
    manager.startLearning (indexOf ("drive"));
    // Arming drive right after cutoff switches the target with no capture in between; only
    // controller 13, captured afterwards, is mapped.
    EXPECT_EQ (manager.getLearnTargetId(), "drive");
    manager.handleIncomingMidi (controllerBlock ({ { 1, 13, 50 } }));
    tick();
    EXPECT_EQ (manager.getMappingsAsText(), "13=drive;");
}

// startLearning accepts only indices 0..getNumParameters()-1 and otherwise arms nothing.
TEST_F (MidiLearnManagerTest, InvalidLearnTargetsAreIgnored)
{
    manager.startLearning (-1);
    EXPECT_EQ (manager.getLearnTarget(), -1);
    manager.startLearning (manager.getNumParameters());
    EXPECT_EQ (manager.getLearnTarget(), -1);
    EXPECT_EQ (manager.getLearnTargetId(), "");
}

// The learn target is kept apart from the map: replacing or clearing mappings leaves it armed, and
// the next capture still completes it.
TEST_F (MidiLearnManagerTest, RestoringOrClearingLeavesALearnArmed)
{
    const int cutoff = indexOf ("cutoff");
    manager.startLearning (cutoff);

    manager.restoreMappingsFromText ("1=gain;");
    EXPECT_EQ (manager.getLearnTarget(), cutoff);
    manager.clearAllMappings();
    EXPECT_EQ (manager.getLearnTarget(), cutoff);

    manager.handleIncomingMidi (controllerBlock ({ { 1, 3, 0 } }));
    tick();
    EXPECT_EQ (manager.getMappingsAsText(), "3=cutoff;");
}

// Thirty values, one per tick, keep extending one gesture. Ticks then run on with no new value
// until the gesture times out.
TEST_F (MidiLearnManagerTest, ContinuousMovementFormsOneGesture)
{
    learn (50, "width", 0);
    tick (1000); // close the learn's own gesture

    GestureRecorder recorder;
    auto* width = manager.getParameter (indexOf ("width"));
    width->addListener (&recorder);

    juce::uint32 lastValueAt = 0;

    for (int v = 0; v < 30; ++v)
    {
        manager.handleIncomingMidi (controllerBlock ({ { 1, 50, v } }));
        tick();
        lastValueAt = fakeNow;
    }

    EXPECT_EQ (recorder.begins, 1);
    EXPECT_EQ (recorder.ends, 0);
    EXPECT_EQ (recorder.values.size(), 30u);

    // 16 ticks of 16 ms give 256, the first multiple of the period above 250; 15 ticks give only
    // 240.
    juce::uint32 closedAt = 0;

    for (int i = 0; i < 40 && recorder.ends == 0; ++i)
    {
        tick();
        if (recorder.ends > 0)
            closedAt = fakeNow;
    }

    EXPECT_EQ (recorder.begins, 1);
    EXPECT_EQ (recorder.ends, 1);
    // the first 16 ms tick more than 250 ms after the last value
    EXPECT_EQ (closedAt - lastValueAt, 256u);
    width->removeListener (&recorder);
}

// The close rule is strictly more than 250 ms, so 250 stays open and 251 closes. Across the wrap,
// 0xFFFFFF00 to 0x10 is 272 ms and closes, while 0xFFFFFFA0 to 0x10 is 112 ms and stays open.
TEST_F (MidiLearnManagerTest, GestureClosesOnlyAfterMoreThan250Ms)
{
    struct Case
    {
        juce::uint32 lastValueAt;
        juce::uint32 tickAt;
        bool closed;
    };

    // the difference is taken modulo 2^32, so a wrapping counter behaves
    const Case cases[] = {
        { 5000, 5000, false },
        { 5000, 5249, false },
        { 5000, 5250, false },
        { 5000, 5251, true },
        { 5000, 9000, true },
        { 0xFFFFFF00u, 0x00000010u, true },
        { 0xFFFFFFA0u, 0x00000010u, false },
    };

    learn (51, "tight", 0);
    auto* tight = manager.getParameter (indexOf ("tight"));

    for (const auto& c : cases)
    {
        tick (1u << 20); // any earlier gesture is long closed
        GestureRecorder recorder;
        tight->addListener (&recorder);

        fakeNow = c.lastValueAt;
        manager.handleIncomingMidi (controllerBlock ({ { 1, 51, 5 } }));
        // The first call, at lastValueAt, applies the value and begins the gesture; the second, at
        // tickAt, decides whether it ends. Direct timerCallback calls skip tick's own clock
        // advance.
        manager.timerCallback();
        fakeNow = c.tickAt;
        manager.timerCallback();

        EXPECT_EQ (recorder.begins, 1);
        EXPECT_EQ (recorder.ends, c.closed ? 1 : 0) << c.lastValueAt << " -> " << c.tickAt;
        tight->removeListener (&recorder);
    }
}

// A value equal to the current one is still sent: the learn left drift at 1.0, and 127 again
// yields one notification.
TEST_F (MidiLearnManagerTest, SameValueIsStillSentToTheHost)
{
    learn (52, "drift", 127);
    GestureRecorder recorder;
    manager.getParameter (indexOf ("drift"))->addListener (&recorder);

    manager.handleIncomingMidi (controllerBlock ({ { 1, 52, 127 } }));
    tick();

    ASSERT_EQ (recorder.values.size(), 1u);
    EXPECT_FLOAT_EQ (recorder.values[0], 1.0f);
    manager.getParameter (indexOf ("drift"))->removeListener (&recorder);
}

// Destroying the manager ends the gesture it opened on cutoff and drops the pending 90. The
// listener therefore sees one value, one begin and one end, and listening on gain as well means
// any gesture sent there would also be counted.
TEST (MidiLearnManagerLifetime, DestructionEndsOpenGestures)
{
    juce::ScopedJuceInitialiser_GUI juce;
    LayoutProcessor processor;
    GestureRecorder recorder;
    auto manager = std::make_unique<MidiLearnManager> (processor.state);
    auto* cutoff = manager->getParameter (manager->getParameterIndex ("cutoff"));
    auto* gain = manager->getParameter (manager->getParameterIndex ("gain"));
    cutoff->addListener (&recorder);
    gain->addListener (&recorder);

    manager->assignMapping (9, manager->getParameterIndex ("cutoff"));
    manager->handleIncomingMidi (controllerBlock ({ { 1, 9, 40 } }));
    manager->timerCallback();
    ASSERT_EQ (recorder.begins, 1);

    // a pending value for the destroyed manager is not applied
    manager->handleIncomingMidi (controllerBlock ({ { 1, 9, 90 } }));
    manager.reset();

    EXPECT_EQ (recorder.ends, 1);
    EXPECT_EQ (recorder.values.size(), 1u);
    cutoff->removeListener (&recorder);
    gain->removeListener (&recorder);
}

TEST_F (MidiLearnManagerTest, PedalAndModeControllersNeverApplyEvenWhenAssigned)
{
    // assignMapping accepts any controller number; the audio thread still ignores these
    const int controllers[] = { 64, 65, 66, 67, 120, 123, 127 };
    // For each refused number, assigning it and sending 127 leaves mix where it started, so the
    // refusal applies to incoming messages and not only to learning.
    const int mix = indexOf ("mix");
    const float before = normalised ("mix");

    for (int cc : controllers)
    {
        manager.assignMapping (cc, mix);
        manager.handleIncomingMidi (controllerBlock ({ { 1, cc, 127 } }));
        tick();
        EXPECT_FLOAT_EQ (normalised ("mix"), before) << cc;
    }
}
