#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

// A host session decoded from bytes: preparations at sample rates from 1 Hz
// to 384 kHz, blocks from 0 samples to twice the prepared maximum, mono or
// stereo, arbitrary MIDI (notes, controllers, sustain, all-notes-off, pitch
// wheel, raw bytes), host parameter changes including out-of-range and
// non-finite values, and a transport with odd tempos and positions. Every
// output sample is finite and within +-1, and the voice count stays in range.
class BlockSequenceFuzz
{
public:
    static juce::String run (const uint8_t* data, size_t size);
};
