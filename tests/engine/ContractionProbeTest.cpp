#include "engine/simd/ContractionProbe.h"
#include "engine/simd/SimdDispatch.h"

#include <gtest/gtest.h>

#include <cmath>

// (1 + 2^-12)^2 is 1 + 2^-11 + 2^-24, half a step above 1 + 2^-11: rounded on its own it ties down to
// 1 + 2^-11, and adding -(1 + 2^-11) gives 0. Fused, the product is not rounded and the sum is 2^-24.
// The shared code must round the product first (it is built with -ffp-contract=off), or the vector paths
// and the scalar readings part ways wherever a product meets a sum.
TEST (ContractionProbe, SharedCodeRoundsEachProductBeforeTheSumOnEveryPath)
{
    const float a = 1.0f + std::ldexp (1.0f, -12);
    const float c = -(1.0f + std::ldexp (1.0f, -11));
    const float fused = std::ldexp (1.0f, -24);
    ASSERT_EQ (std::fma (a, a, c), fused) << "the values no longer tell a fused sum from an unfused one";

    EXPECT_EQ (ContractionProbe::multiplyAdd (a, a, c), 0.0f) << "the generic build fuses";
    if (SimdDispatch::runsHere (SimdPath::avx2))
    {
        EXPECT_EQ (ContractionProbe::multiplyAddOnAvx2Path (a, a, c), 0.0f) << "the AVX2 build fuses";
    }
}
