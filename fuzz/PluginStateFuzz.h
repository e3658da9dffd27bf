#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

// setStateInformation with arbitrary bytes (a damaged or foreign project):
// afterwards the processor's parameters are in range and it saves a
// well-formed state that restores to itself; a blob that the state format
// rejects leaves the saved state byte for byte as it was.
class PluginStateFuzz
{
public:
    static juce::String run (const uint8_t* data, size_t size);
};
