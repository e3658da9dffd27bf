/*
 * Runs the processor from two threads at once. A worker thread renders 3000 blocks of random
 * length, channel count and MIDI. Meanwhile the test thread keeps changing parameters, state,
 * presets and MIDI-learn mappings until the worker sets its done flag. The worker counts every
 * block with a non-finite sample or a sample above full scale, and returns its results through
 * atomics. After the join, the test checks that every learned controller appears in the map text,
 * and that a save, restore and second save move no value by more than a rounding step.
 */
#include "presets/FactoryPreset.h"
#include "processor/SuperSawZQ7Processor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

// One thread plays blocks as a host's audio thread does while the test's own
// thread, standing in for the message thread, changes everything it may change.
TEST (ProcessorStress, BlocksStayFiniteWhileEverythingElseMoves)
{
    juce::ScopedJuceInitialiser_GUI juce;
    SuperSawZQ7Processor processor;
    // Prepared for 256-sample blocks; every block below is 1 to 256 samples long.
    processor.prepareToPlay (48000.0, 256);

    auto& learn = processor.midiLearnManager;
    const auto& parameters = processor.getParameters();
    const int presetCount = (int)getFactoryPresets().size();

    constexpr int numBlocks = 3000;
    // These three atomics are the only values both threads write or read during the run.
    std::atomic<bool> audioDone { false };
    std::atomic<int> badBlocks { 0 };
    std::atomic<float> worstSample { 0.0f };

    std::thread audio (
        [&]
        {
            // Fixed seeds make the MIDI and parameter sequences repeat from run to run, though the
            // timing between the threads does not.
            juce::Random random (1234);
            juce::AudioBuffer<float> buffer (2, 256);

            for (int b = 0; b < numBlocks; ++b)
            {
                juce::MidiBuffer midi;
                // Notes 36 to 83 on a random channel from 1 to 16, at a random position from 0 to
                // 255.
                const int note = 36 + random.nextInt (48);
                midi.addEvent (
                    juce::MidiMessage::noteOn (1 + random.nextInt (16), note, (juce::uint8)100), random.nextInt (256));
                if (random.nextInt (3) == 0)
                    midi.addEvent (juce::MidiMessage::noteOff (1, 36 + random.nextInt (48)), random.nextInt (256));
                midi.addEvent (juce::MidiMessage::controllerEvent (1, random.nextInt (128), random.nextInt (128)),
                    random.nextInt (256));
                if (random.nextInt (8) == 0)
                    midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), random.nextInt (256));
                if (random.nextInt (50) == 0)
                    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

                const int length = 1 + random.nextInt (256);
                // One block in four is mono. The flags drop the old content, skip clearing, and
                // avoid reallocating, since the sizes never exceed the first allocation.
                buffer.setSize (random.nextInt (4) == 0 ? 1 : 2, length, false, false, true);
                processor.processBlock (buffer, midi);

                bool good = true;
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                {
                    for (int i = 0; i < length; ++i)
                    {
                        const float x = buffer.getSample (ch, i);
                        good = good && std::isfinite (x) && std::abs (x) <= 1.0f;
                        // Only this thread writes worstSample, so a load followed by a store keeps
                        // the largest finite magnitude seen.
                        if (std::isfinite (x) && std::abs (x) > worstSample.load())
                            worstSample.store (std::abs (x));
                    }
                }

                if (!good)
                    badBlocks.fetch_add (1);
            }

            // Ends the test thread's loop, so it stops changing things once the last block is
            // done.
            audioDone.store (true);
        });

    juce::Random random (99);
    int rounds = 0;

    while (!audioDone.load())
    {
        ++rounds;
        for (int i = 0; i < 8; ++i)
            parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());

        // Nine outcomes, with 8 falling to the default, so about one round in nine changes only
        // parameters.
        switch (random.nextInt (9))
        {
            case 0:
            {
                juce::MemoryBlock state;
                processor.getStateInformation (state);
                // A full save and restore while blocks are being rendered.
                processor.setStateInformation (state.getData(), (int)state.getSize());
                break;
            }
            case 1:
                learn.startLearning (random.nextInt (learn.getNumParameters()));
                break;
            case 2:
                learn.cancelLearning();
                break;
            case 3:
                learn.clearAllMappings();
                break;
            case 4:
            {
                // only controllers a learn can capture: a pedal controller is never restored from
                // the map text, so a mapping on one would not survive the round trip checked below
                int controller = 0;
                // Draws controllers 0 to 119 until isLearnableController accepts one.
                do
                    controller = random.nextInt (120);
                while (!MidiLearnManager::isLearnableController (controller));
                learn.assignMapping (controller, random.nextInt (learn.getNumParameters()));
                break;
            }
            case 5:
                processor.presetStore.loadFactoryPreset (random.nextInt (presetCount));
                break;
            case 6:
                // Replaces every mapping at once with four fixed pairs.
                learn.restoreMappingsFromText ("1=cutoff;7=gain;74=resonance;11=gateOn;");
                break;
            case 7:
                learn.clearMapping (random.nextInt (learn.getNumParameters()));
                break;
            default:
                break;
        }

        // Called here as on the message thread, where it completes a learn whose controller the
        // worker's blocks captured.
        learn.timerCallback();
    }

    // Joined before any further reads, so the final checks see every change the worker made.
    audio.join();

    EXPECT_EQ (badBlocks.load(), 0) << "largest finite sample " << worstSample.load();
    EXPECT_GT (rounds, 0);

    // the tables came out of the storm paired both ways
    for (int i = 0; i < learn.getNumParameters(); ++i)
    {
        // A negative result means the parameter has no controller.
        const int cc = learn.getMappedController (i);
        if (cc >= 0)
        {
            // Each mapped parameter must appear in the map text as controller=ID followed by a
            // semicolon.
            EXPECT_TRUE (
                learn.getMappingsAsText().contains (juce::String (cc) + "=" + learn.getParameter (i)->paramID + ";"));
        }
    }

    // and the state still round-trips; a plain value may move by a rounding step
    // through its normalised form, nothing more
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    SuperSawZQ7Processor fresh;
    fresh.setStateInformation (state.getData(), (int)state.getSize());
    juce::MemoryBlock again;
    fresh.getStateInformation (again);

    // getXmlFromBinary unwraps the header and parses the text, so the two saves are compared as
    // XML, not as bytes.
    const auto saved = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize());
    const auto restored = juce::AudioProcessor::getXmlFromBinary (again.getData(), (int)again.getSize());
    ASSERT_NE (saved, nullptr);
    ASSERT_NE (restored, nullptr);
    // Root attributes must match in count, order, name and value.
    ASSERT_EQ (restored->getNumAttributes(), saved->getNumAttributes());
    for (int a = 0; a < saved->getNumAttributes(); ++a)
    {
        EXPECT_EQ (restored->getAttributeName (a), saved->getAttributeName (a));
        EXPECT_EQ (restored->getAttributeValue (a), saved->getAttributeValue (a));
    }

    ASSERT_EQ (restored->getNumChildElements(), saved->getNumChildElements());
    for (int c = 0; c < saved->getNumChildElements(); ++c)
    {
        const auto* a = saved->getChildElement (c);
        const auto* b = restored->getChildElement (c);
        EXPECT_EQ (b->getStringAttribute ("id"), a->getStringAttribute ("id"));
        const double x = a->getDoubleAttribute ("value");
        // The tolerance is relative. For a saved value of 12000 it allows 1e-5 × 12001, about
        // 0.12.
        EXPECT_NEAR (b->getDoubleAttribute ("value"), x, 1.0e-5 * (1.0 + std::abs (x))) << a->getStringAttribute ("id");
    }
}
