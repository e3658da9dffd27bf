#pragma once

#include "engine/simd/Lanes.h"

#if KELVO_X86_DISPATCH
#include <immintrin.h>
#endif

// Lane-wise max and min as x86 forms them: a > b ? a : b and a < b ? a : b, so a NaN or an equal pair
// gives b. The order of the operands decides where a NaN goes, which is how the clamps built on them give
// std::clamp's answer. GCC 12 compiles such a select against a constant bound into a compare and a
// blend, two instructions more than the max or min it stands for, so eight lanes say it with the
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
// The eight-lane forms are reached through generic templates (the clamps). GCC inlines into each such
// template on its own before the template goes into its caller, so with a target attribute these would fail
// to inline even for a caller built for AVX2. The builtin needs no attribute and is checked where it lands
// instead: in a caller not built for AVX it fails to compile ("needs isa option -mavx") rather than becoming
// a call of AVX code, which a CPU without it would stop on. -Wpsabi warns of the 32-byte value in a function
// of no target; it never crosses a call, these being forced inline.
#if defined(__clang__)
// Clang (the sanitizer builds only) checks a builtin against its caller's targets before inlining, so there
// the intrinsic stays behind the attribute, as a call for a caller without AVX2.
KELVO_TARGET_AVX2 inline void maxOf (simd::Float8& out, const simd::Float8& a, const simd::Float8& b) noexcept
{
    out = (simd::Float8)_mm256_max_ps ((__m256)a, (__m256)b);
}

KELVO_TARGET_AVX2 inline void minOf (simd::Float8& out, const simd::Float8& a, const simd::Float8& b) noexcept
{
    out = (simd::Float8)_mm256_min_ps ((__m256)a, (__m256)b);
}
#else
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
KELVO_ALWAYS_INLINE void maxOf (simd::Float8& out, const simd::Float8& a, const simd::Float8& b) noexcept
{
    out = __builtin_ia32_maxps256 (a, b);
}

KELVO_ALWAYS_INLINE void minOf (simd::Float8& out, const simd::Float8& a, const simd::Float8& b) noexcept
{
    out = __builtin_ia32_minps256 (a, b);
}
#pragma GCC diagnostic pop
#endif
#endif

} // namespace LaneMinMax
