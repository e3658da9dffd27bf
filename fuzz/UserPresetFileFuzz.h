#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

// A user preset file's content (files are shared between users and edited by
// hand): loading it never breaks the parameters or the state the host saves
// next, never touches the MIDI-learn mappings, and a file that is not a
// "PARAMS" document changes nothing at all.
class UserPresetFileFuzz
{
public:
    static juce::String run (const uint8_t* data, size_t size);
};
