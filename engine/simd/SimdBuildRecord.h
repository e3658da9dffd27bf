#pragma once

#include "engine/simd/SimdDispatch.h"

#include <optional>

// The build of an object's vector loop that ran last, written by that build as it starts. Tests read it to
// see that the code of the path an object was given is what ran, not only the path it stored. One byte
// stored per call, in the object's own memory.
class SimdBuildRecord
{
public:
    void ran (SimdPath build) noexcept { last = static_cast<signed char> (build); }

    // Empty until some build has run.
    std::optional<SimdPath> lastRan() const noexcept
    {
        if (last < 0)
            return std::nullopt;
        return static_cast<SimdPath> (last);
    }

private:
    signed char last = -1;
};
