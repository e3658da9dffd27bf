#pragma once

#include "engine/SuperSawCore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Every build of the per-saw loop, for tests that run once per path; a path the CPU lacks is
// reported as skipped.
namespace SimdPaths
{
inline const std::vector<SuperSawCore::SimdPath>& all()
{
    static const std::vector<SuperSawCore::SimdPath> paths { SuperSawCore::SimdPath::generic,
        SuperSawCore::SimdPath::sse42, SuperSawCore::SimdPath::avx2, SuperSawCore::SimdPath::avx512 };
    return paths;
}

inline bool available (SuperSawCore::SimdPath path)
{
    return static_cast<int> (path) <= static_cast<int> (SuperSawCore::bestSimdPath());
}

// The paths this CPU runs, generic first.
inline std::vector<SuperSawCore::SimdPath> availableHere()
{
    std::vector<SuperSawCore::SimdPath> paths;
    for (auto path : all())
        if (available (path))
            paths.push_back (path);
    return paths;
}

inline std::string name (SuperSawCore::SimdPath path)
{
    switch (path)
    {
        case SuperSawCore::SimdPath::generic:
            return "generic";
        case SuperSawCore::SimdPath::sse42:
            return "sse42";
        case SuperSawCore::SimdPath::avx2:
            return "avx2";
        case SuperSawCore::SimdPath::avx512:
            return "avx512";
    }
    return "unknown";
}

// Cores constructed while it lives use at most the path; the product's ceiling comes back after.
struct Ceiling
{
    explicit Ceiling (SuperSawCore::SimdPath path) { SuperSawCore::limitSimdPathForTesting (path); }
    ~Ceiling() { SuperSawCore::limitSimdPathForTesting (SuperSawCore::SimdPath::avx512); }
    Ceiling (const Ceiling&) = delete;
    Ceiling& operator= (const Ceiling&) = delete;
};
} // namespace SimdPaths

#define KELVO_SKIP_UNLESS_AVAILABLE(path)                                                                              \
    if (!SimdPaths::available (path))                                                                                  \
    GTEST_SKIP() << "this CPU lacks the " << SimdPaths::name (path) << " instruction set"
