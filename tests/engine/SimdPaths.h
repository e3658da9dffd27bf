#pragma once

#include "engine/SuperSawCore.h"

#include <gtest/gtest.h>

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

inline bool available (SimdPath path)
{
    return static_cast<int> (path) <= static_cast<int> (SimdDispatch::bestPath());
}

// The paths this CPU runs, generic first.
inline std::vector<SimdPath> availableHere()
{
    std::vector<SimdPath> paths;
    for (auto path : all())
        if (available (path))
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
    if (!SimdPaths::available (path))                                                                                  \
    GTEST_SKIP() << "this CPU lacks the " << SimdPaths::name (path) << " instruction set"
