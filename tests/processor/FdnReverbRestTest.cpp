#include "processor/FdnReverb.h"
#include "tests/engine/SimdPaths.h"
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
    // the path's own builds of the lines ran in both (the rests step the modulators inside them)
    EXPECT_TRUE (SimdPaths::ran (resting.lastLinesBuildRan(), path));
    EXPECT_TRUE (SimdPaths::ran (running.lastLinesBuildRan(), path));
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

namespace
{
struct OneSidedCase
{
    const char* name;
    int blockSize;
    // Where in its block the impulse falls.
    int impulseAt;
    bool rightOnly;
};

std::ostream& operator<< (std::ostream& out, const OneSidedCase& c)
{
    return out << c.name;
}

class FdnReverbWakes : public ::testing::TestWithParam<std::tuple<OneSidedCase, SimdPath>>
{
};
} // namespace

// A resting reverb wakes on sound in either channel. An impulse in one channel alone, the other silent,
// gives the same tail as in a reverb that never rests, in both outputs, through the blocks after it; a
// silence test that looked at one channel twice would keep resting and give no tail at all.
TEST_P (FdnReverbWakes, OnAnImpulseInOneChannelAlone)
{
    const auto& c = std::get<0> (GetParam());
    const SimdPath path = std::get<1> (GetParam());
    FdnReverb resting, running;
    if (!resting.useSimdPath (path) || !running.useSimdPath (path))
        GTEST_SKIP() << "this machine lacks the path";
    resting.prepare (48000.0);
    running.prepare (48000.0);
    running.setRestingEnabled (false);

    const int blocks = 48000 / c.blockSize;
    double worst = 0.0, tailLeft = 0.0, tailRight = 0.0;
    for (int block = 0; block < blocks; ++block)
    {
        std::vector<float> left (size_t (c.blockSize)), right (size_t (c.blockSize));
        if (block == 2)
            (c.rightOnly ? right : left)[size_t (c.impulseAt)] = 1.0f;
        std::vector<float> refLeft = left, refRight = right;
        resting.process (left.data(), right.data(), c.blockSize, 0.6f, 1.0f);
        running.process (refLeft.data(), refRight.data(), c.blockSize, 0.6f, 1.0f);
        if (block < 2)
        {
            EXPECT_TRUE (resting.isResting()) << "block " << block;
        }
        if (block == 2)
        {
            EXPECT_FALSE (resting.isResting());
        }

        for (size_t i = 0; i < left.size(); ++i)
        {
            worst = std::max (
                { worst, double (std::abs (left[i] - refLeft[i])), double (std::abs (right[i] - refRight[i])) });
            if (block > 2)
            {
                tailLeft = std::max (tailLeft, double (std::abs (left[i])));
                tailRight = std::max (tailRight, double (std::abs (right[i])));
            }
        }
    }

    EXPECT_LT (worst, double (FdnReverb::restLevel));
    EXPECT_GT (tailLeft, 1e-3);
    EXPECT_GT (tailRight, 1e-3);
}

INSTANTIATE_TEST_SUITE_P (Cases, FdnReverbWakes,
    ::testing::Combine (::testing::Values (OneSidedCase { "right alone, first sample", 256, 0, true },
                            OneSidedCase { "right alone, last sample", 256, 255, true },
                            OneSidedCase { "right alone, mid-block of 97", 97, 40, true },
                            OneSidedCase { "left alone, last sample", 256, 255, false }),
        ::testing::Values (SimdPath::generic, SimdPath::avx2, SimdPath::avx512)));

namespace
{
// The longest buffer: the silence over which every write must stay at or below the threshold before a rest.
int longestBuffer (const FdnReverb& reverb)
{
    int span = std::max (reverb.getPreDelayBufferSize(), reverb.getEarlyBufferSize());
    for (int n = 0; n < FdnReverb::numLines; ++n)
        span = std::max (span, reverb.getLineBufferSize (n));
    for (int k = 0; k < FdnReverb::numDiffusers; ++k)
        span = std::max (span, reverb.getAllpassBufferSize (k));
    return span;
}

struct ImpulseRun
{
    // Samples of silence after the impulse's block until the reverb rested, or -1 if it never did.
    int silenceBeforeRest = -1;
    // The most the resting reverb's output differed from that of a reverb that never rests.
    double worst = 0.0;
};

// One impulse on the left at the largest size and full mix, then ten seconds of silence, in 256-sample blocks.
ImpulseRun runImpulse (float impulse)
{
    FdnReverb resting, running;
    resting.prepare (48000.0);
    running.prepare (48000.0);
    running.setRestingEnabled (false);

    ImpulseRun run;
    for (int start = 0; start < 480000; start += 256)
    {
        std::vector<float> left (256), right (256);
        left[0] = start == 0 ? impulse : 0.0f;
        std::vector<float> refLeft = left, refRight = right;
        resting.process (left.data(), right.data(), 256, 1.0f, 1.0f);
        running.process (refLeft.data(), refRight.data(), 256, 1.0f, 1.0f);
        if (resting.isResting() && run.silenceBeforeRest < 0)
            run.silenceBeforeRest = start - 256;
        for (size_t i = 0; i < left.size(); ++i)
            run.worst = std::max (
                { run.worst, double (std::abs (left[i] - refLeft[i])), double (std::abs (right[i] - refRight[i])) });
    }
    return run;
}
} // namespace

// The rest starts once every write has stayed at or below restThreshold over the longest buffer. An
// impulse whose every write is below it rests at the first block past that span; one at eight times the
// threshold writes more than the threshold into the first diffuser and runs on past it. A test against
// the larger restLevel would rest the second as early as the first.
TEST (FdnReverbRest, StartsOnlyOnceTheWritesAreAtOrBelowTheThreshold)
{
    FdnReverb reverb;
    reverb.prepare (48000.0);
    const int earliest = (longestBuffer (reverb) + 255) / 256 * 256;

    EXPECT_EQ (runImpulse (FdnReverb::restThreshold / 4.0f).silenceBeforeRest, earliest);
    EXPECT_GT (runImpulse (FdnReverb::restThreshold * 8.0f).silenceBeforeRest, earliest);
}

// A rest clears a residue at or below restThreshold, and the eight lines a side that the never-resting
// reverb still plays it through add up to about the threshold: below 16 times it, for impulses loud enough
// that the tail falls through every level first. A rest on a residue of up to restLevel plays back some
// 180 times the threshold, though still below restLevel itself.
TEST (FdnReverbRest, ClearsOnlyAResidueOfTheOrderOfTheThreshold)
{
    for (const float impulse : { 1.0f, 1.0e-2f, 1.0e-4f })
    {
        const ImpulseRun run = runImpulse (impulse);
        EXPECT_GT (run.silenceBeforeRest, 0) << "impulse " << impulse;
        EXPECT_LT (run.worst, 16.0 * double (FdnReverb::restThreshold)) << "impulse " << impulse;
    }
}
