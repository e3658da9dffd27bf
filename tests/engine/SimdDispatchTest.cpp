#include "engine/simd/SimdDispatch.h"
#include "engine/CompilerHints.h"
#include "engine/JP8000Oscillator.h"
#include "tests/engine/SimdPaths.h"
#include "tests/engine/VoiceTestRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#if KELVO_X86_DISPATCH
#include <cpuid.h>
#include <immintrin.h>
#endif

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

// Under every ceiling, objects built now take the lower of the ceiling and the best path, so a ceiling above
// what the CPU runs never hands out a path it lacks, and the code that then runs is that path's build, as
// each build records itself: a chooser that handed one path's request to another build would show here.
// The product's ceiling comes back after each.
TEST (SimdDispatch, UnderEveryCeilingNewObjectsRunTheBuildsOfTheLowerOfItAndTheBestPath)
{
    const SimdPath best = SimdDispatch::bestPath();
    for (const SimdPath ceiling : SimdPaths::all())
    {
        SCOPED_TRACE ("under " + SimdPaths::name (ceiling));
        const SimdPath path = lower (best, ceiling);
        {
            const SimdPaths::Ceiling limit (ceiling);
            EXPECT_EQ (SimdDispatch::pathForNewObjects(), path);
            EXPECT_TRUE (SimdDispatch::runsHere (SimdDispatch::pathForNewObjects()));

            JP8000Oscillator core;
            EXPECT_EQ (core.getSimdPath(), path);
            EXPECT_FALSE (core.lastBuildRan().has_value());
            core.prepare (48000.0);
            const std::vector<float> ratios (64, 1.0f);
            std::vector<float> left (64), right (64);
            core.renderBlock (ratios.data(), left.data(), right.data(), 64);
            EXPECT_TRUE (SimdPaths::ran (core.lastBuildRan(), path)) << "rendering a block";
            float l = 0.0f, r = 0.0f;
            core.renderSample (l, r);
            EXPECT_TRUE (SimdPaths::ran (core.lastBuildRan(), SimdPaths::sawSampleBuild (path)))
                << "rendering a sample";

            VoiceRig rig;
            EXPECT_EQ (rig.voice().usesOctetLanes(), path >= SimdPath::avx2);
            rig.noteOn (60);
            rig.render (512);
            const auto& passes = rig.voice().passBuildsRan();
            EXPECT_TRUE (SimdPaths::ran (passes.sub.lastRan(), SimdPaths::voicePassBuild (path))) << "voice's sub";
            EXPECT_TRUE (SimdPaths::ran (passes.drive.lastRan(), SimdPaths::voicePassBuild (path)))
                << "voice's drive";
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

#if KELVO_X86_DISPATCH
namespace
{
// The CPU read directly: CPUID's feature bits, and XGETBV's mask of the register state the OS saves (the
// upper halves of the YMM registers; AVX-512's mask and ZMM registers). A feature counts where the CPU has it
// and the OS saves its registers. GCC's own reading of the same, which the product's detection rests on,
// rides along to be checked against it.
struct CpuFeature
{
    const char* name;
    bool gccReports;
    unsigned leaf, reg;
    int bit;
    unsigned osState;
};

constexpr unsigned ebx = 1, ecx = 2;
constexpr unsigned noState = 0, ymmState = 0x6, zmmState = 0xe6;

__attribute__ ((target ("xsave"))) unsigned savedStateMask()
{
    return static_cast<unsigned> (_xgetbv (0));
}

unsigned cpuidRegister (unsigned leaf, unsigned reg)
{
    unsigned r[4] {};
    if (__get_cpuid_count (leaf, 0, &r[0], &r[1], &r[2], &r[3]) == 0)
        return 0;
    return r[reg];
}

bool cpuHas (const CpuFeature& f)
{
    const bool osSavesXState = (cpuidRegister (1, ecx) & bit_OSXSAVE) != 0;
    const unsigned saved = osSavesXState ? savedStateMask() : 0;
    return (cpuidRegister (f.leaf, f.reg) & (1u << f.bit)) != 0 && (saved & f.osState) == f.osState;
}

const std::vector<CpuFeature>& cpuFeatures()
{
    __builtin_cpu_init();
    static const std::vector<CpuFeature> features {
        { "sse4.2", __builtin_cpu_supports ("sse4.2") != 0, 1, ecx, 20, noState },
        { "fma", __builtin_cpu_supports ("fma") != 0, 1, ecx, 12, ymmState },
        { "avx2", __builtin_cpu_supports ("avx2") != 0, 7, ebx, 5, ymmState },
        { "avx512f", __builtin_cpu_supports ("avx512f") != 0, 7, ebx, 16, zmmState },
        { "avx512dq", __builtin_cpu_supports ("avx512dq") != 0, 7, ebx, 17, zmmState },
        { "avx512bw", __builtin_cpu_supports ("avx512bw") != 0, 7, ebx, 30, zmmState },
        { "avx512vl", __builtin_cpu_supports ("avx512vl") != 0, 7, ebx, 31, zmmState },
    };
    return features;
}

bool cpuHas (const std::string& name)
{
    for (const auto& f : cpuFeatures())
        if (name == f.name)
            return cpuHas (f);
    ADD_FAILURE() << "no reading of " << name;
    return false;
}

// What each path's loops may use, in rising order: every feature its target names must be there.
struct PathNeeds
{
    SimdPath path;
    const char* target;
    std::set<std::string> features;
};

const std::vector<PathNeeds>& pathNeeds()
{
    static const std::vector<PathNeeds> needs {
        { SimdPath::sse42, KELVO_ISA_SSE42, { "sse4.2" } },
        { SimdPath::avx2, KELVO_ISA_AVX2, { "avx2", "fma" } },
        { SimdPath::avx512, KELVO_ISA_AVX512, { "avx512f", "avx512dq", "avx512vl", "avx512bw", "avx2", "fma" } },
    };
    return needs;
}

std::set<std::string> namesIn (const std::string& target)
{
    std::set<std::string> names;
    std::stringstream in (target);
    for (std::string name; std::getline (in, name, ',');)
        names.insert (name);
    return names;
}
} // namespace

TEST (SimdDispatch, GccReadsEachFeatureAsTheCpuAndTheOsReportIt)
{
    for (const auto& f : cpuFeatures())
        EXPECT_EQ (f.gccReports, cpuHas (f)) << f.name;
}

// The best path is the highest whose every feature the CPU has and the OS saves the registers of.
TEST (SimdDispatch, BestPathIsTheHighestTheCpuAndTheOsSupport)
{
    SimdPath expected = SimdPath::generic;
    for (const auto& needs : pathNeeds())
        if (std::all_of (needs.features.begin(), needs.features.end(), [] (const auto& f) { return cpuHas (f); }))
            expected = needs.path;
    EXPECT_EQ (SimdDispatch::bestPath(), expected)
        << SimdPaths::name (SimdDispatch::bestPath()) << " instead of " << SimdPaths::name (expected);
}

// A build may use only what the detection of its path made sure of, and the detection asks for nothing
// its build cannot use: each path's target names exactly its features.
TEST (SimdDispatch, EachPathsTargetNamesTheFeaturesItsDetectionAsksFor)
{
    for (const auto& needs : pathNeeds())
        EXPECT_EQ (namesIn (needs.target), needs.features) << SimdPaths::name (needs.path) << ": " << needs.target;
}
#else
TEST (SimdDispatch, OffX86TheGenericPathIsTheOnlyOne)
{
    EXPECT_EQ (SimdDispatch::bestPath(), SimdPath::generic);
}
#endif
