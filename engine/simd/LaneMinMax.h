#pragma once

#include "engine/simd/Lanes.h"

#if KELVO_X86_DISPATCH
#include <immintrin.h>
#endif

// Lane-wise max and min as x86 forms them: a > b ? a : b and a < b ? a : b, so a NaN or an equal pair
// gives b. The order of the operands decides where a NaN goes, which is how the clamps built on them give
// std::clamp's answer. GCC 12 compiles such a select against a constant bound into a compare and a
// blend, two instructions more than the max or min it stands for, so eight AVX2 lanes say it with the
// instruction; other widths compile well from the select (sixteen lanes to a masked move).
namespace LaneMinMax
{
template <class V> KELVO_ALWAYS_INLINE void maxOf (V& out, const V& a, const V& b) noexcept
{
    out = a > b ? a : b;
}

template <class V> KELVO_ALWAYS_INLINE void minOf (V& out, const V& a, const V& b) noexcept
{
    out = a < b ? a : b;
}

#if KELVO_X86_DISPATCH
KELVO_TARGET_AVX2 inline void maxOf (simd::Float8& out, const simd::Float8& a, const simd::Float8& b) noexcept
{
    out = (simd::Float8)_mm256_max_ps ((__m256)a, (__m256)b);
}

KELVO_TARGET_AVX2 inline void minOf (simd::Float8& out, const simd::Float8& a, const simd::Float8& b) noexcept
{
    out = (simd::Float8)_mm256_min_ps ((__m256)a, (__m256)b);
}
#endif

} // namespace LaneMinMax
