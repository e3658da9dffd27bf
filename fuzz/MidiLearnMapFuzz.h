#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

// The MIDI-learn map text of a saved state: whatever the text, the manager
// ends up with exactly the mappings that an independent reading of the token
// rules gives, its own text of them is well formed, and reading that text
// back reproduces it.
class MidiLearnMapFuzz
{
public:
    static juce::String run (const uint8_t* data, size_t size);
};
