#pragma once

#include "engine/simd/Lanes.h"

#if KELVO_X86_DISPATCH
#include <immintrin.h>
#endif

// Lane-wise max and min as x86 forms them: a > b ? a : b and a < b ? a : b, so a NaN or an equal pair
// gives b. The order of the operands decides where a NaN goes, which is how the clamps built on them give
// std::clamp's answer. GCC 12 compiles such a select against a constant bound into a compare and a
// blend, two instructions more than the max or min it stands for, so under GCC eight lanes say it with the
// instruction; other widths compile well from the select (sixteen lanes to a masked move), and so does every
// width under Clang (the sanitizer builds), which forms the max or min from the select itself and so needs
// no instruction set of its own: a caller built for none gets none.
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

#if KELVO_X86_DISPATCH && !defined(__clang__)
// The eight-lane forms are reached through generic templates (the clamps). GCC inlines into each such
// template on its own before the template goes into its caller, so with a target attribute these would fail
// to inline even for a caller built for AVX2. The builtin needs no attribute and is checked where it lands
// instead: in a caller not built for AVX it fails to compile ("needs isa option -mavx") rather than becoming
// a call of AVX code, which a CPU without it would stop on. -Wpsabi warns of the 32-byte value in a function
// of no target; it never crosses a call, these being forced inline.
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

} // namespace LaneMinMax
