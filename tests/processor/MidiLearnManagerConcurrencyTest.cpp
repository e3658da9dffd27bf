// A learn finishing on the timer while a state restore rebuilds the map on another thread: on Linux
// the framework runs timers on a thread of its own, so the two can overlap in a real host.

#include "processor/MidiLearnManager.h"
#include "tests/support/LayoutProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Every mapping seen from both sides: each controller in the map text drives the parameter that
// names it back, and each parameter's controller appears in the text with that parameter.
juce::String unpairedMappings (const MidiLearnManager& manager)
{
    const auto text = manager.getMappingsAsText();
    juce::StringArray tokens;
    tokens.addTokens (text, ";", "");
    tokens.removeEmptyStrings();
    juce::String problems;

    for (const auto& token : tokens)
    {
        const int controller = token.upToFirstOccurrenceOf ("=", false, false).getIntValue();
        const auto id = token.fromFirstOccurrenceOf ("=", false, false);
        if (manager.getMappedController (manager.getParameterIndex (id)) != controller)
            problems << "controller " << controller << " drives " << id << ", which names another; ";
    }

    for (int i = 0; i < manager.getNumParameters(); ++i)
    {
        const int controller = manager.getMappedController (i);
        const auto token = juce::String (controller) + "=" + manager.getParameter (i)->paramID + ";";
        if (controller >= 0 && !(text.startsWith (token) || text.contains (";" + token)))
            problems << manager.getParameter (i)->paramID << " names controller " << controller
                     << ", which drives another; ";
    }

    return problems;
}

juce::MidiBuffer controller (int number, int value)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, number, value), 0);
    return midi;
}

// Busy work that the compiler keeps, to shift one thread against the other by a fixed amount.
void spin (int iterations)
{
    std::atomic<int> sink { 0 };
    for (int i = 0; i < iterations; ++i)
        sink.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

TEST (MidiLearnManagerConcurrency, LearnFinishingDuringARestoreLeavesTheTablesPaired)
{
    juce::ScopedJuceInitialiser_GUI juce;
    LayoutProcessor processor;
    MidiLearnManager manager (processor.state);

    // the restore and the learn fight over controller 1 and over "cutoff"
    const int cutoff = manager.getParameterIndex ("cutoff");
    const juce::String restoredMap = "1=resonance;7=cutoff;";
    ASSERT_GE (cutoff, 0);

    constexpr int rounds = 20000;
    std::atomic<int> started { -1 };
    std::atomic<int> finished { 0 };

    // The restoring side: every round it waits for the round to start, then rebuilds the map
    // (even rounds) or clears it (odd rounds), as a state restore does.
    std::thread restorer (
        [&]
        {
            for (int round = 0; round < rounds; ++round)
            {
                while (started.load() < round)
                    std::this_thread::yield();

                if (round % 2 == 0)
                    manager.restoreMappingsFromText (restoredMap);
                else
                    manager.clearAllMappings();

                finished.fetch_add (1);
            }
        });

    int unpairedRounds = 0;
    juce::String firstProblem;

    for (int round = 0; round < rounds; ++round)
    {
        // a learn armed and captured before the round; the timer finishes it during the restore
        manager.startLearning (cutoff);
        manager.handleIncomingMidi (controller (1, 100));

        started.store (round);
        // the learn lands at a different point of the restore each round
        spin ((round * 7) % 200);
        manager.timerCallback();

        while (finished.load() <= round)
            std::this_thread::yield();

        const auto problems = unpairedMappings (manager);
        if (problems.isNotEmpty())
        {
            if (unpairedRounds++ == 0)
                firstProblem = "round " + juce::String (round) + ": " + problems;

            // start the next round from a paired map
            manager.clearAllMappings();
        }
    }

    restorer.join();
    EXPECT_EQ (unpairedRounds, 0) << "first of them, " << firstProblem;
}
