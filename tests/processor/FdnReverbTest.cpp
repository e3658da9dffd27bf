/*
 * Checks the feedback-delay-network reverb against fixed figures and against a plain per-sample
 * reading of its signal path. The figures cover the prime line and diffuser lengths and buffer
 * sizes at each rate, the per-block targets that size and mix give, the snap-then-glide smoothing,
 * prepare and reset, bad input, the measured decay and the vector paths. Many tests call process
 * with null buffers and zero samples only to compute targets, then read getTargets. Others run
 * noise through processStereo and compare outputs sample by sample. ReferenceReverb copies its
 * lengths, buffer sizes and coefficients from a prepared reverb and is fed that reverb's targets
 * every block, so only the sample loop is under test there.
 */
#include "processor/FdnReverb.h"
#include "engine/AudioLimits.h"
#include "engine/AudioMathFunctions.h"
#include "tests/engine/SimdPaths.h"
#include "tests/support/DenormalModes.h"
#include "tests/support/NoiseBlock.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <ostream>
#include <vector>

namespace
{
// The line count is taken from the class, so LineTable always holds one entry per delay line.
constexpr int numLines = FdnReverb::numLines;
using LineTable = std::array<int, numLines>;

// Runs a stereo signal through the reverb in blocks of blockSize.
void processStereo (
    FdnReverb& reverb, std::vector<float>& left, std::vector<float>& right, float size, float mix, int blockSize = 256)
{
    // The block count follows the left buffer, so the right buffer must be at least as long as the
    // left.
    const int total = static_cast<int> (left.size());
    for (int start = 0; start < total; start += blockSize)
    {
        // The last block takes whatever is left over; for example, 600 samples in 256-sample
        // blocks gives 256, 256 and 88.
        const int n = std::min (blockSize, total - start);
        reverb.process (left.data() + start, right.data() + start, n, size, mix);
    }
}

// Trial division by every d with d squared at most n; 0, 1 and negatives are not prime.
bool isPrime (int n)
{
    if (n < 2)
        return false;
    for (int d = 2; d * d <= n; ++d)
        if (n % d == 0)
            return false;
    return true;
}

double decayTimeAt (double size)
{
    // The decay-time curve, read with the same interpolation as the reverb.
    const double curve[] = { 0.271, 0.48, 0.759, 1.156, 1.606, 2.32 };
    const double x = 5.0 * size;
    const int i = std::min (static_cast<int> (x), 4);
    return curve[i] + (curve[i + 1] - curve[i]) * (x - i);
}
} // namespace

// ---------------------------------------------------------------------------------------------------------
// Lengths

struct ListedLengths
{
    // The rate to prepare at, with the expected length of each of the sixteen lines and the four
    // diffusers.
    double sampleRate;
    LineTable lines;
    std::array<int, 4> diffusers;
};

// Names each case by its rate alone, so the two rates give the two test names.
std::ostream& operator<< (std::ostream& out, const ListedLengths& c)
{
    return out << c.sampleRate << " Hz";
}

class FdnReverbListedLengths : public ::testing::TestWithParam<ListedLengths>
{
};

// Lengths are compared exactly, one line or diffuser at a time, so a failure names the index that
// is off.
TEST_P (FdnReverbListedLengths, LinesAndDiffusersAreTheListedPrimes)
{
    const auto& expected = GetParam();
    FdnReverb reverb;
    reverb.prepare (expected.sampleRate);

    for (int n = 0; n < numLines; ++n)
        EXPECT_EQ (reverb.getLineLength (n), expected.lines[static_cast<size_t> (n)]) << "line " << n;
    for (int k = 0; k < FdnReverb::numDiffusers; ++k)
        EXPECT_EQ (reverb.getAllpassLength (k), expected.diffusers[static_cast<size_t> (k)]) << "diffuser " << k;
}

INSTANTIATE_TEST_SUITE_P (Rates, FdnReverbListedLengths,
    ::testing::Values (ListedLengths { 44100.0,
                           { 617, 673, 719, 787, 839, 907, 977, 1061, 1151, 1229, 1327, 1433, 1543, 1667, 1801, 1949 },
                           { 89, 137, 193, 307 } },
        ListedLengths { 48000.0,
            { 673, 727, 787, 853, 919, 991, 1063, 1151, 1249, 1361, 1447, 1559, 1693, 1823, 1973, 2113 },
            { 97, 149, 211, 331 } }));

TEST (FdnReverb, BuffersAndEarlyTapsAt44100)
{
    FdnReverb reverb;
    reverb.prepare (44100.0);

    // 1.2 ms of modulation at 44100 Hz is 0.0012 * 44100 = 52.92 samples.
    EXPECT_NEAR (reverb.getLineModMax(), 52.92f, 1e-4f);
    // By the rule stated in the 48000 test, 52.92 rounds up to 53, plus 8 spare, gives the 61
    // extra samples per line.
    for (int n = 0; n < numLines; ++n)
        EXPECT_EQ (reverb.getLineBufferSize (n), reverb.getLineLength (n) + 61) << "line " << n;

    // Each is its diffuser's length plus 20: 89 + 20 = 109, 137 + 20 = 157, and so on. Here 0.3 ms
    // at 44100 is 13.23, rounded up to 14, plus 6 spare.
    const int allpassBuffers[] = { 109, 157, 213, 327 };
    for (int k = 0; k < FdnReverb::numDiffusers; ++k)
        EXPECT_EQ (reverb.getAllpassBufferSize (k), allpassBuffers[k]) << "diffuser " << k;

    EXPECT_EQ (reverb.getPreDelayBufferSize(), 2650);
    EXPECT_EQ (reverb.getEarlyBufferSize(), 1327);

    // Tap delays must match exactly; the gains are held to 1e-5 because they are floats.
    const int taps[] = { 137, 234, 384, 525 };
    const float gains[] = { 0.55f, 0.34375f, 0.25f, 0.19643f };
    for (int t = 0; t < FdnReverb::numEarlyTaps; ++t)
    {
        EXPECT_EQ (reverb.getEarlyTapDelay (t), taps[t]) << "tap " << t;
        EXPECT_NEAR (reverb.getEarlyTapGain (t), gains[t], 1e-5f) << "tap " << t;
    }
}

TEST (FdnReverb, BuffersAndEarlyTapsAt48000)
{
    FdnReverb reverb;
    reverb.prepare (48000.0);

    // 1.2 ms of modulation is 57.6 samples: 58 + 8 spare; 0.3 ms is 14.4: 15 + 6 spare.
    for (int n = 0; n < numLines; ++n)
        EXPECT_EQ (reverb.getLineBufferSize (n), reverb.getLineLength (n) + 66) << "line " << n;
    for (int k = 0; k < FdnReverb::numDiffusers; ++k)
        EXPECT_EQ (reverb.getAllpassBufferSize (k), reverb.getAllpassLength (k) + 21) << "diffuser " << k;

    // These buffer sizes at 48000 are fixed figures, compared exactly like those at 44100.
    EXPECT_EQ (reverb.getPreDelayBufferSize(), 2884);
    EXPECT_EQ (reverb.getEarlyBufferSize(), 1444);
    // Only the tap delays are checked at this rate; at 44100 the gains were checked too.
    const int taps[] = { 149, 254, 418, 571 };
    for (int t = 0; t < FdnReverb::numEarlyTaps; ++t)
        EXPECT_EQ (reverb.getEarlyTapDelay (t), taps[t]) << "tap " << t;
}

// Takes a rate at or below 8000 or one that is not a usable number.
class FdnReverbLowRate : public ::testing::TestWithParam<double>
{
};

TEST_P (FdnReverbLowRate, RunsAt8000)
{
    FdnReverb reverb;
    reverb.prepare (GetParam());

    // Every rate in the list is prepared as 8000, including zero, negatives, NaN and positive
    // infinity.
    EXPECT_EQ (reverb.getSampleRate(), 8000.0);
    // The fixed prime lengths at 8000 Hz.
    const LineTable expected { 113, 127, 131, 149, 157, 167, 179, 191, 211, 223, 241, 263, 281, 307, 331, 353 };
    for (int n = 0; n < numLines; ++n)
        EXPECT_EQ (reverb.getLineLength (n), expected[static_cast<size_t> (n)]) << "line " << n;

    // Half a second of noise at the clamped rate must stay finite at every sample.
    std::vector<float> left = makeNoise (4000, 1.0f, 3);
    std::vector<float> right = makeNoise (4000, 1.0f, 4);
    processStereo (reverb, left, right, 0.7f, 0.5f);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P (Rates, FdnReverbLowRate,
    ::testing::Values (7999.0, 4000.0, 1.0, 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()));

TEST (FdnReverb, LengthsArePrimesThatRiseStrictlyAtEveryRate)
{
    // Ten common rates from 8000 to 192000 Hz, each prepared in a new reverb.
    for (double rate : { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        FdnReverb reverb;
        reverb.prepare (rate);
        for (int n = 0; n < numLines; ++n)
        {
            EXPECT_TRUE (isPrime (reverb.getLineLength (n))) << rate << " Hz, line " << n;
            // No line may be shorter than 64 samples, even at the lowest rate.
            EXPECT_GE (reverb.getLineLength (n), 64);
            if (n > 0)
            {
                EXPECT_GT (reverb.getLineLength (n), reverb.getLineLength (n - 1)) << rate << " Hz, line " << n;
            }
            // The base times run from 14 ms to 44 ms; below 10000 no two primes lie more than 36 apart.
            const double base = std::round (0.014 * AudioMath::pow (22.0 / 7.0, n / 15.0) * rate);
            EXPECT_GE (reverb.getLineLength (n), base) << rate << " Hz, line " << n;
            EXPECT_LE (reverb.getLineLength (n), base + 36.0) << rate << " Hz, line " << n;
        }
        // Only primality is checked for the diffusers at every rate; their exact values are
        // checked in the listed-lengths test.
        for (int k = 0; k < FdnReverb::numDiffusers; ++k)
            EXPECT_TRUE (isPrime (reverb.getAllpassLength (k))) << rate << " Hz, diffuser " << k;
    }
}

// A finite rate past the largest one the plug-in prepares for sizes the lines as that rate does.
TEST (FdnReverb, RatesPastTheLargestArePreparedAsTheLargest)
{
    // The reference reverb, prepared at exactly the largest rate the limits allow.
    FdnReverb largest;
    largest.prepare (AudioLimits::maxSampleRate);
    ASSERT_EQ (largest.getSampleRate(), AudioLimits::maxSampleRate);

    // nextafter gives the smallest double above the largest rate; with 1e12 and 1e300 these are
    // finite rates that must neither throw nor size larger buffers.
    for (double rate : { std::nextafter (AudioLimits::maxSampleRate, 1.0e300), 1.0e12, 1.0e300 })
    {
        FdnReverb reverb;
        ASSERT_NO_THROW (reverb.prepare (rate)) << rate;
        // The stored rate is clamped to the largest rate, unlike positive infinity, which the
        // low-rate test shows is prepared as 8000.
        EXPECT_EQ (reverb.getSampleRate(), AudioLimits::maxSampleRate) << rate;
        for (int n = 0; n < numLines; ++n)
            EXPECT_EQ (reverb.getLineBufferSize (n), largest.getLineBufferSize (n)) << rate << " Hz, line " << n;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Block targets

TEST (FdnReverb, DefaultTargetsAt44100)
{
    FdnReverb reverb;
    reverb.prepare (44100.0);
    // A zero-sample call with null buffers still sets the block's targets from size 0.7 and mix
    // 0.2.
    reverb.process (nullptr, nullptr, 0, 0.7f, 0.2f);
    const auto& targets = reverb.getTargets();
    const double fs = 44100.0;
    // decayTimeAt (0.7), traced through the curve: 1.156 + 0.45 * 0.5 = 1.381 s.
    const double decayTime = 1.381;

    EXPECT_NEAR (decayTimeAt (0.7), decayTime, 1e-9);
    EXPECT_NEAR (targets.feedback[0], 0.9236, 5e-5);
    EXPECT_NEAR (targets.feedback[15], 0.8209, 5e-5);
    for (int n = 0; n < numLines; ++n)
    {
        const double lineDecay = decayTime * (1.0 + (2.0 * n / 15.0 - 1.0) * 0.12);
        // The gain per pass that drops the level by 60 dB, a factor of 1e-3 in amplitude, over
        // lineDecay seconds, where one pass takes length / fs seconds.
        const double expected = std::pow (10.0, -3.0 * reverb.getLineLength (n) / fs / lineDecay);
        EXPECT_NEAR (targets.feedback[n], expected, 2e-6) << "line " << n;
    }

    // Damping spreads 0.75 .. 1.25 times 6162.5 Hz in the order j = 5n mod 16.
    const int order[] = { 0, 5, 10, 15, 4, 9, 14, 3, 8, 13, 2, 7, 12, 1, 6, 11 };
    for (int n = 0; n < numLines; ++n)
    {
        // Slot 0 gives 0.75 times the base cutoff and slot 15 gives 1.25 times it.
        const double fc = 6162.5 * (1.0 + (2.0 * order[n] / 15.0 - 1.0) * 0.25);
        // The one-pole coefficient 1 - exp (-2 pi fc / fs), the form the reference loop uses in
        // damp += (v - damp) * coeff.
        EXPECT_NEAR (targets.dampCoeff[n], 1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * fc / fs), 2e-6) << "line " << n;
    }

    // 168 Hz is 140 + 40 * 0.7, from the size table's high-pass line.
    EXPECT_NEAR (targets.highPassCoeff, 1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * 168.0 / fs), 1e-7);
    // 27.5 ms is 10 + 25 * 0.7 ms, about 1212.75 samples at this rate.
    EXPECT_NEAR (targets.preDelay, 0.0275 * fs, 1e-3);
    // 0.805 = 0.35 + 0.65 * 0.7 of the 52.92-sample maximum, about 42.6 samples.
    EXPECT_NEAR (targets.modDepth, 0.805 * 52.92, 1e-4);
    EXPECT_NEAR (targets.earlyLevel, 0.22f, 1e-6f);
    EXPECT_NEAR (targets.width, 0.97f, 1e-6f);
    EXPECT_NEAR (targets.loopDrive, 1.28f, 1e-6f);
    // The mix-angle gains at mix 0.2; these two figures recur in the gain cases below.
    EXPECT_NEAR (targets.dryGain, 0.99577f, 1e-5f);
    EXPECT_NEAR (targets.wetGain, 0.27887f, 1e-5f);
}

struct GainCase
{
    float size;
    float mix;
    float dryGain;
    float wetGain;
};

std::ostream& operator<< (std::ostream& out, const GainCase& c)
{
    return out << "size " << c.size << ", mix " << c.mix;
}

class FdnReverbGains : public ::testing::TestWithParam<GainCase>
{
};

// Gains come from the mix angle, so they are checked at 48000 with tolerances of 1e-5 for dry and
// 1e-4 for wet.
TEST_P (FdnReverbGains, DryAndWetFollowTheMixAngle)
{
    const auto& c = GetParam();
    FdnReverb reverb;
    reverb.prepare (48000.0);
    reverb.process (nullptr, nullptr, 0, c.size, c.mix);
    EXPECT_NEAR (reverb.getTargets().dryGain, c.dryGain, 1e-5f);
    EXPECT_NEAR (reverb.getTargets().wetGain, c.wetGain, 1e-4f);
}

// At mix 1 the dry gain is cos (0.46), about 0.89605, whatever the size. The wet gain is the
// size's wet level times sin (0.46): 2.758 * 0.44395 is about 1.2244 at size 1. Mix 0 gives
// exactly 1 and 0.
INSTANTIATE_TEST_SUITE_P (Cases, FdnReverbGains,
    ::testing::Values (GainCase { 1.0f, 1.0f, 0.89605f, 1.22441f }, GainCase { 0.0f, 1.0f, 0.89605f, 1.9516f },
        GainCase { 0.7f, 0.2f, 0.99577f, 0.27887f }, GainCase { 0.5f, 0.0f, 1.0f, 0.0f }));

TEST (FdnReverb, FeedbackFollowsTheDecayCurveAtEverySize)
{
    FdnReverb reverb;
    reverb.prepare (48000.0);
    const double fs = 48000.0;
    // The sizes include points between the curve's nodes, such as 0.45 and 0.93, so the
    // interpolation is exercised, not just the nodes.
    for (double size : { 0.0, 0.1, 0.2, 0.45, 0.6, 0.93, 1.0 })
    {
        // One reverb serves every size; each zero-sample call replaces the targets with those of
        // the new size.
        reverb.process (nullptr, nullptr, 0, static_cast<float> (size), 0.5f);
        const double decayTime = decayTimeAt (size);
        for (int n = 0; n < numLines; ++n)
        {
            const double lineDecay = decayTime * (1.0 + (2.0 * n / 15.0 - 1.0) * 0.12);
            const double expected = std::pow (10.0, -3.0 * reverb.getLineLength (n) / fs / lineDecay);
            EXPECT_NEAR (reverb.getTargets().feedback[n], expected, 2e-6) << "size " << size << ", line " << n;
        }
    }
}

struct SizeTargets
{
    float size;
    double dampBaseHz; // (9000 - 2500 s) * 0.85
    double highPassHz; // 140 + 40 s
    double preDelayMs; // 10 + 25 s
    float modDepthShare; // 0.35 + 0.65 s of the largest line modulation
    float earlyLevel; // 0.08 + 0.2 s
    float width; // 0.9 + 0.1 s
    float loopDrive; // 1 + 0.4 s
    float wetLevel; // the wet-level curve at s
};

struct SizeTargetsCase
{
    double sampleRate;
    SizeTargets expected;
};

std::ostream& operator<< (std::ostream& out, const SizeTargetsCase& c)
{
    return out << c.sampleRate << " Hz, size " << c.expected.size;
}

class FdnReverbSizeTargets : public ::testing::TestWithParam<SizeTargetsCase>
{
};

// Everything but the loop gains follows the size along straight lines; the wet level
// along its six-point curve. At mix 1 the wet gain is the wet level times sin (0.46).
TEST_P (FdnReverbSizeTargets, FollowTheSize)
{
    // Both the sample rate and the expected row come from the parameter, so every size is checked
    // at 44100 and at 48000.
    const auto& c = GetParam();
    const auto& e = c.expected;
    const double fs = c.sampleRate;
    FdnReverb reverb;
    reverb.prepare (fs);
    // Mix 1 puts the mix angle at its end, so dry is cos (0.46) and wet is the wet level times sin
    // (0.46) for every row.
    reverb.process (nullptr, nullptr, 0, e.size, 1.0f);
    const auto& targets = reverb.getTargets();

    // The same 5n mod 16 slot order as in the default-target test.
    const int order[] = { 0, 5, 10, 15, 4, 9, 14, 3, 8, 13, 2, 7, 12, 1, 6, 11 };
    for (int n = 0; n < numLines; ++n)
    {
        const double fc = e.dampBaseHz * (1.0 + (2.0 * order[n] / 15.0 - 1.0) * 0.25);
        EXPECT_NEAR (targets.dampCoeff[n], 1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * fc / fs), 2e-6) << "line " << n;
    }
    EXPECT_NEAR (targets.highPassCoeff, 1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * e.highPassHz / fs), 1e-7);
    EXPECT_NEAR (targets.preDelay, e.preDelayMs * 0.001 * fs, 1e-3);
    // The modulation share times the largest line modulation, which is 1.2 ms of samples at this
    // rate.
    EXPECT_NEAR (targets.modDepth, e.modDepthShare * fs * 0.0012, 1e-4);
    EXPECT_NEAR (targets.earlyLevel, e.earlyLevel, 1e-6f);
    EXPECT_NEAR (targets.width, e.width, 1e-6f);
    EXPECT_NEAR (targets.loopDrive, e.loopDrive, 1e-6f);
    EXPECT_NEAR (targets.wetGain, e.wetLevel * std::sin (0.46), 2e-6);
    EXPECT_NEAR (targets.dryGain, std::cos (0.46), 1e-6);
}

namespace
{
// One row per checked size, following the formulas on the fields. For example, at size 0.7 the
// damping base is (9000 - 1750) * 0.85 = 6162.5 Hz, the figure used in the default-target test.
const SizeTargets sizeTargets[] = {
    { 0.0f, 7650.0, 140.0, 10.0, 0.35f, 0.08f, 0.9f, 1.0f, 4.396f },
    { 0.2f, 7225.0, 148.0, 15.0, 0.48f, 0.12f, 0.92f, 1.08f, 3.868f },
    { 0.3f, 7012.5, 152.0, 17.5, 0.545f, 0.14f, 0.93f, 1.12f, 3.665f },
    { 0.4f, 6800.0, 156.0, 20.0, 0.61f, 0.16f, 0.94f, 1.16f, 3.462f },
    { 0.5f, 6587.5, 160.0, 22.5, 0.675f, 0.18f, 0.95f, 1.2f, 3.3005f },
    { 0.6f, 6375.0, 164.0, 25.0, 0.74f, 0.2f, 0.96f, 1.24f, 3.139f },
    { 0.7f, 6162.5, 168.0, 27.5, 0.805f, 0.22f, 0.97f, 1.28f, 3.0355f },
    { 0.8f, 5950.0, 172.0, 30.0, 0.87f, 0.24f, 0.98f, 1.32f, 2.932f },
    { 0.9f, 5737.5, 176.0, 32.5, 0.935f, 0.26f, 0.99f, 1.36f, 2.845f },
    { 1.0f, 5525.0, 180.0, 35.0, 1.0f, 0.28f, 1.0f, 1.4f, 2.758f },
};

// Two rates times ten rows gives 20 cases.
std::vector<SizeTargetsCase> sizeTargetsCases()
{
    std::vector<SizeTargetsCase> cases;
    // The rate loop is outermost, so all ten 44100 cases come first.
    for (double rate : { 44100.0, 48000.0 })
        for (const auto& e : sizeTargets)
            cases.push_back ({ rate, e });
    return cases;
}
} // namespace

INSTANTIATE_TEST_SUITE_P (Sizes, FdnReverbSizeTargets, ::testing::ValuesIn (sizeTargetsCases()));

TEST (FdnReverb, SizeOneReadsTheCurvesLastPointsExactly)
{
    FdnReverb reverb;
    reverb.prepare (44100.0);
    reverb.process (nullptr, nullptr, 0, 1.0f, 1.0f);
    const float fs = 44100.0f;
    const float lineDecay = 2.32f * (1.0f + (2.0f * 15.0f / 15.0f - 1.0f) * 0.12f);
    EXPECT_EQ (reverb.getTargets().feedback[15], AudioMath::pow (10.0f, -3.0f * 1949.0f / fs / lineDecay));
    EXPECT_EQ (reverb.getTargets().wetGain, 2.758f * AudioMath::sin (0.46f));
}

struct ControlCase
{
    // The control value handed to process.
    float given;
    // The value it should act as once clamped.
    float meant;
};

std::ostream& operator<< (std::ostream& out, const ControlCase& c)
{
    return out << "given " << c.given;
}

class FdnReverbControlClamp : public ::testing::TestWithParam<ControlCase>
{
};

// Two reverbs at the same rate, one given the raw value and one the clamped value; their targets
// must be exactly equal.
TEST_P (FdnReverbControlClamp, SizeAndMixAreClampedAndNaNGivesZero)
{
    const auto& c = GetParam();
    FdnReverb given;
    FdnReverb meant;
    given.prepare (44100.0);
    meant.prepare (44100.0);

    // The control under test once as size, once as mix; the other at a fixed value.
    for (int which = 0; which < 2; ++which)
    {
        // Pass 0 puts the value under test into size and pass 1 into mix, with the other control
        // held at 0.3.
        given.process (nullptr, nullptr, 0, which == 0 ? c.given : 0.3f, which == 0 ? 0.3f : c.given);
        meant.process (nullptr, nullptr, 0, which == 0 ? c.meant : 0.3f, which == 0 ? 0.3f : c.meant);
        const auto& a = given.getTargets();
        const auto& b = meant.getTargets();
        EXPECT_EQ (a.feedback, b.feedback);
        EXPECT_EQ (a.dampCoeff, b.dampCoeff);
        EXPECT_EQ (a.highPassCoeff, b.highPassCoeff);
        EXPECT_EQ (a.preDelay, b.preDelay);
        EXPECT_EQ (a.modDepth, b.modDepth);
        EXPECT_EQ (a.width, b.width);
        EXPECT_EQ (a.loopDrive, b.loopDrive);
        EXPECT_EQ (a.dryGain, b.dryGain);
        EXPECT_EQ (a.wetGain, b.wetGain);
    }
}

// Below 0 and negative infinity act as 0; above 1, 1e30 and positive infinity act as 1; NaN acts
// as 0.
INSTANTIATE_TEST_SUITE_P (Cases, FdnReverbControlClamp,
    ::testing::Values (ControlCase { -0.5f, 0.0f }, ControlCase { 1.5f, 1.0f }, ControlCase { 1e30f, 1.0f },
        ControlCase { std::numeric_limits<float>::infinity(), 1.0f },
        ControlCase { -std::numeric_limits<float>::infinity(), 0.0f },
        ControlCase { std::numeric_limits<float>::quiet_NaN(), 0.0f }));

TEST (FdnReverb, PreDelayTargetStaysInsideItsBufferAtEveryRate)
{
    for (double rate : { 8000.0, 22050.0, 44100.0, 192000.0 })
    {
        FdnReverb reverb;
        reverb.prepare (rate);
        for (float size : { 0.0f, 1.0f })
        {
            reverb.process (nullptr, nullptr, 0, size, 0.2f);
            // 10 ms at size 0 and 35 ms at size 1, within a tolerance of one millisecond's worth
            // of samples.
            EXPECT_NEAR (reverb.getTargets().preDelay, (0.01 + 0.025 * size) * rate, 1e-3 * rate);
            // At both ends of the size range, the target delay must leave at least four samples of
            // the pre-delay buffer unused, even at 8000 Hz.
            EXPECT_LE (reverb.getTargets().preDelay, reverb.getPreDelayBufferSize() - 4);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Lifecycle

TEST (FdnReverb, FirstBlockAfterPrepareSnapsThenLaterBlocksGlide)
{
    FdnReverb reverb;
    reverb.prepare (44100.0);
    // A prepared reverb that has not yet processed a block is not primed.
    EXPECT_FALSE (reverb.isPrimed());

    std::vector<float> left (64, 0.0f), right (64, 0.0f);
    reverb.process (left.data(), right.data(), 64, 0.2f, 0.8f);
    EXPECT_TRUE (reverb.isPrimed());
    // The first block after prepare sets the current settings exactly equal to the targets, with
    // no glide.
    EXPECT_EQ (reverb.getCurrent().feedback, reverb.getTargets().feedback);
    EXPECT_EQ (reverb.getCurrent().wetGain, reverb.getTargets().wetGain);
    EXPECT_EQ (reverb.getCurrent().preDelay, reverb.getTargets().preDelay);

    const float widthBefore = reverb.getCurrent().width;
    const float preDelayBefore = reverb.getCurrent().preDelay;
    // One sample at size 1 moves every setting by exactly one step of its one-pole glide.
    reverb.process (left.data(), right.data(), 1, 1.0f, 0.8f);
    const float c = reverb.getSmoothingCoeff();
    // One step of the glide: current moves toward the target by the fraction c. Width's target at
    // size 1 is 1.0.
    EXPECT_FLOAT_EQ (reverb.getCurrent().width, widthBefore + (1.0f - widthBefore) * c);
    EXPECT_FLOAT_EQ (reverb.getCurrent().preDelay,
        preDelayBefore + (reverb.getTargets().preDelay - preDelayBefore) * reverb.getPreDelaySmoothingCoeff());

    // 20 ms and 150 ms time constants.
    EXPECT_NEAR (c, 1.0 - std::exp (-1.0 / (0.02 * 44100.0)), 1e-8);
    // The pre-delay glides with its own, slower coefficient; with a 150 ms constant at 44100, c is
    // 1 - exp (-1 / 6615).
    EXPECT_NEAR (reverb.getPreDelaySmoothingCoeff(), 1.0 - std::exp (-1.0 / (0.15 * 44100.0)), 1e-8);

    // A new prepare snaps again instead of gliding from the old values.
    reverb.prepare (44100.0);
    reverb.process (left.data(), right.data(), 1, 1.0f, 0.1f);
    // After the second prepare, the first sample again snaps width and dry gain to the new
    // targets.
    EXPECT_EQ (reverb.getCurrent().width, reverb.getTargets().width);
    EXPECT_EQ (reverb.getCurrent().dryGain, reverb.getTargets().dryGain);
}

TEST (FdnReverb, MixZeroOnTheFirstBlockLeavesTheInputExact)
{
    FdnReverb reverb;
    reverb.prepare (48000.0);
    // One second of stereo noise at mix 0 from the very first block.
    const std::vector<float> inputL = makeNoise (48000, 1.0f, 11);
    const std::vector<float> inputR = makeNoise (48000, 1.0f, 12);
    std::vector<float> left = inputL, right = inputR;
    processStereo (reverb, left, right, 0.7f, 0.0f);

    // Exact equality holds because the first block snaps dry to 1 and wet to 0, so no glide leaks
    // any wet signal into the output.
    EXPECT_EQ (left, inputL);
    EXPECT_EQ (right, inputR);
    // The network keeps running underneath.
    EXPECT_NE (reverb.getLastWetLeft(), 0.0f);
    EXPECT_NE (reverb.getLastWetRight(), 0.0f);
}

TEST (FdnReverb, TwoPreparesEqualOne)
{
    const std::vector<float> inputL = makeNoise (20000, 0.5f, 21);
    const std::vector<float> inputR = makeNoise (20000, 0.5f, 22);

    FdnReverb once;
    once.prepare (48000.0);

    FdnReverb twiceSame;
    twiceSame.prepare (48000.0);
    twiceSame.prepare (48000.0);

    // A prepare after playing at another rate and other settings leaves nothing behind.
    FdnReverb afterUse;
    // Plays at 96000 with the channels swapped, size 1, mix 1 and 100-sample blocks, then prepares
    // at 48000.
    afterUse.prepare (96000.0);
    {
        std::vector<float> l = inputR, r = inputL;
        processStereo (afterUse, l, r, 1.0f, 1.0f, 100);
    }
    afterUse.prepare (48000.0);

    std::vector<float> expectedL = inputL, expectedR = inputR;
    processStereo (once, expectedL, expectedR, 0.7f, 0.6f);

    // Both the doubly prepared reverb and the reused one must match the singly prepared one bit
    // for bit.
    for (FdnReverb* other : { &twiceSame, &afterUse })
    {
        std::vector<float> l = inputL, r = inputR;
        processStereo (*other, l, r, 0.7f, 0.6f);
        EXPECT_EQ (l, expectedL);
        EXPECT_EQ (r, expectedR);
    }
}

TEST (FdnReverb, ResetSilencesTheTailAndKeepsTheSettings)
{
    FdnReverb reverb;
    reverb.prepare (44100.0);
    std::vector<float> left = makeNoise (30000, 1.0f, 31), right = makeNoise (30000, 1.0f, 32);
    processStereo (reverb, left, right, 0.7f, 1.0f);

    // A copy of the current settings, taken to show that reset leaves them untouched.
    const FdnReverb::Settings before = reverb.getCurrent();
    reverb.reset();
    EXPECT_EQ (reverb.getCurrent().feedback, before.feedback);
    EXPECT_EQ (reverb.getCurrent().wetGain, before.wetGain);
    EXPECT_EQ (reverb.getCurrent().preDelay, before.preDelay);
    // Reset leaves the reverb primed, so the next block glides from the kept settings instead of
    // snapping.
    EXPECT_TRUE (reverb.isPrimed());
    // The last wet output sample is cleared along with the tail.
    EXPECT_EQ (reverb.getLastWetLeft(), 0.0f);

    // An impulse after the reset: the dry part at once, then nothing until it has
    // passed the 27.5 ms pre-delay and the shortest line (617 samples, less at most
    // the 42.6-sample modulation).
    std::vector<float> impulseL (8000, 0.0f), impulseR (8000, 0.0f);
    impulseL[0] = 1.0f;
    impulseR[0] = 1.0f;
    processStereo (reverb, impulseL, impulseR, 0.7f, 1.0f);

    // At mix 1 the dry gain is cos (0.46), so sample 0 holds only the scaled dry impulse.
    const float dry = std::cos (0.46f);
    EXPECT_NEAR (impulseL[0], dry, 1e-6f);
    EXPECT_NEAR (impulseR[0], dry, 1e-6f);
    // 1212 is the whole part of 27.5 ms at 44100 (1212.75), 617 is the shortest line, and 44
    // covers the modulation of at most 42.6 samples. No wet sample can arrive before this.
    const int silentUntil = 1212 + 617 - 44;
    for (int i = 1; i < silentUntil; ++i)
    {
        ASSERT_EQ (impulseL[static_cast<size_t> (i)], 0.0f) << "sample " << i;
        ASSERT_EQ (impulseR[static_cast<size_t> (i)], 0.0f) << "sample " << i;
    }
    float tail = 0.0f;
    // The wet tail must reach above 1e-3 somewhere between that point and sample 2500.
    for (int i = silentUntil; i < 2500; ++i)
        tail = std::max (tail, std::abs (impulseL[static_cast<size_t> (i)]));
    EXPECT_GT (tail, 1e-3f);
}

TEST (FdnReverb, OneChannelFeedsTheNetworkWithTheLeftSample)
{
    FdnReverb mono;
    FdnReverb stereo;
    mono.prepare (44100.0);
    stereo.prepare (44100.0);

    const std::vector<float> input = makeNoise (10000, 1.0f, 41);
    std::vector<float> monoOut = input;
    std::vector<float> stereoL = input, stereoR = input;

    for (int start = 0; start < 10000; start += 500)
    {
        // The mono reverb gets a null right channel, while the stereo one gets the same noise in
        // both channels; the left outputs must be identical.
        mono.process (monoOut.data() + start, nullptr, 500, 0.6f, 0.7f);
        stereo.process (stereoL.data() + start, stereoR.data() + start, 500, 0.6f, 0.7f);
    }
    EXPECT_EQ (monoOut, stereoL);
    // The last wet left sample must match as well, so the network's state is the same, not only
    // the output.
    EXPECT_EQ (mono.getLastWetLeft(), stereo.getLastWetLeft());
}

TEST (FdnReverb, OutputDoesNotDependOnHowTheBlockIsSplit)
{
    const std::vector<float> inputL = makeNoise (6000, 1.0f, 51);
    const std::vector<float> inputR = makeNoise (6000, 1.0f, 52);

    FdnReverb whole, split;
    whole.prepare (48000.0);
    split.prepare (48000.0);
    std::vector<float> wl = inputL, wr = inputR, sl = inputL, sr = inputR;
    // The whole 6000 samples in a single call.
    whole.process (wl.data(), wr.data(), 6000, 0.4f, 0.5f);

    // Same settings every block, so only the sample loop sees the split.
    int start = 0;
    // Uneven block sizes, including 1 and 3, that add up to 1 + 255 + 256 + 3 + 1000 + 4485 =
    // 6000.
    for (int n : { 1, 255, 256, 3, 1000, 4485 })
    {
        split.process (sl.data() + start, sr.data() + start, n, 0.4f, 0.5f);
        start += n;
    }
    ASSERT_EQ (start, 6000);
    EXPECT_EQ (sl, wl);
    EXPECT_EQ (sr, wr);
}

// ---------------------------------------------------------------------------------------------------------
// Decay

namespace
{
// Decay of the tail in one band: the impulse response through a band-pass, its
// energy integrated backwards, and the time it takes from -5 dB to -35 dB scaled
// to 60 dB.
double measureDecayTime (double sampleRate, float size, double bandHz)
{
    FdnReverb reverb;
    reverb.prepare (sampleRate);
    // 1.5 T plus 0.3 s of impulse response. For example, size 0.7 at 44100 gives 1.381 * 1.5 + 0.3
    // = 2.3715 s, or 104583 samples.
    const int length = static_cast<int> (sampleRate * (decayTimeAt (size) * 1.5 + 0.3));
    std::vector<float> left (static_cast<size_t> (length), 0.0f), right = left;
    left[0] = 1.0f;
    right[0] = 1.0f;
    processStereo (reverb, left, right, size, 1.0f);
    // The dry impulse sits at sample 0 only; the rest is the wet tail.
    left[0] = right[0] = 0.0f;

    // Band-pass biquad, one octave wide.
    const double w0 = 2.0 * juce::MathConstants<double>::pi * bandHz / sampleRate;
    // A band-pass with alpha = sin (w0) / (2 Q) and Q = 1.41; b1 is zero in this form, so only b0
    // and b2 appear.
    const double alpha = std::sin (w0) / (2.0 * 1.41);
    const double a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos (w0) / a0, a2 = (1.0 - alpha) / a0;
    std::vector<double> band (static_cast<size_t> (length));
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < band.size(); ++i)
    {
        // Both channels summed into one signal, so the band holds the energy of the whole tail.
        const double x = double (left[i]) + double (right[i]);
        // Direct form I: x1 and x2 hold the past inputs and y1 and y2 the past outputs, shifted
        // after each sample.
        const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        band[i] = y;
    }

    std::vector<double> energy (band.size(), 0.0);
    double sum = 0.0;
    // Runs i from size - 1 down to 0; the test-then-decrement avoids wrapping the unsigned index.
    // energy[i] is the energy from sample i to the end.
    for (size_t i = band.size(); i-- > 0;)
    {
        sum += band[i] * band[i];
        energy[i] = sum;
    }
    auto timeAtLevel = [&] (double decibels)
    {
        // Energy is a squared quantity, so a level in decibels is the factor 10 ^ (dB / 10) of the
        // total energy.
        const double threshold = energy[0] * std::pow (10.0, decibels / 10.0);
        for (size_t i = 0; i < energy.size(); ++i)
            if (energy[i] < threshold)
                return double (i) / sampleRate;
        // If the energy never drops below the level, the whole length is returned.
        return double (energy.size()) / sampleRate;
    };
    // From -5 dB to -35 dB is 30 dB, so the time is doubled to give the time for 60 dB.
    return (timeAtLevel (-35.0) - timeAtLevel (-5.0)) * 2.0;
}

// The decay the loop should give at one frequency: every pass through line n
// multiplies by its feedback gain and by the responses of the damping low-pass and
// the loop high-pass; the orthonormal mix shares the energy evenly, so the loss per
// sample is the summed loss of all lines over their summed lengths.
double expectedDecayTime (double sampleRate, float size, double frequencyHz)
{
    FdnReverb reverb;
    reverb.prepare (sampleRate);
    // Zero samples at mix 1 only to compute this size's targets.
    reverb.process (nullptr, nullptr, 0, size, 1.0f);
    const auto& targets = reverb.getTargets();
    // z is e ^ (-j w), so the transfer functions below are read on the unit circle at the given
    // frequency.
    const std::complex<double> z = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequencyHz / sampleRate);
    // The response of y += (x - y) * a, where z stands for a one-sample delay: Y = a X / (1 - (1 -
    // a) z).
    auto onePole = [&] (double a) { return a / (1.0 - (1.0 - a) * z); };

    double loss = 0.0;
    double samples = 0.0;
    for (int n = 0; n < numLines; ++n)
    {
        // The loop high-pass subtracts a one-pole low-pass of the damped signal, so its response
        // is 1 - onePole; the two multiply because they are in series.
        const auto response = onePole (targets.dampCoeff[n]) * (1.0 - onePole (targets.highPassCoeff));
        // Sums -ln of each line's gain per pass; lossier lines add more.
        loss -= std::log (std::abs (response) * targets.feedback[n]);
        samples += reverb.getLineLength (n);
    }
    // A 60 dB drop is an amplitude factor of 1000. Loss per sample times fs gives loss per second,
    // and ln (1000) divided by that is the time.
    return std::log (1000.0) / (loss / samples * sampleRate);
}
} // namespace

struct DecayCase
{
    double sampleRate;
    float size;
};

std::ostream& operator<< (std::ostream& out, const DecayCase& c)
{
    return out << c.sampleRate << " Hz, size " << c.size;
}

class FdnReverbDecay : public ::testing::TestWithParam<DecayCase>
{
};

// The curve's T is the decay that the loop gains alone give (lines spread over
// 0.88 T .. 1.12 T). The damping low-pass and the loop high-pass add a loss per
// pass, least around 1 kHz, which is where the tail lasts longest. So the 1 kHz
// band is measured and held to T shortened by that filter loss, computed from the
// prepared targets: within -10 % .. +6 %, since the octave-wide band also takes in
// neighbours that decay a little faster, and the modulation and the even-sharing
// assumption each move the figure by a few per cent. The filter loss itself keeps
// the decay between 0.6 T and T at every size; both bounds would be missed by a
// wrong loop gain, curve, line length, filter coefficient or matrix scale.
TEST_P (FdnReverbDecay, EnergyFallsBy60DecibelsInAboutTheCurvesDecayTime)
{
    const auto& c = GetParam();
    const double curveTime = decayTimeAt (c.size);
    const double measured = measureDecayTime (c.sampleRate, c.size, 1000.0);
    const double expected = expectedDecayTime (c.sampleRate, c.size, 1000.0);

    // The measured 1 kHz decay must lie from 0.90 to 1.06 times the filter-shortened expectation.
    EXPECT_GT (measured, 0.90 * expected) << "T " << curveTime;
    EXPECT_LT (measured, 1.06 * expected) << "T " << curveTime;
    // It must also lie from 0.6 T to T against the bare curve time.
    EXPECT_GT (measured, 0.6 * curveTime) << "expected " << expected;
    EXPECT_LT (measured, 1.0 * curveTime) << "expected " << expected;
}

INSTANTIATE_TEST_SUITE_P (Sizes, FdnReverbDecay,
    ::testing::Values (DecayCase { 44100.0, 0.0f }, DecayCase { 44100.0, 0.3f }, DecayCase { 44100.0, 0.7f },
        DecayCase { 44100.0, 1.0f }, DecayCase { 48000.0, 0.7f }, DecayCase { 96000.0, 0.5f }));

// ---------------------------------------------------------------------------------------------------------
// Bad input

TEST (FdnReverb, PassesAudioUntouchedBeforeTheFirstPrepare)
{
    FdnReverb reverb;
    const std::vector<float> input = makeNoise (512, 1.0f, 61);
    std::vector<float> left = input, right = input;
    // Calls before prepare, in stereo and in mono, with a reset between them, must all leave the
    // buffers untouched.
    reverb.process (left.data(), right.data(), 512, 0.7f, 1.0f);
    reverb.process (left.data(), nullptr, 512, 0.7f, 1.0f);
    reverb.reset();
    reverb.process (left.data(), right.data(), 512, 0.7f, 1.0f);
    EXPECT_EQ (left, input);
    EXPECT_EQ (right, input);
    // Without a prepare no block primes the settings.
    EXPECT_FALSE (reverb.isPrimed());
}

TEST (FdnReverb, EmptyBlocksAndMissingChannelsChangeNothing)
{
    FdnReverb reverb;
    reverb.prepare (44100.0);
    std::vector<float> left (16, 0.25f), right (16, -0.25f);
    // Zero samples leaves the buffers alone.
    reverb.process (left.data(), right.data(), 0, 0.7f, 1.0f);
    // A negative sample count is treated like zero.
    reverb.process (left.data(), right.data(), -5, 0.7f, 1.0f);
    // A null left channel changes nothing, even with a valid right channel.
    reverb.process (nullptr, right.data(), 16, 0.7f, 1.0f);
    EXPECT_EQ (left, std::vector<float> (16, 0.25f));
    EXPECT_EQ (right, std::vector<float> (16, -0.25f));
    // The network never ran, so the last wet sample stays zero.
    EXPECT_EQ (reverb.getLastWetLeft(), 0.0f);
}

TEST (FdnReverb, LoudFiniteInputGivesBoundedOutputForAnyControls)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Controls
    {
        float size, mix;
    };
    for (double rate : { 8000.0, 44100.0, 192000.0 })
    {
        for (Controls controls :
            { Controls { 1.0f, 1.0f }, Controls { nan, nan }, Controls { inf, -inf }, Controls { 5.0f, 1e9f } })
        {
            FdnReverb reverb;
            reverb.prepare (rate);
            // One second of noise with amplitude up to 16, far louder than normal audio, at each
            // rate.
            std::vector<float> left = makeNoise (static_cast<int> (rate), 16.0f, 71);
            std::vector<float> right = makeNoise (static_cast<int> (rate), 16.0f, 72);
            // 512-sample blocks, with each pair of controls including NaN, infinities and
            // out-of-range values.
            processStereo (reverb, left, right, controls.size, controls.mix, 512);

            // The saturator holds every line near +-3, and the wet gain is below 4.4.
            float peak = 0.0f;
            for (size_t i = 0; i < left.size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << rate << " Hz, sample " << i;
                peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });
            }
            // The bound is 16 from the dry path plus 4.4 * 3 * 8 * 0.35355338, about 37.3, from
            // the wet path: about 53.3 in all.
            EXPECT_LT (peak, 16.0f + 4.4f * 3.0f * 8.0f * 0.35355338f) << rate << " Hz";
        }
    }
}

TEST (FdnReverb, ResetAfterNonFiniteInputGivesFiniteOutputAgain)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float poison : { nan, inf, -inf })
    {
        FdnReverb reverb;
        reverb.prepare (44100.0);
        std::vector<float> left = makeNoise (1024, 1.0f, 81), right = makeNoise (1024, 1.0f, 82);
        // A single non-finite sample, at sample 100 of the left channel.
        left[100] = poison;
        processStereo (reverb, left, right, 0.7f, 0.5f);
        // Reset must clear whatever the poison left in the network.
        reverb.reset();

        left = makeNoise (44100, 1.0f, 83);
        right = makeNoise (44100, 1.0f, 84);
        // A full second of fresh noise after the reset must give finite output at every sample.
        processStereo (reverb, left, right, 0.7f, 0.5f);
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << "sample " << i;
    }
}

// ---------------------------------------------------------------------------------------------------------
// The plain per-sample reading, with a direct double-precision sine for every modulator.
// It takes the prepared lengths and each block's targets from the reverb under test,
// which the tests above check on their own.

namespace
{
// One sample at a time in scalar code: pre-delay, four modulated allpass diffusers, an
// early-reflection tap line, then sixteen modulated delay lines mixed by a Hadamard matrix, each
// damped, high-passed and saturated before it is fed back.
struct ReferenceReverb
{
    // Copies every length, buffer size, tap, modulation depth and smoothing coefficient from the
    // prepared reverb, so the two networks have the same shape.
    explicit ReferenceReverb (const FdnReverb& prepared)
        : fs (prepared.getSampleRate())
    {
        for (int n = 0; n < numLines; ++n)
        {
            lineLength[n] = prepared.getLineLength (n);
            lines[n].assign (size_t (prepared.getLineBufferSize (n)), 0.0f);
            lineDelay[n] = float (lineLength[n]);
            // Line modulators start staggered a sixteenth of a cycle apart. The increment is
            // cycles per sample; for example, 0.17 Hz at 44100 advances about 3.85e-6 per sample.
            linePhase[n] = n / 16.0;
            lineIncrement[n] = lineRates[n] / fs;
        }
        for (int k = 0; k < 4; ++k)
        {
            allpassLength[k] = prepared.getAllpassLength (k);
            allpass[k].assign (size_t (prepared.getAllpassBufferSize (k)), 0.0f);
            // Diffuser modulators start 0.31 of a cycle apart.
            allpassPhase[k] = 0.31 * k;
            allpassIncrement[k] = allpassRates[k] / fs;
        }
        preDelayLine.assign (size_t (prepared.getPreDelayBufferSize()), 0.0f);
        earlyLine.assign (size_t (prepared.getEarlyBufferSize()), 0.0f);
        for (int t = 0; t < 4; ++t)
        {
            tapDelay[t] = prepared.getEarlyTapDelay (t);
            tapGain[t] = prepared.getEarlyTapGain (t);
        }
        allpassDepth = prepared.getAllpassModDepth();
        smoothing = prepared.getSmoothingCoeff();
        preDelaySmoothing = prepared.getPreDelaySmoothingCoeff();
    }

    // The delay is clamped to 1 .. size - 2. k is its whole part and f its fraction, and the
    // result interpolates between the samples k and k + 1 back from w, wrapping below zero. For
    // example, with w = 0, d = 2.25 and size 100, it gives 0.75 * buffer[98] + 0.25 * buffer[97].
    static float read (const std::vector<float>& buffer, int w, float d)
    {
        const int size = int (buffer.size());
        d = std::clamp (d, 1.0f, float (size - 2));
        const int k = int (d);
        const float f = d - float (k);
        int a = w - k;
        if (a < 0)
            a += size;
        int b = a - 1;
        if (b < 0)
            b += size;
        return buffer[size_t (a)] * (1.0f - f) + buffer[size_t (b)] * f;
    }

    // The caller passes the reverb's targets after that reverb has processed the same block, so
    // the two see the same targets.
    void process (float* left, float* right, int numSamples, const FdnReverb::Settings& target)
    {
        // Snaps on the first block, as FdnReverb does after prepare.
        if (!primed)
        {
            cur = target;
            primed = true;
        }
        const double twoPi = 6.283185307179586476925;
        for (int i = 0; i < numSamples; ++i)
        {
            // Every setting takes one glide step per sample before the sample is computed; only
            // the pre-delay uses its slower coefficient.
            for (int n = 0; n < numLines; ++n)
                cur.feedback[n] += (target.feedback[n] - cur.feedback[n]) * smoothing;
            for (int n = 0; n < numLines; ++n)
                cur.dampCoeff[n] += (target.dampCoeff[n] - cur.dampCoeff[n]) * smoothing;
            cur.highPassCoeff += (target.highPassCoeff - cur.highPassCoeff) * smoothing;
            cur.modDepth += (target.modDepth - cur.modDepth) * smoothing;
            cur.earlyLevel += (target.earlyLevel - cur.earlyLevel) * smoothing;
            cur.width += (target.width - cur.width) * smoothing;
            cur.loopDrive += (target.loopDrive - cur.loopDrive) * smoothing;
            cur.dryGain += (target.dryGain - cur.dryGain) * smoothing;
            cur.wetGain += (target.wetGain - cur.wetGain) * smoothing;
            cur.preDelay += (target.preDelay - cur.preDelay) * preDelaySmoothing;

            const float inL = left[i];
            // A null right channel makes the right input a copy of the left.
            const float inR = right != nullptr ? right[i] : inL;

            // The average of the two inputs is written first and then read, so a delay of d
            // returns the input from d samples ago.
            preDelayLine[size_t (preWrite)] = (inL + inR) * 0.5f;
            float x = read (preDelayLine, preWrite, cur.preDelay);
            preWrite = (preWrite + 1) % int (preDelayLine.size());

            // Four allpasses in series with coefficient 0.4: the output is the delayed value minus
            // 0.4 times the input, and the buffer takes the input plus 0.4 times the output.
            for (int k = 0; k < 4; ++k)
            {
                allpassPhase[k] += allpassIncrement[k];
                if (allpassPhase[k] >= 1.0)
                    allpassPhase[k] -= 1.0;
                // Each diffuser's delay swings by plus or minus allpassDepth around its prime
                // length.
                const float d = float (std::sin (twoPi * allpassPhase[k])) * allpassDepth + float (allpassLength[k]);
                const float delayed = read (allpass[k], allpassWrite[k], d);
                const float y = delayed - 0.4f * x;
                allpass[k][size_t (allpassWrite[k])] = x + 0.4f * y;
                allpassWrite[k] = (allpassWrite[k] + 1) % int (allpass[k].size());
                x = y;
            }

            // The diffused signal is stored before the taps are read, so a tap delay of t reads
            // the sample from t steps ago.
            earlyLine[size_t (earlyWrite)] = x;
            float taps = 0.0f;
            for (int t = 0; t < 4; ++t)
            {
                int index = earlyWrite - tapDelay[t];
                if (index < 0)
                    index += int (earlyLine.size());
                taps += tapGain[t] * earlyLine[size_t (index)];
            }
            // Early reflections are the weighted tap sum scaled by the gliding early level.
            const float er = cur.earlyLevel * taps;
            earlyWrite = (earlyWrite + 1) % int (earlyLine.size());

            float v[numLines];
            for (int n = 0; n < numLines; ++n)
            {
                linePhase[n] += lineIncrement[n];
                if (linePhase[n] >= 1.0)
                    linePhase[n] -= 1.0;
                // Each line's delay glides toward its length plus the sine times modDepth, with
                // the same smoothing, so the delay itself never jumps when modDepth changes.
                lineDelay[n]
                    += (float (lineLength[n]) + float (std::sin (twoPi * linePhase[n])) * cur.modDepth - lineDelay[n])
                    * smoothing;
                // All sixteen lines are read before any write, so every read sees the previous
                // sample's feedback.
                v[n] = read (lines[n], lineWrite[n], lineDelay[n]);
            }

            // An in-place fast Walsh-Hadamard transform over four stages with h = 1, 2, 4 and 8,
            // using sums and differences of pairs h apart.
            for (int h = 1; h < 16; h *= 2)
                for (int g = 0; g < 16; g += 2 * h)
                    for (int j = g; j < g + h; ++j)
                    {
                        const float a = v[j], b = v[j + h];
                        v[j] = a + b;
                        v[j + h] = a - b;
                    }
            // Dividing by 4, the square root of 16, makes the mix orthonormal, so it keeps the
            // energy of the sixteen values.
            for (float& value : v)
                value *= 0.25f;

            // The diffused input plus early reflections, scaled, and fed with a plus sign to the
            // even lines and a minus sign to the odd ones.
            const float inject = (x + er) * 0.2121f;
            float sumL = 0.0f, sumR = 0.0f;
            for (int n = 0; n < numLines; ++n)
            {
                // A one-pole low-pass for damping; highPass is a slower low-pass of that, and
                // subtracting it leaves the high-passed signal.
                damp[n] += (v[n] - damp[n]) * cur.dampCoeff[n];
                highPass[n] += (damp[n] - highPass[n]) * cur.highPassCoeff;
                // The driven value is clamped to plus or minus 3, the range of the rational curve
                // below.
                float y = std::clamp ((damp[n] - highPass[n]) * cur.loopDrive, -3.0f, 3.0f);
                // The curve y (27 + y^2) / (27 + 9 y^2) is about y for small y and gives exactly 1
                // at y = 3. Dividing by loopDrive undoes the drive for quiet signals.
                y = y * (27.0f + y * y) / (27.0f + 9.0f * y * y) / cur.loopDrive;
                const float fed = y * cur.feedback[n];
                // Each line takes its feedback plus the signed injection. Even lines feed the left
                // sum and odd lines the right, both from the mixed, unfiltered values.
                lines[n][size_t (lineWrite[n])] = n % 2 == 0 ? fed + inject : fed - inject;
                (n % 2 == 0 ? sumL : sumR) += v[n];
                lineWrite[n] = (lineWrite[n] + 1) % int (lines[n].size());
            }

            // Each side sums eight lines, scaled by 1 / sqrt (8).
            const float wl = sumL * 0.35355338f, wr = sumR * 0.35355338f;
            const float mid = (wl + wr) * 0.5f;
            // Width scales only the side part: 1 keeps full stereo and 0 would give mono.
            const float side = (wl - wr) * 0.5f * cur.width;
            left[i] = (mid + side) * cur.wetGain + inL * cur.dryGain;
            // With a null right channel only the left output is written.
            if (right != nullptr)
                right[i] = (mid - side) * cur.wetGain + inR * cur.dryGain;
        }
    }

    // The signal state cleared and the line modulation back at n / 16; the diffusers'
    // modulation phases, the settings and their smoothing carry on.
    void reset()
    {
        // Clears the buffers, filters and write positions, and resets each line's delay and phase
        // to its starting value.
        for (int n = 0; n < numLines; ++n)
        {
            std::fill (lines[n].begin(), lines[n].end(), 0.0f);
            lineWrite[n] = 0;
            damp[n] = highPass[n] = 0.0f;
            lineDelay[n] = float (lineLength[n]);
            linePhase[n] = n / 16.0;
        }
        // The diffusers' buffers and write positions are cleared, but their phases are left
        // running.
        for (int k = 0; k < 4; ++k)
        {
            std::fill (allpass[k].begin(), allpass[k].end(), 0.0f);
            allpassWrite[k] = 0;
        }
        std::fill (preDelayLine.begin(), preDelayLine.end(), 0.0f);
        std::fill (earlyLine.begin(), earlyLine.end(), 0.0f);
        preWrite = earlyWrite = 0;
    }

    // Modulation rates in Hz, one per line; no two are the same.
    static constexpr double lineRates[numLines]
        = { 0.17, 0.23, 0.29, 0.31, 0.37, 0.41, 0.43, 0.47, 0.53, 0.59, 0.61, 0.67, 0.71, 0.73, 0.79, 0.83 };
    // The four diffusers' modulation rates in Hz.
    static constexpr double allpassRates[4] = { 0.71, 0.97, 1.31, 1.53 };

    double fs;
    std::vector<float> lines[numLines];
    int lineLength[numLines] {}, lineWrite[numLines] {};
    float lineDelay[numLines] {}, damp[numLines] {}, highPass[numLines] {};
    double linePhase[numLines] {}, lineIncrement[numLines] {};
    std::vector<float> allpass[4];
    int allpassLength[4] {}, allpassWrite[4] {};
    double allpassPhase[4] {}, allpassIncrement[4] {};
    float allpassDepth = 0.0f;
    std::vector<float> preDelayLine, earlyLine;
    int preWrite = 0, earlyWrite = 0;
    int tapDelay[4] {};
    float tapGain[4] {};
    float smoothing = 0.0f, preDelaySmoothing = 0.0f;
    // The gliding settings, which take the place of FdnReverb's current settings.
    FdnReverb::Settings cur;
    // False until the first process call, which snaps cur to the targets.
    bool primed = false;
};
} // namespace


// A readable name for each path, used in skip messages and case names; any path other than the two
// vector ones prints as generic.
const char* pathName (SimdPath path)
{
    return path == SimdPath::avx512 ? "AVX-512" : (path == SimdPath::avx2 ? "AVX2" : "generic");
}

// Puts the reverb on the path, or skips the test on a machine without it.
#define USE_PATH_OR_SKIP(reverb, path)                                                             \
    if (!(reverb).useSimdPath (path))                                                              \
        GTEST_SKIP() << pathName (path) << " is not available on this machine";                    \
    ASSERT_EQ ((reverb).getSimdPath(), path)

// The rate, whether the right channel is null, and which path the reverb runs on.
struct ReferenceCase
{
    double sampleRate;
    bool mono;
    SimdPath path;
};

std::ostream& operator<< (std::ostream& out, const ReferenceCase& c)
{
    return out << c.sampleRate << " Hz" << (c.mono ? ", mono, " : ", stereo, ") << pathName (c.path);
}

// Each case with denormals flushed as on the audio thread and with IEEE arithmetic.
class FdnReverbReference : public ::testing::TestWithParam<std::tuple<ReferenceCase, DenormalModes::Mode>>
{
};

// Five seconds of noise bursts and an impulse with the controls moving every block.
// The phasors agree with the direct sines to about 1e-13, so the single-precision
// delays almost always come out bit for bit the same (here the outputs are
// identical); the bound allows for a rare last-bit step of one delay on another
// library's sine, and is far below what any slip in the loop would give.
TEST_P (FdnReverbReference, MatchesThePlainReadingWithDirectSines)
{
    const auto& c = std::get<0> (GetParam());
    // The denormal environment chosen by the second parameter, set up for this test body.
    const DenormalModes::Scope environment (std::get<1> (GetParam()));
    FdnReverb reverb;
    // Selects the path before prepare and skips where the machine lacks it; the assert inside
    // confirms the switch took.
    USE_PATH_OR_SKIP (reverb, c.path);
    reverb.prepare (c.sampleRate);
    // Built after prepare, so it copies the prepared sizes and coefficients.
    ReferenceReverb reference (reverb);

    const int length = static_cast<int> (c.sampleRate * 5.0);
    std::vector<float> inputL = makeNoise (length, 0.8f, 91), inputR = makeNoise (length, 0.8f, 92);
    // A silent stretch from a quarter to half of the signal, with a lone impulse at a third, so
    // the tail and the impulse response both get compared.
    for (int i = length / 4; i < length / 2; ++i)
        inputL[size_t (i)] = inputR[size_t (i)] = 0.0f;
    inputL[size_t (length / 3)] = 1.0f;

    std::vector<float> outL = inputL, outR = inputR, refL = inputL, refR = inputR;
    double worst = 0.0;
    double peak = 0.0;
    const int blockSize = 300;
    for (int start = 0, block = 0; start < length; start += blockSize, ++block)
    {
        const int n = std::min (blockSize, length - start);
        // Size and mix swing slowly with the block index, so the targets change every block and
        // the glides never settle.
        const float size = 0.5f + 0.5f * std::sin (block * 0.01f);
        const float mix = 0.5f + 0.5f * std::cos (block * 0.013f);
        float* right = c.mono ? nullptr : outR.data() + start;
        float* refRight = c.mono ? nullptr : refR.data() + start;
        reverb.process (outL.data() + start, right, n, size, mix);
        // The reference receives the targets that the reverb's own block has just set.
        reference.process (refL.data() + start, refRight, n, reverb.getTargets());
    }
    for (int i = 0; i < length; ++i)
    {
        worst = std::max (worst, double (std::abs (outL[size_t (i)] - refL[size_t (i)])));
        peak = std::max (peak, double (std::abs (refL[size_t (i)])));
        if (!c.mono)
            worst = std::max (worst, double (std::abs (outR[size_t (i)] - refR[size_t (i)])));
    }
    // In practice the outputs are identical; the bound allows only a last-bit step, as the test's
    // comment explains.
    EXPECT_LT (worst, 1e-4);
    // The peak check makes sure there was real output to compare against.
    EXPECT_GT (peak, 0.1);
}

INSTANTIATE_TEST_SUITE_P (Cases, FdnReverbReference,
    ::testing::Combine (
        ::testing::Values (ReferenceCase { 44100.0, false, SimdPath::generic },
            ReferenceCase { 48000.0, true, SimdPath::generic }, ReferenceCase { 8000.0, false, SimdPath::generic },
            ReferenceCase { 44100.0, false, SimdPath::avx2 }, ReferenceCase { 48000.0, true, SimdPath::avx2 },
            ReferenceCase { 44100.0, false, SimdPath::avx512 }, ReferenceCase { 48000.0, true, SimdPath::avx512 }),
        ::testing::ValuesIn (DenormalModes::both)));

// Each vector path with denormals flushed as on the audio thread and with IEEE arithmetic.
class FdnReverbPath : public ::testing::TestWithParam<std::tuple<SimdPath, DenormalModes::Mode>>
{
};

// Each vector path against the generic one, bit for bit: noise bursts, an impulse,
// silence, and a passage loud enough to drive the lines into their clamp, with the
// controls moving every block, in stereo and in mono. The vector paths only change
// how the sixteen lines are laid out in registers, never the order of a sum.
TEST_P (FdnReverbPath, GivesTheGenericPathsSamplesExactly)
{
    // The denormal environment chosen by the second parameter, covering both the stereo and the
    // mono runs.
    const DenormalModes::Scope environment (std::get<1> (GetParam()));
    for (const bool mono : { false, true })
    {
        FdnReverb vector, generic;
        USE_PATH_OR_SKIP (vector, std::get<0> (GetParam()));
        // The generic path must always be available.
        ASSERT_TRUE (generic.useSimdPath (SimdPath::generic));
        vector.prepare (44100.0);
        generic.prepare (44100.0);

        const int length = 44100 * 3;
        std::vector<float> left = makeNoise (length, 0.8f, 31), right = makeNoise (length, 0.8f, 32);
        // Silence from a fifth to half of the signal with an impulse at a quarter, then a loud
        // stretch from two thirds to three quarters. Noise up to 0.8 times 40 is 32, loud enough
        // to drive the lines into their clamp.
        for (int i = length / 5; i < length / 2; ++i)
            left[size_t (i)] = right[size_t (i)] = 0.0f;
        left[size_t (length / 4)] = 1.0f;
        for (int i = 2 * length / 3; i < 3 * length / 4; ++i)
            left[size_t (i)] *= 40.0f, right[size_t (i)] *= 40.0f;
        std::vector<float> refL = left, refR = right;

        for (int start = 0, block = 0; start < length; start += 300, ++block)
        {
            const int n = std::min (300, length - start);
            const float size = 0.5f + 0.5f * std::sin (block * 0.02f);
            const float mix = 0.5f + 0.5f * std::cos (block * 0.017f);
            vector.process (left.data() + start, mono ? nullptr : right.data() + start, n, size, mix);
            generic.process (refL.data() + start, mono ? nullptr : refR.data() + start, n, size, mix);
        }
        for (int i = 0; i < length; ++i)
        {
            // Samples are compared with ASSERT_EQ, so the first mismatch stops the test and names
            // the channel mode and sample.
            ASSERT_EQ (left[size_t (i)], refL[size_t (i)]) << (mono ? "mono" : "stereo") << ", sample " << i;
            // In mono both right buffers stay as the input noise, so they still compare equal.
            ASSERT_EQ (right[size_t (i)], refR[size_t (i)]) << (mono ? "mono" : "stereo") << ", sample " << i;
        }
        // the vector path's own code gave those samples, not the generic build
        EXPECT_TRUE (SimdPaths::ran (vector.lastLinesBuildRan(), std::get<0> (GetParam())));
        EXPECT_TRUE (SimdPaths::ran (generic.lastLinesBuildRan(), SimdPath::generic));
    }
}

// Names each case by its path and denormal mode, for example avx2 followed by the mode's name.
INSTANTIATE_TEST_SUITE_P (Paths, FdnReverbPath,
    ::testing::Combine (::testing::Values (SimdPath::avx2, SimdPath::avx512), ::testing::ValuesIn (DenormalModes::both)),
    [] (const auto& info)
    {
        return std::string (std::get<0> (info.param) == SimdPath::avx512 ? "avx512" : "avx2") + "_"
            + DenormalModes::name (std::get<1> (info.param));
    });

namespace
{
// The path a new reverb takes when best is the best the machine has: the AVX2 one in place of AVX-512, which
// runs slower.
SimdPath fastestReverbPath (SimdPath best)
{
    // Every other path, generic and AVX2 included, is returned unchanged.
    return best == SimdPath::avx512 ? SimdPath::avx2 : best;
}
} // namespace

// Asking for a path the machine lacks keeps the current one.
TEST (FdnReverb, StartsOnItsFastestPathAndRefusesOneBeyondTheBest)
{
    FdnReverb reverb;
    // A new reverb starts on the path the machine's best maps to: AVX2 even where AVX-512 exists.
    EXPECT_EQ (reverb.getSimdPath(), fastestReverbPath (SimdDispatch::bestPath()));
    ASSERT_TRUE (reverb.useSimdPath (SimdPath::generic));
    // The request succeeds only where the machine's best path is AVX-512.
    const bool hasAvx512 = reverb.useSimdPath (SimdPath::avx512);
    EXPECT_EQ (hasAvx512, SimdDispatch::bestPath() == SimdPath::avx512);
    // A refused request leaves the generic path set just before it.
    EXPECT_EQ (reverb.getSimdPath(), hasAvx512 ? SimdPath::avx512 : SimdPath::generic);
}

// A reverb built under a test ceiling starts on its fastest path up to the lower of it and the best path,
// and runs that path's builds, as each records itself: the lines resting (a cleared network rests on the
// first silent block; the rest steps the modulators inside the lines' build) and the lines playing. The
// lines have no SSE4.2 build, but the path is still the one asked for.
TEST (FdnReverb, BuiltUnderACeilingRunsTheBuildsOfTheLowerOfItAndTheBestPath)
{
    const SimdPath best = SimdDispatch::bestPath();
    // Every path as a ceiling in turn, each applied only for the body of one pass.
    for (const SimdPath ceiling : SimdPaths::all())
    {
        SCOPED_TRACE ("under " + SimdPaths::name (ceiling));
        const SimdPaths::Ceiling limit (ceiling);
        FdnReverb reverb;
        // Paths are ordered by their enum values, so the smaller value is the lower path, which is
        // then mapped to the fastest path for the reverb.
        const SimdPath expected
            = fastestReverbPath (static_cast<int> (ceiling) < static_cast<int> (best) ? ceiling : best);
        EXPECT_EQ (reverb.getSimdPath(), expected);

        // The lines build that this path should record, looked up through SimdPaths.
        const SimdPath build = SimdPaths::effectBuild (expected);
        reverb.prepare (48000.0);
        // After prepare and before any block, no build has run yet.
        EXPECT_FALSE (reverb.lastLinesBuildRan().has_value());
        std::vector<float> left (256, 0.0f), right (256, 0.0f);
        reverb.process (left.data(), right.data(), 256, 0.5f, 0.5f);
        // A silent first block after prepare rests, so the resting build is the one recorded.
        ASSERT_TRUE (reverb.isResting());
        EXPECT_TRUE (SimdPaths::ran (reverb.lastLinesBuildRan(), build)) << "resting";

        left = makeNoise (256, 0.5f, 5);
        right = makeNoise (256, 0.5f, 6);
        reverb.process (left.data(), right.data(), 256, 0.5f, 0.5f);
        // The noise block wakes the reverb, so the playing build is recorded.
        EXPECT_TRUE (SimdPaths::ran (reverb.lastLinesBuildRan(), build)) << "playing";
    }
    // Outside every ceiling, a new reverb returns to the fastest path for the unrestricted best.
    EXPECT_EQ (FdnReverb().getSimdPath(), fastestReverbPath (best));
}

// A reset in the middle of playing, against the plain reading's reset. Two and a half
// seconds before it move every modulation phase well away from its start (line 0 by 0.43
// of a cycle, the diffusers by 1.8 to 3.8 cycles), so a reset that left the line phases
// where they were, or also restarted the diffusers, would shift the delays the tail is
// read with.
TEST (FdnReverb, ResetRestartsTheLineModulationAndLeavesTheDiffusersRunning)
{
    const double fs = 44100.0;
    FdnReverb reverb;
    reverb.prepare (fs);
    ReferenceReverb reference (reverb);

    // Runs both networks over noise at size 0.9 and mix 1 in 256-sample blocks. It returns the
    // worst difference and the reference's peak, both taken from sample 64 on.
    auto run = [&] (int length, unsigned seed, bool silence)
    {
        std::vector<float> left = makeNoise (length, 0.8f, seed), right = makeNoise (length, 0.8f, seed + 1);
        if (silence)
            std::fill (left.begin() + 64, left.end(), 0.0f), std::fill (right.begin() + 64, right.end(), 0.0f);
        std::vector<float> refL = left, refR = right;
        double worst = 0.0, peak = 0.0;
        for (int start = 0; start < length; start += 256)
        {
            const int n = std::min (256, length - start);
            reverb.process (left.data() + start, right.data() + start, n, 0.9f, 1.0f);
            reference.process (refL.data() + start, refR.data() + start, n, reverb.getTargets());
        }
        for (size_t i = 64; i < left.size(); ++i)
        {
            worst = std::max ({ worst, double (std::abs (left[i] - refL[i])), double (std::abs (right[i] - refR[i])) });
            peak = std::max (peak, double (std::abs (refL[i])));
        }
        return std::make_pair (worst, peak);
    };

    // 110250 samples is 2.5 s at 44100, and the two networks must already agree before the reset.
    ASSERT_LT (run (110250, 101, false).first, 1e-4);

    // Both are reset at the same point, so any difference afterwards comes from how the reset
    // treats the modulation phases.
    reverb.reset();
    reference.reset();

    // A burst, then the tail that the modulated lines shape.
    const auto [worst, peak] = run (44100, 103, true);
    EXPECT_LT (worst, 1e-4);
    EXPECT_GT (peak, 0.01);
}

// Each block's controls set its targets, whichever of the two moved alone, and a
// control that comes back gives back the same targets.
TEST (FdnReverb, EveryBlockTakesTheTargetsOfItsOwnControls)
{
    // fresh is prepared anew at every step, so its targets always come from a single first block.
    FdnReverb reverb, fresh;
    reverb.prepare (48000.0);
    std::vector<float> left (64), right (64);

    struct Step
    {
        float size, mix;
    };
    // Mix moves alone, then size alone, then nothing changes, then both return to the first pair,
    // which must give back the first targets.
    const Step steps[] = { { 0.3f, 0.2f }, { 0.3f, 0.9f }, { 0.8f, 0.9f }, { 0.8f, 0.9f }, { 0.3f, 0.2f } };
    for (const auto& step : steps)
    {
        reverb.process (left.data(), right.data(), 64, step.size, step.mix);
        fresh.prepare (48000.0);
        // The same buffers are reused; only the targets matter here, not what the audio holds.
        fresh.process (left.data(), right.data(), 64, step.size, step.mix);
        const auto& got = reverb.getTargets();
        const auto& want = fresh.getTargets();
        EXPECT_EQ (got.dryGain, want.dryGain) << step.size << ", " << step.mix;
        EXPECT_EQ (got.wetGain, want.wetGain) << step.size << ", " << step.mix;
        EXPECT_EQ (got.feedback, want.feedback) << step.size << ", " << step.mix;
        EXPECT_EQ (got.preDelay, want.preDelay) << step.size << ", " << step.mix;
    }
}
