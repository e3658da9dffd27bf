#pragma once

#include "presets/FactoryPreset.h"
#include "processor/SuperSawZQ7Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// A factory preset played through a fresh processor, the same every time: the voices' noise and start phases
// come from the framework's system generator, seeded here before the processor draws from it (its voices at
// construction, their oscillators in prepareToPlay). An A minor chord is held, then released, at 48 kHz in
// 512-sample blocks. Parameters may be moved between blocks, as a host's automation moves them.
//
// The sound reads its parameters' raw values; they are set to the preset's own values exactly, because the
// framework maps a skewed range's values through the C runtime's pow, exp and log, which round differently
// from one platform to the next.
namespace FactoryPresetRender
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// The parameter id's raw value becomes value before the block of that index is processed.
struct ParameterMove
{
    int block;
    const char* id;
    float value;
};

inline juce::AudioBuffer<float> render (
    int presetIndex, double heldSeconds, double tailSeconds, const std::vector<ParameterMove>& moves = {})
{
    juce::Random::getSystemRandom() = juce::Random (20240611);
    SuperSawZQ7Processor processor;
    processor.presetStore.loadFactoryPreset (presetIndex);
    for (const auto& [id, value] : getFactoryPresets()[static_cast<size_t> (presetIndex)].values)
        processor.valueTreeState.getRawParameterValue (id)->store (value);
    processor.prepareToPlay (sampleRate, blockSize);

    const int heldBlocks = static_cast<int> (heldSeconds * sampleRate) / blockSize;
    const int totalBlocks = heldBlocks + static_cast<int> (tailSeconds * sampleRate) / blockSize;
    juce::AudioBuffer<float> out (2, totalBlocks * blockSize);
    juce::AudioBuffer<float> block (2, blockSize);

    for (int b = 0; b < totalBlocks; ++b)
    {
        juce::MidiBuffer midi;
        for (const int note : { 57, 60, 64, 69 })
        {
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)), 0);
            else if (b == heldBlocks)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        }
        for (const auto& move : moves)
            if (move.block == b)
                processor.valueTreeState.getRawParameterValue (move.id)->store (move.value);
        block.clear();
        processor.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
    }

    processor.releaseResources();
    return out;
}
} // namespace FactoryPresetRender
