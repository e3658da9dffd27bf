/*
 * Plays a 40-block MIDI phrase through the processor's processBlock on every factory preset and
 * expects no heap allocation. Each block's count comes from an AllocationCounter::Scope around
 * that single call. Block lengths cycle through six sizes, including 0, 1 and 333. A second test
 * plays the same phrase into a one-channel buffer on the processor as constructed.
 */
#include "presets/FactoryPreset.h"
#include "processor/SuperSawZQ7Processor.h"
#include "tests/realtime/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
int allocationsInProcessBlock (
    SuperSawZQ7Processor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    AllocationCounter::Scope scope;
    processor.processBlock (buffer, midi);
    return scope.count();
}

// A phrase that exercises note starts, stealing, pitch wheel, learned and pedal
// controllers, releases and odd block lengths.
std::vector<juce::MidiBuffer> phrase()
{
    // Forty buffers are made, most of them left empty, so later blocks carry only tails and
    // releases.
    std::vector<juce::MidiBuffer> blocks (40);

    for (int n = 0; n < 20; ++n)
        blocks[0].addEvent (juce::MidiMessage::noteOn (1, 36 + 2 * n, (juce::uint8) (60 + n)), n * 7);

    blocks[3].addEvent (juce::MidiMessage::pitchWheel (1, 16383), 12);
    blocks[4].addEvent (juce::MidiMessage::controllerEvent (1, 74, 100), 0);
    blocks[5].addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 3);
    for (int n = 0; n < 10; ++n)
        blocks[8].addEvent (juce::MidiMessage::noteOff (1, 36 + 2 * n), n * 11);
    blocks[10].addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 0);
    blocks[12].addEvent (juce::MidiMessage::pitchWheel (1, 0), 1);
    blocks[15].addEvent (juce::MidiMessage::noteOn (2, 72, (juce::uint8)127), 100);
    blocks[20].addEvent (juce::MidiMessage::allNotesOff (1), 0);
    blocks[25].addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8)90), 0);
    blocks[30].addEvent (juce::MidiMessage::allSoundOff (1), 17);
    return blocks;
}
} // namespace

TEST (ProcessorAllocation, ProcessBlockAllocatesNothingOnAnyFactoryPreset)
{
    juce::ScopedJuceInitialiser_GUI juce;
    SuperSawZQ7Processor processor;
    // Learning controller 74 for cutoff makes block 4's controller event take the learned path.
    processor.midiLearnManager.assignMapping (74, processor.midiLearnManager.getParameterIndex ("cutoff"));
    processor.prepareToPlay (48000.0, 512);

    const auto blocks = phrase();
    const int sizes[] = { 256, 512, 1, 0, 333, 64 };
    juce::AudioBuffer<float> buffer (2, 512);
    const int presetCount = (int)getFactoryPresets().size();
    ASSERT_GT (presetCount, 0);

    for (int preset = 0; preset < presetCount; ++preset)
    {
        processor.presetStore.loadFactoryPreset (preset);
        int allocations = 0;

        for (size_t b = 0; b < blocks.size(); ++b)
        {
            auto midi = blocks[b];
            // The sizes cycle as b % 6: blocks 0 to 5 get 256, 512, 1, 0, 333 and 64, block 6 gets
            // 256 again, and none exceeds the prepared 512.
            buffer.setSize (2, sizes[b % std::size (sizes)], false, false, true);
            allocations += allocationsInProcessBlock (processor, buffer, midi);
        }

        EXPECT_EQ (allocations, 0) << getFactoryPresets()[(size_t)preset].name;
    }
}

TEST (ProcessorAllocation, MonoBlocksAllocateNothing)
{
    juce::ScopedJuceInitialiser_GUI juce;
    SuperSawZQ7Processor processor;
    processor.prepareToPlay (44100.0, 256);

    // No controller is learned here, and no preset is loaded, so the phrase runs on the
    // constructed state with a mono buffer.
    juce::AudioBuffer<float> buffer (1, 256);
    int allocations = 0;

    // Taking each element by value gives processBlock a non-const MidiBuffer to work on.
    for (auto midi : phrase())
        allocations += allocationsInProcessBlock (processor, buffer, midi);

    EXPECT_EQ (allocations, 0);
}
