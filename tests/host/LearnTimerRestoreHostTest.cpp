// Sixteen instances in one host, every one with learned controllers on the move, while the host thread
// saves and restores instance 0 over and over. The learn timers apply the moves on the plug-in's message
// thread, and they must still land. The TSan build runs this test: nothing the threads share may meet
// unordered there, apart from the framework client's own fields named in cmake/tsan-framework.supp.

#include "tests/host/BuiltBundle.h"
#include "tools/hostkit/HostedPlugin.h"
#include "tools/hostkit/MessageLoop.h"
#include "tools/render/PluginStateChunk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
constexpr int numInstances = 16;
constexpr int blockSize = 256;
constexpr juce::uint32 restoreMilliseconds = 2000;
constexpr int learnedControllers[] = { 1, 74, 7 };

juce::MidiBuffer controllerMoves (int value)
{
    juce::MidiBuffer midi;

    for (const int controller : learnedControllers)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, value), 0);

    return midi;
}
} // namespace

TEST (LearnTimerRestoreHost, LearnedMovesOfSixteenInstancesLandBesideRestoresOfOne)
{
    std::vector<std::unique_ptr<HostedPlugin>> plugins;
    juce::MemoryBlock mappedChunk;

    for (int i = 0; i < numInstances; ++i)
    {
        juce::String error;
        auto plugin = HostedPlugin::load (builtBundle(), error);
        ASSERT_NE (plugin, nullptr) << error;
        ASSERT_TRUE (plugin->prepare (48000.0, blockSize));

        const auto chunk = plugin->getState();
        auto xml = PluginStateChunk::pluginXmlOf (chunk);
        ASSERT_NE (xml, nullptr);
        xml->setAttribute ("midiLearnMap", "1=cutoff;74=resonance;7=gain;");
        mappedChunk = PluginStateChunk::withPluginXml (chunk, *xml);
        plugin->setState (mappedChunk);
        plugins.push_back (std::move (plugin));
    }

    // The audio thread keeps every learned controller of every instance moving, so that each timer has
    // values to apply on every tick.
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);

            for (int b = 0; !stop.load(); ++b)
            {
                for (auto& plugin : plugins)
                {
                    auto midi = controllerMoves ((b * 5) % 128);
                    buffer.clear();
                    plugin->processBlock (buffer, midi);
                }

                blocks.fetch_add (1);
            }
        });

    auto& restored = *plugins.front();
    int rounds = 0;

    for (const auto end = juce::Time::getMillisecondCounter() + restoreMilliseconds;
         juce::Time::getMillisecondCounter() < end; ++rounds)
    {
        restored.setState ((rounds % 2) == 0 ? restored.getState() : mappedChunk);
        // where the plug-in's timers run on the host's own thread (Windows), they get their turn here
        MessageLoop::runFor (0);
    }

    stop.store (true);
    audio.join();
    EXPECT_GT (rounds, 0);
    EXPECT_GT (blocks.load(), 0);

    // After it all, every instance's learned controller still moves its parameter: the restores left no
    // timer stuck. The value is sent until it arrives, as a held hardware knob sends it on every move.
    for (const int value : { 0, 127 })
    {
        const float expected = (float)value / 127.0f;
        const auto midi = controllerMoves (value);

        for (auto& plugin : plugins)
        {
            auto* cutoff = plugin->findParameter ("cutoff");
            ASSERT_NE (cutoff, nullptr);

            for (int i = 0; i < 1000 && std::abs (cutoff->getValue() - expected) > 1.0e-4f; ++i)
            {
                if (i % 10 == 0)
                    plugin->render (midi, blockSize, blockSize);
                MessageLoop::runFor (10);
            }

            EXPECT_NEAR (cutoff->getValue(), expected, 1.0e-4f) << "instance " << (&plugin - plugins.data());
        }
    }

    // and instance 0 still saves what it was given
    const auto saved = PluginStateChunk::pluginXmlOf (restored.getState());
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("midiLearnMap"), "1=cutoff;7=gain;74=resonance;");

    // The learn gestures close 250 ms after the last move; the instances go only then, so that no timer is
    // still talking to a controller the host is taking down (the teardown is not what this test is about).
    MessageLoop::runFor (600);
}
