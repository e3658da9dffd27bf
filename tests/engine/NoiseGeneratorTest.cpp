// The inline noise against the framework's generator it stands in for: the same numbers, bit for bit,
// whether drawn one at a time or filled a run at a time, and the draws after a fill go on from there.

#include "engine/NoiseGenerator.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

constexpr juce::int64 seeds[] = { 0, 1, 99, -1, 0x7fffffffffffffffLL, static_cast<juce::int64> (0x8000000000000000ULL),
    0x123456789abcLL };
} // namespace

TEST (NoiseGeneratorTest, DrawsTheFrameworksNumbers)
{
    for (const auto seed : seeds)
    {
        NoiseGenerator noise;
        noise.setSeed (seed);
        juce::Random random (seed);
        for (int i = 0; i < 1000; ++i)
            ASSERT_TRUE (sameBits (noise.nextFloat(), random.nextFloat())) << "seed " << seed << ", draw " << i;
    }
}

// Runs shorter than, equal to and past each multiple of the four interleaved runs, one after another.
TEST (NoiseGeneratorTest, FilledRunsMatchDrawsOneAtATime)
{
    const int lengths[] = { 0, 1, 3, 4, 5, 7, 8, 9, 128, 131, 2, 6 };
    const float gain = 0.35f;
    for (const auto seed : seeds)
    {
        NoiseGenerator noise;
        noise.setSeed (seed);
        juce::Random random (seed);
        int drawn = 0;
        for (const int length : lengths)
        {
            std::vector<float> filled (static_cast<size_t> (length) + 1, 7.0f);
            noise.fillBipolar (filled.data(), length, gain);
            for (int k = 0; k < length; ++k, ++drawn)
                ASSERT_TRUE (sameBits (filled[static_cast<size_t> (k)], (random.nextFloat() * 2.0f - 1.0f) * gain))
                    << "seed " << seed << ", number " << drawn << " (run of " << length << ")";
            EXPECT_EQ (filled[static_cast<size_t> (length)], 7.0f) << "wrote past the run";
        }
        ASSERT_TRUE (sameBits (noise.nextFloat(), random.nextFloat())) << "seed " << seed << ", after the runs";
    }
}
