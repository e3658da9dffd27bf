#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

// Typed parameter text from outside (a host's text entry, an automation
// editor): the five text-to-value functions never yield a NaN or an infinity,
// every float parameter turns the text into a value inside its range, and a
// value's own display text reads back to that value within the text's
// resolution. Any bit pattern is also shown as text without fault.
class ParameterTextFuzz
{
public:
    static juce::String run (const uint8_t* data, size_t size);
};
