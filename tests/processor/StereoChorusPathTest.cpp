#include "processor/StereoChorus.h"
#include "tests/engine/SimdPaths.h"
#include "tests/support/DenormalModes.h"
#include "tests/support/NoiseBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

// The chorus's taps' sines run in a vector build of their own per path; the paths must sound alike.
class StereoChorusPath : public ::testing::TestWithParam<std::tuple<SimdPath, DenormalModes::Mode>>
{
};

// Each vector path against the generic one, bit for bit, in stereo and in mono. The rate sweeps the taps
// through every quarter turn many times; the settings jump every few blocks, so blocks glide and then
// settle; and the block sizes leave stretches of every length, odd ones included, where the eight-lane
// build pairs up samples.
TEST_P (StereoChorusPath, GivesTheGenericPathsSamplesExactly)
{
    const SimdPath path = std::get<0> (GetParam());
    KELVO_SKIP_UNLESS_AVAILABLE (path);
    const DenormalModes::Scope environment (std::get<1> (GetParam()));

    for (const bool mono : { false, true })
    {
        SCOPED_TRACE (mono ? "mono" : "stereo");
        StereoChorus vector, generic;
        ASSERT_TRUE (vector.useSimdPath (path));
        ASSERT_TRUE (generic.useSimdPath (SimdPath::generic));
        vector.prepare (44100.0);
        generic.prepare (44100.0);

        const int length = 44100 * 2;
        std::vector<float> left = makeNoise (length, 0.8f, 41), right = makeNoise (length, 0.8f, 42);
        std::vector<float> refL = left, refR = right;

        const int sizes[] = { 300, 31, 1, 64, 33, 2, 129 };
        for (int start = 0, block = 0; start < length; ++block)
        {
            const int n = std::min (sizes[block % 7], length - start);
            if (block % 5 == 0)
            {
                const float rate = 0.5f + 9.0f * (0.5f + 0.5f * std::sin (block * 0.3f));
                const float depth = 0.5f + 0.5f * std::cos (block * 0.11f);
                const float mix = 0.5f + 0.5f * std::sin (block * 0.07f);
                vector.setParameters (rate, depth, mix);
                generic.setParameters (rate, depth, mix);
            }
            vector.process (left.data() + start, mono ? nullptr : right.data() + start, n);
            generic.process (refL.data() + start, mono ? nullptr : refR.data() + start, n);
            start += n;
        }
        for (int i = 0; i < length; ++i)
        {
            ASSERT_EQ (left[size_t (i)], refL[size_t (i)]) << "sample " << i;
            ASSERT_EQ (right[size_t (i)], refR[size_t (i)]) << "sample " << i;
        }
        // the vector path's own build gave those sines, not the generic one
        EXPECT_TRUE (SimdPaths::ran (vector.lastSinesBuildRan(), path));
        EXPECT_TRUE (SimdPaths::ran (generic.lastSinesBuildRan(), SimdPath::generic));
    }
}

INSTANTIATE_TEST_SUITE_P (Paths, StereoChorusPath,
    ::testing::Combine (::testing::Values (SimdPath::avx2, SimdPath::avx512), ::testing::ValuesIn (DenormalModes::both)),
    [] (const auto& info)
    {
        return SimdPaths::name (std::get<0> (info.param)) + "_" + DenormalModes::name (std::get<1> (info.param));
    });

// A chorus starts on the path new objects take (the lower of a test ceiling and the best path) and runs
// that path's build; it has no SSE4.2 build of its own. A path beyond the machine is refused and the
// current one kept.
TEST (StereoChorus, BuiltUnderACeilingRunsTheBuildOfTheLowerOfItAndTheBestPath)
{
    const SimdPath best = SimdDispatch::bestPath();
    for (const SimdPath ceiling : SimdPaths::all())
    {
        SCOPED_TRACE ("under " + SimdPaths::name (ceiling));
        const SimdPaths::Ceiling limit (ceiling);
        StereoChorus chorus;
        const SimdPath expected = SimdDispatch::lowerOf (ceiling, best);
        EXPECT_EQ (chorus.getSimdPath(), expected);

        chorus.prepare (48000.0);
        EXPECT_FALSE (chorus.lastSinesBuildRan().has_value());
        std::vector<float> left = makeNoise (256, 0.5f, 5), right = makeNoise (256, 0.5f, 6);
        chorus.process (left.data(), right.data(), 256);
        EXPECT_TRUE (SimdPaths::ran (chorus.lastSinesBuildRan(), SimdPaths::effectBuild (expected)));
    }

    StereoChorus chorus;
    EXPECT_EQ (chorus.getSimdPath(), best);
    ASSERT_TRUE (chorus.useSimdPath (SimdPath::generic));
    const bool hasAvx512 = chorus.useSimdPath (SimdPath::avx512);
    EXPECT_EQ (hasAvx512, best == SimdPath::avx512);
    EXPECT_EQ (chorus.getSimdPath(), hasAvx512 ? SimdPath::avx512 : SimdPath::generic);
}
