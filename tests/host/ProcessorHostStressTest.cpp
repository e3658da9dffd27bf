// A DAW's two threads at once: the audio thread plays blocks while the message
// thread automates parameters and saves and restores the project.

#include "tests/host/BuiltBundle.h"
#include "tools/hostkit/HostedPlugin.h"
#include "tools/render/PluginStateChunk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

TEST (ProcessorHostStress, AudioStaysFiniteWhileTheHostChangesEverything)
{
    juce::String error;
    auto plugin = HostedPlugin::load (builtBundle(), error);
    ASSERT_NE (plugin, nullptr) << error;
    // The plug-in is prepared for blocks of up to 256 samples, the largest block the audio thread
    // below ever asks for.
    ASSERT_TRUE (plugin->prepare (48000.0, 256));

    const auto& parameters = plugin->getParameters();
    const auto initialChunk = plugin->getState();
    auto mappedXml = PluginStateChunk::pluginXmlOf (initialChunk);
    ASSERT_NE (mappedXml, nullptr);
    // Four controllers are mapped to parameters. Restoring this chunk therefore also swaps the
    // learned-controller map while the audio thread is sending controller messages.
    mappedXml->setAttribute ("midiLearnMap", "1=cutoff;7=gain;74=resonance;11=gateOn;");
    const auto mappedChunk = PluginStateChunk::withPluginXml (initialChunk, *mappedXml);

    plugin->getPlayHead().setTempo (140.0);
    plugin->getPlayHead().setPlaying (true);

    constexpr int numBlocks = 2500;
    std::atomic<bool> audioDone { false };
    std::atomic<int> badBlocks { 0 };

    std::thread audio (
        [&]
        {
            // Both threads use fixed seeds, so each run gets the same event sequences. How the two
            // threads interleave still differs from run to run.
            juce::Random random (7);
            juce::AudioBuffer<float> buffer (2, 256);

            for (int b = 0; b < numBlocks; ++b)
            {
                juce::MidiBuffer midi;
                // Each block gets a note-on for a note from 36 to 83 at a random sample offset
                // from 0 to 255, plus a controller message. Some blocks also get a note-off, and
                // about one block in ten gets a pitch-wheel value.
                midi.addEvent (
                    juce::MidiMessage::noteOn (1, 36 + random.nextInt (48), (juce::uint8)100), random.nextInt (256));
                if (random.nextBool())
                    midi.addEvent (juce::MidiMessage::noteOff (1, 36 + random.nextInt (48)), random.nextInt (256));
                midi.addEvent (juce::MidiMessage::controllerEvent (1, random.nextInt (120), random.nextInt (128)),
                    random.nextInt (256));
                if (random.nextInt (10) == 0)
                    midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), random.nextInt (256));

                // Block lengths vary from 1 to 256 samples. With avoidReallocating set, the buffer
                // keeps the storage it was first given at 256 samples rather than reallocating on
                // this thread.
                buffer.setSize (2, 1 + random.nextInt (256), false, false, true);
                buffer.clear();
                plugin->processBlock (buffer, midi);

                // A block counts as bad if any sample is NaN, infinite or beyond full scale.
                bool good = true;
                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        good = good && std::isfinite (buffer.getSample (c, i))
                            && std::abs (buffer.getSample (c, i)) <= 1.0f;
                if (!good)
                    badBlocks.fetch_add (1);
            }

            audioDone.store (true);
        });

    juce::Random random (11);
    int rounds = 0;

    // The message thread keeps automating and restoring for as long as the audio thread runs, so
    // the number of rounds depends on machine speed.
    while (!audioDone.load())
    {
        ++rounds;
        for (int i = 0; i < 6; ++i)
            parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());

        switch (random.nextInt (4))
        {
            case 0:
                // Case 0 restores the instance's own current state. Cases 1 and 2 switch between
                // the chunk with the controller map and the original chunk.
                plugin->setState (plugin->getState());
                break;
            case 1:
                plugin->setState (mappedChunk);
                break;
            case 2:
                plugin->setState (initialChunk);
                break;
            default:
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
                break;
        }
    }

    audio.join();
    EXPECT_EQ (badBlocks.load(), 0);
    EXPECT_GT (rounds, 0);

    // the instance still answers with a state of its own kind
    const auto xml = PluginStateChunk::pluginXmlOf (plugin->getState());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMS"));
    // The check is "at least 41" rather than exactly 41, because a saved state can carry more
    // children than the parameters.
    EXPECT_GE (xml->getNumChildElements(), 41);
}
