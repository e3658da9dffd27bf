#include "engine/AudioMath.h"

#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <ostream>
#include <string>

namespace
{
struct ReadCase
{
    const char* name;
    int w;
    float d;
    float expected;
};

std::ostream& operator<< (std::ostream& out, const ReadCase& c)
{
    return out << c.name;
}

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

class ReadInterpolated : public ::testing::TestWithParam<ReadCase>
{
};
} // namespace

// A ten-sample circular buffer holding 10 n + 1 at index n, so every read names the two samples it mixed and
// every weight used here is exact. Delays count back from the write index w (0 = the sample at w) and are
// clamped to 1 .. 8 first.
TEST_P (ReadInterpolated, MixesTheTwoSamplesAroundTheDelayWithinTheBuffer)
{
    float buffer[10];
    for (int n = 0; n < 10; ++n)
        buffer[n] = 10.0f * static_cast<float> (n) + 1.0f;

    const auto& c = GetParam();
    EXPECT_EQ (AudioMath::readInterpolated (buffer, 10, c.w, c.d), c.expected);
}

INSTANTIATE_TEST_SUITE_P (Cases, ReadInterpolated,
    ::testing::Values (ReadCase { "quarter towards the older sample", 5, 2.25f, 0.75f * 31.0f + 0.25f * 21.0f },
        ReadCase { "whole delay reads one sample", 5, 3.0f, 21.0f },
        ReadCase { "newer sample wraps to the end", 1, 3.0f, 81.0f },
        ReadCase { "older sample wraps to the end", 2, 2.5f, 0.5f * 1.0f + 0.5f * 91.0f },
        ReadCase { "newer wraps with a fraction", 0, 1.5f, 0.5f * 91.0f + 0.5f * 81.0f },
        ReadCase { "below one reads one back", 5, 0.2f, 41.0f }, ReadCase { "zero reads one back", 0, 0.0f, 91.0f },
        ReadCase { "negative reads one back", 5, -3.0f, 41.0f },
        ReadCase { "not a number reads one back", 5, notANumber, 41.0f },
        ReadCase { "minus infinity reads one back", 5, -infinity, 41.0f },
        ReadCase { "past the end reads size - 2 back", 5, 100.0f, 71.0f },
        ReadCase { "infinity reads size - 2 back", 9, infinity, 11.0f }),
    [] (const ::testing::TestParamInfo<ReadCase>& info)
    {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum (static_cast<unsigned char> (ch)))
                ch = '_';
        return name;
    });
