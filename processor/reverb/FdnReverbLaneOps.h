#pragma once

#include "engine/simd/Lanes.h"

#include <type_traits>
#include <utility>

#if KELVO_X86_DISPATCH
#include <immintrin.h>
#endif

// The few steps of the reverb's lane loops that a plain lane expression does not say, each written once.
// The butterfly's partner swaps and lane picks are constant shuffles, which the compiler lowers to one
// permute and one blend per stage at any width. The gather and scatter come in a portable form, one lane
// at a time, for the widths that have no instruction for them (four lanes everywhere, eight for the
// scatter); the AVX2 and AVX-512 gathers, the AVX-512 scatter and the sixteen-lane join are the x86
// instructions of their width. Only those need an instruction set, and they take it from their caller, so
// code built for no such set cannot reach them (below).
namespace FdnReverbLaneOps
{
// One stage of the Walsh-Hadamard butterfly: lane n meets lane n ^ apart; the lane with that bit clear
// keeps a + b, its partner a - b, both formed from the same two values.
template <int apart, class V, int... lane>
KELVO_ALWAYS_INLINE void butterflyStage (V& x, std::integer_sequence<int, lane...>) noexcept
{
    constexpr int width = simd::widthOf<V>;
    const V partner = __builtin_shufflevector (x, x, (lane ^ apart)...);
    const V sum = x + partner;
    const V difference = partner - x;
    x = __builtin_shufflevector (sum, difference, ((lane & apart) != 0 ? lane + width : lane)...);
}

// Every butterfly stage within one vector, the nearest partners first.
template <class V> KELVO_ALWAYS_INLINE void butterflies (V& x) noexcept
{
    constexpr auto lanes = std::make_integer_sequence<int, simd::widthOf<V>> {};
    butterflyStage<1> (x, lanes);
    butterflyStage<2> (x, lanes);
    if constexpr (simd::widthOf<V> >= 8)
        butterflyStage<4> (x, lanes);
    if constexpr (simd::widthOf<V> == 16)
        butterflyStage<8> (x, lanes);
}

// Double lanes of the same count as the float lanes of V.
template <class V> using DoublesOf = std::conditional_t<simd::widthOf<V> == 4, simd::Double4, simd::Double8>;

template <class V, int... lane>
KELVO_ALWAYS_INLINE void joinHalves (typename simd::FloatLanes<2 * simd::widthOf<V>>::Vector& out, const V& low,
    const V& high, std::integer_sequence<int, lane...>) noexcept
{
    out = __builtin_shufflevector (low, high, lane...);
}

// Float lanes of twice the width, low half first.
template <class V>
KELVO_ALWAYS_INLINE void joinHalves (
    typename simd::FloatLanes<2 * simd::widthOf<V>>::Vector& out, const V& low, const V& high) noexcept
{
    joinHalves (out, low, high, std::make_integer_sequence<int, 2 * simd::widthOf<V>> {});
}

// base[index], lane by lane, one load each.
template <class V, class I, int... lane>
KELVO_ALWAYS_INLINE void gatherByLane (
    V& out, const float* base, const I& index, std::integer_sequence<int, lane...>) noexcept
{
    out = V { base[index[lane]]... };
}

KELVO_ALWAYS_INLINE void gather (simd::Float4& out, const float* base, const simd::Int4& index) noexcept
{
    gatherByLane (out, base, index, std::make_integer_sequence<int, 4> {});
}

// base[index] = value, lane by lane, for vectors without a scatter: their lanes go out one by one from a
// copy on the stack, in lane order.
template <class V, class I, int count>
KELVO_ALWAYS_INLINE void scatter (float* base, const I (&index)[count], const V (&value)[count]) noexcept
{
    constexpr int width = simd::widthOf<V>;
    alignas (sizeof (V)) int indices[count * width];
    alignas (sizeof (V)) float values[count * width];
    for (int h = 0; h < count; ++h)
    {
        simd::storeAligned (values + width * h, value[h]);
        simd::storeAligned (indices + width * h, index[h]);
    }
    for (int n = 0; n < count * width; ++n)
        base[indices[n]] = values[n];
}

#if KELVO_X86_DISPATCH && !defined(__clang__)
// GCC: each x86 step is its instruction's builtin in a function of no target, forced inline. GCC checks a
// builtin where it lands, after inlining, so the width-generic lane templates between a path's entry point
// and these steps need no target of their own, while a caller not built for the instruction set fails to
// compile ("needs isa option") instead of becoming a call of AVX code, which a CPU without it would stop on.
// (A target attribute here would be checked against each generic template on its own, and fail even for a
// caller built for AVX2.) -Wpsabi warns of the wide values in functions of no target; they never cross a
// call, these being forced inline.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
// GCC 12 builds the sixteen-lane shuffle from zero-extended halves, a move more per half than one insert.
// The masked insert over itself sidesteps the undefined seed of the plain one (see gather below).
KELVO_ALWAYS_INLINE void joinHalves (simd::Float16& out, const simd::Float8& low, const simd::Float8& high) noexcept
{
    const simd::Double8 wide = (simd::Double8)__builtin_ia32_ps512_256ps (low);
    out = (simd::Float16)__builtin_ia32_insertf64x4_mask (wide, (simd::Double4)high, 1, wide, 0xFF);
}

// base[index], lane by lane, in one gather; every lane's mask bit is set.
KELVO_ALWAYS_INLINE void gather (simd::Float8& out, const float* base, const simd::Int8& index) noexcept
{
    const simd::Float8 everyLane = (simd::Float8) (simd::Int8 {} - 1);
    out = __builtin_ia32_gathersiv8sf (simd::Float8 {}, base, index, everyLane, 4);
}

// GCC 12's unmasked AVX-512 gather seeds its result with an undefined vector that the compiler's own
// -Wmaybe-uninitialized then flags; the masked form with every lane on and a zero seed is the same gather.
KELVO_ALWAYS_INLINE void gather (simd::Float16& out, const float* base, const simd::Int16& index) noexcept
{
    out = __builtin_ia32_gathersiv16sf (simd::Float16 {}, base, index, 0xFFFF, 4);
}

// base[index] = value, lane by lane, in one scatter.
KELVO_ALWAYS_INLINE void scatter (float* base, const simd::Int16 (&index)[1], const simd::Float16 (&value)[1]) noexcept
{
    __builtin_ia32_scattersiv16sf (base, 0xFFFF, index[0], value[0], 4);
}
#pragma GCC diagnostic pop
#elif KELVO_X86_DISPATCH
// Clang (the sanitizer builds only) checks a builtin, and a forced-inline function of a target, against the
// function it is written in, so these steps could carry an instruction set only if every lane template
// between them and a path's entry point did. There the wide gathers take their lanes one by one like the
// four-lane one, and the join and the scatter are the portable forms above: any caller may run them, and
// they move the same values.
KELVO_ALWAYS_INLINE void gather (simd::Float8& out, const float* base, const simd::Int8& index) noexcept
{
    gatherByLane (out, base, index, std::make_integer_sequence<int, 8> {});
}

KELVO_ALWAYS_INLINE void gather (simd::Float16& out, const float* base, const simd::Int16& index) noexcept
{
    gatherByLane (out, base, index, std::make_integer_sequence<int, 16> {});
}
#endif

// width doubles from source, rounded to floats.
template <class V> KELVO_ALWAYS_INLINE void loadDoublesAsFloats (V& out, const double* source) noexcept
{
    if constexpr (simd::widthOf<V> == 4)
    {
        simd::Double4 wide;
        simd::load (wide, source);
        out = __builtin_convertvector(wide, V);
    }
    else
    {
        using Half = typename simd::FloatLanes<simd::widthOf<V> / 2>::Vector;
        DoublesOf<Half> low, high;
        simd::load (low, source);
        simd::load (high, source + simd::widthOf<Half>);
        joinHalves (out, __builtin_convertvector(low, Half), __builtin_convertvector(high, Half));
    }
}
} // namespace FdnReverbLaneOps
