#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

// The fuzz targets by name. A target returns an empty string when every
// invariant held for the input, otherwise what broke. The libFuzzer drivers
// and the corpus replay tests both go through this table.
struct FuzzTarget
{
    using Function = juce::String (*) (const uint8_t* data, size_t size);

    const char* name;
    Function run;
};

const FuzzTarget* getFuzzTargets (size_t& count);
const FuzzTarget* findFuzzTarget (const char* name);
