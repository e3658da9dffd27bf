#include "processor/FdnReverb.h"
#include "tests/support/NoiseBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <tuple>
#include <vector>

// The reverb resting on silence, against the same reverb with resting turned off.
namespace
{
struct Segment
{
    double seconds;
    bool sound;
    float size;
    float mix;
};

struct RestCase
{
    const char* name;
    double sampleRate;
    int blockSize;
    std::vector<Segment> segments;
};

std::ostream& operator<< (std::ostream& out, const RestCase& c)
{
    return out << c.name;
}


class FdnReverbRest : public ::testing::TestWithParam<std::tuple<RestCase, SimdPath>>
{
};
} // namespace

// Bursts of noise with long silences between them, so the resting reverb stops and
// starts again several times. Its output stays within restLevel of the reverb that
// never rests, at every sample: in the dying tail, through the rest and in the
// first blocks after it, whose delays depend on the modulation having run on. A
// rest that froze the modulation, or started on a residue above the threshold,
// would differ by far more. The burst after a rest starts exactly as from a cleared
// network, so there is no step.
TEST_P (FdnReverbRest, StaysWithinTheRestLevelOfANetworkThatNeverRests)
{
    const auto& c = std::get<0> (GetParam());
    const SimdPath path = std::get<1> (GetParam());
    FdnReverb resting, running;
    if (!resting.useSimdPath (path) || !running.useSimdPath (path))
        GTEST_SKIP() << "this machine lacks the path";
    resting.prepare (c.sampleRate);
    running.prepare (c.sampleRate);
    running.setRestingEnabled (false);

    double worst = 0.0;
    double peak = 0.0;
    int restingBlocks = 0;
    unsigned seed = 7;

    for (const auto& segment : c.segments)
    {
        const int length = static_cast<int> (segment.seconds * c.sampleRate);
        std::vector<float> left (static_cast<size_t> (length)), right (static_cast<size_t> (length));
        if (segment.sound)
        {
            left = makeNoise (length, 0.8f, seed++);
            right = makeNoise (length, 0.8f, seed++);
        }
        std::vector<float> refLeft = left, refRight = right;

        for (int start = 0; start < length; start += c.blockSize)
        {
            const int n = std::min (c.blockSize, length - start);
            resting.process (left.data() + start, right.data() + start, n, segment.size, segment.mix);
            running.process (refLeft.data() + start, refRight.data() + start, n, segment.size, segment.mix);
            restingBlocks += resting.isResting() ? 1 : 0;
            if (segment.sound)
            {
                EXPECT_FALSE (resting.isResting());
            }
        }

        // Every long silence here outlasts the largest size's tail.
        if (!segment.sound && segment.seconds > 5.0)
        {
            EXPECT_TRUE (resting.isResting()) << "after " << segment.seconds << " s of silence";
        }

        for (size_t i = 0; i < left.size(); ++i)
        {
            worst = std::max ({ worst, double (std::abs (left[i] - refLeft[i])),
                double (std::abs (right[i] - refRight[i])) });
            peak = std::max (peak, double (std::abs (refLeft[i])));
        }
    }

    EXPECT_LT (worst, double (FdnReverb::restLevel));
    EXPECT_GT (peak, 0.1);
    EXPECT_GT (restingBlocks, 0);
}

INSTANTIATE_TEST_SUITE_P (Cases, FdnReverbRest,
    ::testing::Combine (::testing::Values (
        RestCase { "largest size, full mix, 256-sample blocks", 48000.0, 256,
            { { 0.5, true, 1.0f, 1.0f }, { 14.0, false, 1.0f, 1.0f }, { 0.3, true, 1.0f, 1.0f },
                { 14.0, false, 1.0f, 1.0f } } },
        // The controls move during the rest, so the settings are still gliding when it ends.
        RestCase { "controls moving in the rest, 97-sample blocks", 44100.0, 97,
            { { 0.4, true, 0.3f, 0.5f }, { 6.0, false, 0.3f, 0.5f }, { 0.05, false, 0.9f, 0.2f },
                { 0.3, true, 0.9f, 0.2f }, { 12.0, false, 0.0f, 1.0f } } },
        RestCase { "smallest size, one long rest", 96000.0, 512,
            { { 0.2, true, 0.0f, 0.7f }, { 40.0, false, 0.0f, 0.7f }, { 0.2, true, 0.0f, 0.7f } } }),
        ::testing::Values (SimdPath::generic, SimdPath::avx2, SimdPath::avx512)));

// A cleared network is silence already: after prepare or reset the reverb rests on
// the first silent block, and a block with sound wakes it at once.
TEST (FdnReverbRest, RestsAtOnceAfterPrepareOrResetAndWakesOnSound)
{
    FdnReverb reverb;
    reverb.prepare (48000.0);
    std::vector<float> left (256), right (256);

    reverb.process (left.data(), right.data(), 256, 0.5f, 0.5f);
    EXPECT_TRUE (reverb.isResting());

    left[255] = 0.5f;
    reverb.process (left.data(), right.data(), 256, 0.5f, 0.5f);
    EXPECT_FALSE (reverb.isResting());

    std::fill (left.begin(), left.end(), 0.0f);
    reverb.process (left.data(), right.data(), 256, 0.5f, 0.5f);
    EXPECT_FALSE (reverb.isResting());

    reverb.reset();
    reverb.process (left.data(), right.data(), 256, 0.5f, 0.5f);
    EXPECT_TRUE (reverb.isResting());
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ (left[i], 0.0f) << "sample " << i;
}
