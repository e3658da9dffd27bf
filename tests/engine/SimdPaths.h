#pragma once

#include "engine/SuperSawCore.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// Every build of the per-saw loop, for tests that run once per path; a path the CPU lacks is
// reported as skipped.
namespace SimdPaths
{
inline const std::vector<SimdPath>& all()
{
    static const std::vector<SimdPath> paths { SimdPath::generic,
        SimdPath::sse42, SimdPath::avx2, SimdPath::avx512 };
    return paths;
}

// The paths this CPU runs, generic first.
inline std::vector<SimdPath> availableHere()
{
    std::vector<SimdPath> paths;
    for (auto path : all())
        if (SimdDispatch::runsHere (path))
            paths.push_back (path);
    return paths;
}

inline std::string name (SimdPath path)
{
    switch (path)
    {
        case SimdPath::generic:
            return "generic";
        case SimdPath::sse42:
            return "sse42";
        case SimdPath::avx2:
            return "avx2";
        case SimdPath::avx512:
            return "avx512";
    }
    return "unknown";
}

// The build of each object's loop that a path runs, where the object has none of the path's own: the saw
// core steps single samples on the AVX-512 path with its AVX2 build, the voice's passes have a four-lane
// and (from AVX2 up) an eight-lane build, the reverb and the chorus have no SSE4.2 build.
inline SimdPath sawSampleBuild (SimdPath path)
{
    return path == SimdPath::avx512 ? SimdPath::avx2 : path;
}

inline SimdPath voicePassBuild (SimdPath path)
{
    return static_cast<int> (path) >= static_cast<int> (SimdPath::avx2) ? SimdPath::avx2 : SimdPath::generic;
}

inline SimdPath effectBuild (SimdPath path)
{
    return path == SimdPath::sse42 ? SimdPath::generic : path;
}

// Whether the build an object recorded as the last to run is the one expected.
inline ::testing::AssertionResult ran (const std::optional<SimdPath>& last, SimdPath expected)
{
    if (last == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (last ? "the " + name (*last) + " build" : std::string ("no build"))
                                         << " ran instead of the " << name (expected) << " build";
}

// Cores constructed while it lives use at most the path; the product's ceiling comes back after.
struct Ceiling
{
    explicit Ceiling (SimdPath path) { SimdDispatch::limitForTesting (path); }
    ~Ceiling() { SimdDispatch::limitForTesting (SimdPath::avx512); }
    Ceiling (const Ceiling&) = delete;
    Ceiling& operator= (const Ceiling&) = delete;
};
} // namespace SimdPaths

#define KELVO_SKIP_UNLESS_AVAILABLE(path)                                                                              \
    if (!SimdDispatch::runsHere (path))                                                                                  \
    GTEST_SKIP() << "this CPU lacks the " << SimdPaths::name (path) << " instruction set"
