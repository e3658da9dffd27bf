#include "engine/simd/SimdDispatch.h"
#include "engine/JP8000Oscillator.h"
#include "tests/engine/SimdPaths.h"
#include "tests/engine/VoiceTestRig.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
SimdPath lower (SimdPath a, SimdPath b)
{
    return static_cast<SimdPath> (std::min (static_cast<int> (a), static_cast<int> (b)));
}
} // namespace

TEST (SimdDispatch, LowerOfTakesTheLesserInstructionSetInEitherOrder)
{
    struct Case
    {
        SimdPath a, b, lower;
    };
    const Case cases[] = {
        { SimdPath::generic, SimdPath::generic, SimdPath::generic },
        { SimdPath::generic, SimdPath::avx512, SimdPath::generic },
        { SimdPath::sse42, SimdPath::avx2, SimdPath::sse42 },
        { SimdPath::avx2, SimdPath::sse42, SimdPath::sse42 },
        { SimdPath::avx512, SimdPath::avx2, SimdPath::avx2 },
        { SimdPath::avx512, SimdPath::generic, SimdPath::generic },
        { SimdPath::avx512, SimdPath::avx512, SimdPath::avx512 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SimdDispatch::lowerOf (c.a, c.b), c.lower)
            << SimdPaths::name (c.a) << " and " << SimdPaths::name (c.b);
}

// Under every ceiling, objects built now take the lower of the ceiling and the best path, so a
// ceiling above what the CPU runs never hands out a path it lacks; the product's ceiling comes back
// after each.
TEST (SimdDispatch, NewObjectsTakeTheLowerOfTheBestPathAndTheCeiling)
{
    const SimdPath best = SimdDispatch::bestPath();
    for (const SimdPath ceiling : SimdPaths::all())
    {
        {
            const SimdPaths::Ceiling limit (ceiling);
            EXPECT_EQ (SimdDispatch::pathForNewObjects(), lower (best, ceiling))
                << "under " << SimdPaths::name (ceiling);
            EXPECT_TRUE (SimdDispatch::runsHere (SimdDispatch::pathForNewObjects()));
            const JP8000Oscillator core;
            EXPECT_EQ (core.getSimdPath(), lower (best, ceiling)) << "saw core under " << SimdPaths::name (ceiling);
            VoiceRig rig;
            EXPECT_EQ (rig.voice().usesOctetLanes(),
                static_cast<int> (lower (best, ceiling)) >= static_cast<int> (SimdPath::avx2))
                << "voice under " << SimdPaths::name (ceiling);
        }
        EXPECT_EQ (SimdDispatch::pathForNewObjects(), best);
    }
}

TEST (SimdDispatch, RunsHereEveryPathUpToTheBestAndNoneBeyond)
{
    const SimdPath best = SimdDispatch::bestPath();
    for (const SimdPath path : SimdPaths::all())
        EXPECT_EQ (SimdDispatch::runsHere (path), static_cast<int> (path) <= static_cast<int> (best))
            << SimdPaths::name (path);
}

// The best path is the highest whose every extension the CPU reports; off x86 it is the generic one.
TEST (SimdDispatch, BestPathIsTheHighestTheCpuReports)
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    const bool avx512 = avx2 && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq")
        && __builtin_cpu_supports ("avx512vl") && __builtin_cpu_supports ("avx512bw");
    const SimdPath expected = avx512        ? SimdPath::avx512
        : avx2                              ? SimdPath::avx2
        : __builtin_cpu_supports ("sse4.2") ? SimdPath::sse42
                                            : SimdPath::generic;
#else
    const SimdPath expected = SimdPath::generic;
#endif
    EXPECT_EQ (SimdDispatch::bestPath(), expected)
        << SimdPaths::name (SimdDispatch::bestPath()) << " instead of " << SimdPaths::name (expected);
}
