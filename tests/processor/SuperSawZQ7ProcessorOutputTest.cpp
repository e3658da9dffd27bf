/*
 * Tests the pieces of the output path: softClip's curve, sanitiseBuffer's zeroing, clamping and
 * return flag, and the processor's output stage. The output stage is reached through the test
 * access class on buffers built by hand. Its fixture prepares at 48 kHz with gain 1. Each case
 * checks the returned samples together with the peak meter, the maximum peak and the count of
 * overloaded blocks. The gain cases show that the gain is the square of the parameter, ramps over
 * 50 ms at a positive rate, and jumps at once when the rate is zero, negative or NaN.
 */
#include "processor/SuperSawZQ7Processor.h"
#include "tests/processor/ProcessorTestHelpers.h"
#include "tests/processor/SuperSawZQ7ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();
const float nanValue = std::numeric_limits<float>::quiet_NaN();

// Reinterprets a bit pattern as a float through memcpy, so a case can name one exact float value.
float fromBits (std::uint32_t bits)
{
    float f;
    std::memcpy (&f, &bits, sizeof f);
    return f;
}

using Access = SuperSawZQ7ProcessorTestAccess;
} // namespace

TEST (SoftClip, KeepsTheLinearRangeAndKneesTowardsOne)
{
    struct Case
    {
        float in;
        float out;
    };

    // With threshold 0.8 and headroom 0.2, the rows past the knee fit 0.8 + 0.2·k/(k+1) with k =
    // (|x| − 0.8)/0.2. For example, at 2.0, k = 6 gives 0.97142857.
    const Case cases[] = {
        { 0.0f, 0.0f },
        { 0.5f, 0.5f },
        { 0.8f, 0.8f },
        { -0.8f, -0.8f },
        { 1.0f, 0.9f },
        { -1.0f, -0.9f },
        { -1.5f, -0.95555556f },
        { 2.0f, 0.97142857f },
        { 16.0f, 0.9974026f },
        { -16.0f, -0.9974026f },
        { 1.0e30f, 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (softClip (c.in), c.out) << c.in;

    // the knee starts strictly above the threshold and never decreases
    const float threshold = fromBits (0x3F4CCCCDu);
    EXPECT_EQ (softClip (threshold), threshold);
    // nextafter gives the smallest float above the threshold, so even that input must already bend
    // upward.
    EXPECT_GT (softClip (std::nextafter (threshold, 1.0f)), threshold);

    float previous = 0.0f;
    // Adding 0.01 in float drifts a little, which does not matter: the loop only checks that the
    // curve never falls and never passes 1.
    for (float x = 0.0f; x < 40.0f; x += 0.01f)
    {
        const float y = softClip (x);
        EXPECT_GE (y, previous) << x;
        EXPECT_LE (y, 1.0f) << x;
        previous = y;
    }
}

TEST (SoftClip, UsesTheSinglePrecisionHeadroom)
{
    // the headroom is 1 - 0.8 in single precision (0x3E4CCCCC), so at exactly 1.0
    // the knee variable is 1 and the result is headroom / 2 + threshold
    const float threshold = fromBits (0x3F4CCCCDu);
    const float headroom = fromBits (0x3E4CCCCCu);
    // Exact equality, so a headroom computed in double precision and rounded once would not match.
    EXPECT_EQ (softClip (1.0f), 0.5f * headroom + threshold);
}

TEST (SanitiseBuffer, ZeroesAndClampsAsATable)
{
    struct Case
    {
        const char* name;
        std::vector<float> left, right; // right empty: mono
        std::vector<float> expectedLeft, expectedRight;
        bool nonFinite;
    };

    // The flag is true when a sample is NaN or infinite, or when the running sum taken left then
    // right, sample by sample, overflows. Finite samples outside ±16 are clamped without setting
    // it.
    const std::vector<Case> cases = {
        { "finite", { 0.5f, -1.0f }, { 0.25f, 2.0f }, { 0.5f, -1.0f }, { 0.25f, 2.0f }, false },
        { "NaN left", { 0.5f, nanValue }, { 0.25f, 2.0f }, { 0.5f, 0.0f }, { 0.25f, 2.0f }, true },
        { "inf right", { 0.5f, 1.0f }, { -inf, 2.0f }, { 0.5f, 1.0f }, { 0.0f, 2.0f }, true },
        { "NaN and large", { 20.0f, nanValue }, { -40.0f, 3.0f }, { 16.0f, 0.0f }, { -16.0f, 3.0f }, true },
        { "clamp only", { 16.5f, -16.0f }, { 17.0f, -100.0f }, { 16.0f, -16.0f }, { 16.0f, -16.0f }, false },
        { "edge of the clamp", { 16.0f, -16.0f }, { 15.999f, 0.0f }, { 16.0f, -16.0f }, { 15.999f, 0.0f }, false },
        // a sum that overflows reports true though nothing needs zeroing
        { "overflowing sum", { 3.0e38f, 3.0e38f }, { 3.0e38f, 1.0f }, { 16.0f, 16.0f }, { 16.0f, 1.0f }, true },
        // summed L0, R0, L1, R1: 3e38 + 3e38 overflows before the negatives arrive
        { "interleaved order", { 3.0e38f, -3.0e38f }, { 3.0e38f, -3.0e38f }, { 16.0f, -16.0f }, { 16.0f, -16.0f },
            true },
        // channel by channel this would sum to 0; interleaved it is finite too
        { "cancelling", { 3.0e38f, -3.0e38f }, { -3.0e38f, 3.0e38f }, { 16.0f, -16.0f }, { -16.0f, 16.0f }, false },
        { "mono NaN", { nanValue, 2.0f, inf }, {}, { 0.0f, 2.0f, 0.0f }, {}, true },
        { "mono finite", { 18.0f, -2.0f }, {}, { 16.0f, -2.0f }, {}, false },
        { "empty", {}, {}, {}, {}, false },
    };

    for (const auto& c : cases)
    {
        auto left = c.left;
        auto right = c.right;
        // An empty right vector makes the call mono, passing nullptr for the right channel.
        const bool stereo = !right.empty();
        const bool result = sanitiseBuffer (left.data(), stereo ? right.data() : nullptr, (int)left.size());

        EXPECT_EQ (result, c.nonFinite) << c.name;
        EXPECT_EQ (left, c.expectedLeft) << c.name;
        EXPECT_EQ (right, c.expectedRight) << c.name;
    }
}

TEST (SanitiseBuffer, NonPositiveCountTouchesNothing)
{
    float left[] = { nanValue, 40.0f };
    float right[] = { inf, -40.0f };

    // Zero and negative counts both return false and leave the NaN and the out-of-range samples as
    // they were.
    for (int n : { 0, -1 })
    {
        EXPECT_FALSE (sanitiseBuffer (left, right, n));
        EXPECT_TRUE (std::isnan (left[0]));
        EXPECT_EQ (left[1], 40.0f);
        EXPECT_EQ (right[1], -40.0f);
    }
}

class OutputStageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProcessorTest::setPlain (processor, "gain", 1.0f);
        processor.prepareToPlay (48000.0, 512);
    }

    // One channel when right is empty, otherwise two; every call passes right either as long as
    // left or empty.
    juce::AudioBuffer<float> run (std::vector<float> left, std::vector<float> right)
    {
        juce::AudioBuffer<float> buffer (right.empty() ? 1 : 2, (int)left.size());
        for (size_t i = 0; i < left.size(); ++i)
            buffer.setSample (0, (int)i, left[i]);
        for (size_t i = 0; i < right.size(); ++i)
            buffer.setSample (1, (int)i, right[i]);
        Access::applyOutputStage (processor, buffer);
        return buffer;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    SuperSawZQ7Processor processor;
};

// Each row resets the counter and runs a two-sample block whose other samples are 0.1 or less, so
// only the row's sample can overload. 1.5 itself and -1.5 do not count.
TEST_F (OutputStageTest, CountsOverloadsStrictlyAbove1Point5)
{
    struct Case
    {
        float sample;
        int overloads;
    };

    const Case cases[]
        = { { 1.5f, 0 }, { std::nextafter (1.5f, 2.0f), 1 }, { -1.5f, 0 }, { -1.6f, 1 }, { 16.0f, 1 }, { 0.2f, 0 } };

    for (const auto& c : cases)
    {
        processor.diagnostics.overloadBlocks.store (0);
        run ({ 0.0f, c.sample }, { 0.1f, 0.0f });
        EXPECT_EQ (processor.diagnostics.overloadBlocks.load(), c.overloads) << c.sample;
    }
}

TEST_F (OutputStageTest, PeakIsTakenBeforeTheClipAndIgnoresNonFinite)
{
    // Left sample 1 is NaN and right sample 0 is -inf. Both become 0 and are left out of the peak,
    // which comes from -2.0 before it is clipped.
    const auto out = run ({ 0.5f, nanValue, 1.2f }, { -inf, -2.0f, 0.0f });

    EXPECT_EQ (out.getSample (0, 1), 0.0f);
    EXPECT_EQ (out.getSample (1, 0), 0.0f);
    EXPECT_FLOAT_EQ (out.getSample (0, 2), softClip (1.2f));
    EXPECT_FLOAT_EQ (out.getSample (1, 1), softClip (-2.0f));
    EXPECT_EQ (processor.outputPeak.load(), 2.0f);
    EXPECT_EQ (processor.diagnostics.maxPeak.load(), 2.0f);
    EXPECT_EQ (processor.diagnostics.overloadBlocks.load(), 1);

    // a quieter block lowers neither the meter nor the maximum
    run ({ 0.1f }, { 0.1f });
    // The meter and the maximum only rise here; lowering the meter is left to whoever reads it
    // with exchange.
    EXPECT_EQ (processor.outputPeak.load(), 2.0f);
    EXPECT_EQ (processor.diagnostics.maxPeak.load(), 2.0f);

    // once the editor took the meter, the next block's own peak shows
    processor.outputPeak.exchange (0.0f);
    run ({ 0.3f }, { -0.4f });
    EXPECT_FLOAT_EQ (processor.outputPeak.load(), 0.4f);
}

TEST_F (OutputStageTest, MonoBufferIsGainedAndClipped)
{
    const auto out = run ({ 0.5f, 3.0f, -1.0f }, {});
    EXPECT_EQ (out.getSample (0, 0), 0.5f);
    EXPECT_FLOAT_EQ (out.getSample (0, 1), softClip (3.0f));
    EXPECT_FLOAT_EQ (out.getSample (0, 2), -0.9f);
}

TEST_F (OutputStageTest, GainIsTheSquareOfTheParameterFromTheFirstSample)
{
    ProcessorTest::setPlain (processor, "gain", 0.5f);
    // Preparing again after setting the parameter makes the gain start at its target. So the first
    // sample already carries 0.5 squared, 0.25: 0.4 × 0.25 = 0.1.
    processor.prepareToPlay (48000.0, 512);

    const auto out = run ({ 0.4f, 0.4f }, { -0.4f, 0.4f });
    EXPECT_FLOAT_EQ (out.getSample (0, 0), 0.1f);
    EXPECT_FLOAT_EQ (out.getSample (1, 0), -0.1f);
    EXPECT_FLOAT_EQ (out.getSample (0, 1), 0.1f);
    // the peak is measured after the gain
    EXPECT_FLOAT_EQ (processor.outputPeak.load(), 0.1f);
}

TEST_F (OutputStageTest, GainChangesRampOver50Ms)
{
    ProcessorTest::setPlain (processor, "gain", 0.0f);

    // 2400 steps at 48 kHz from 1 to 0; both channels share one smoother step per sample
    std::vector<float> ones (2400, 1.0f);
    const auto out = run (ones, ones);

    // The ramp is linear in the squared gain: sample i carries 1 − (i + 1)/2400. Sample 0 is just
    // under 1 and still clipped, sample 1199 is 0.5 and sample 2399 is 0.
    EXPECT_NEAR (out.getSample (0, 0), softClip (1.0f - 1.0f / 2400.0f), 1.0e-6f);
    EXPECT_EQ (out.getSample (0, 0), out.getSample (1, 0));
    EXPECT_NEAR (out.getSample (0, 1199), 0.5f, 1.0e-3f);
    EXPECT_EQ (out.getSample (0, 1199), out.getSample (1, 1199));
    EXPECT_NEAR (out.getSample (0, 2399), 0.0f, 1.0e-6f);

    const auto after = run ({ 1.0f }, { 1.0f });
    EXPECT_EQ (after.getSample (0, 0), 0.0f);
}

TEST_F (OutputStageTest, RatesWithoutARampApplyGainAtOnce)
{
    // None of these rates gives a ramp length, so the new gain applies at once.
    for (double rate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN() })
    {
        processor.prepareToPlay (rate, 512);
        ProcessorTest::setPlain (processor, "gain", 0.5f);
        const auto out = run ({ 0.4f }, { 0.4f });
        EXPECT_FLOAT_EQ (out.getSample (0, 0), 0.1f) << rate;
        ProcessorTest::setPlain (processor, "gain", 1.0f);
        // Setting gain back to 1 and running one block applies it at once too, so the next rate
        // starts from gain 1.
        run ({ 0.0f }, { 0.0f });
    }
}
