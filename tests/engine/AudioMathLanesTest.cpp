#include "engine/AudioMathLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

// The lane sine against the float sine it stands for: every lane must give the same bits, whichever quarter
// turn its neighbours sit in.
namespace
{
std::vector<float> sineArguments()
{
    std::vector<float> xs;
    // a dense sweep of the chorus's range, and of a few turns either side of zero
    for (int i = 0; i < 200000; ++i)
        xs.push_back (6.2831855f * static_cast<float> (i) / 200000.0f);
    for (int i = 0; i < 100000; ++i)
        xs.push_back (-40.0f + 80.0f * static_cast<float> (i) / 100000.0f);
    // the floats either side of every eighth of a turn up to two turns, where the quarter and the kernel change
    for (int k = -16; k <= 16; ++k)
    {
        float x = static_cast<float> (k * 0.7853981633974483);
        for (int step = 0; step < 3; ++step)
            x = std::nextafter (x, -1.0e9f);
        for (int step = 0; step < 7; ++step, x = std::nextafter (x, 1.0e9f))
            xs.push_back (x);
    }
    // zeros of both signs, denormals, and large arguments inside the sine's reach
    for (const float x : { 0.0f, -0.0f, 1.0e-40f, -1.0e-40f, 1.0e-20f, 3.0e4f, -7.5e4f, 1.0e6f, -1.6e6f })
        xs.push_back (x);
    // each vector mixes points from far apart
    for (size_t i = 0; i + 1 < xs.size(); i += 5)
        std::swap (xs[i], xs[xs.size() - 1 - i]);
    while (xs.size() % 8 != 0)
        xs.push_back (1.0f);
    return xs;
}

template <class D, class F> void expectEveryLaneIsTheFloatSine (const std::vector<float>& xs)
{
    constexpr int width = simd::widthOf<F>;
    int mismatches = 0;
    for (size_t i = 0; i < xs.size(); i += width)
    {
        F x, y;
        simd::load (x, xs.data() + i);
        AudioMath::sinLanes<D> (y, x);
        for (int lane = 0; lane < width; ++lane)
        {
            const float expected = AudioMath::sin (xs[i + size_t (lane)]);
            const float got = y[lane];
            if (std::memcmp (&expected, &got, sizeof got) != 0 && ++mismatches <= 5)
                ADD_FAILURE() << width << " lanes, sin (" << xs[i + size_t (lane)] << "): " << got << " instead of "
                              << expected;
        }
    }
    EXPECT_EQ (mismatches, 0);
}
} // namespace

TEST (AudioMathLanes, EveryLaneOfTheSineIsTheFloatSineToTheBit)
{
    const std::vector<float> xs = sineArguments();
    expectEveryLaneIsTheFloatSine<simd::Double4, simd::Float4> (xs);
    expectEveryLaneIsTheFloatSine<simd::Double8, simd::Float8> (xs);
}
