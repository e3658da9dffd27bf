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
// instructions of their width. Only those need an instruction set, so only they carry one (and are not
// forced inline), and the path's entry point, built for that set, takes them in.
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
KELVO_ALWAYS_INLINE void gather (simd::Float4& out, const float* base, const simd::Int4& index) noexcept
{
    out = simd::Float4 { base[index[0]], base[index[1]], base[index[2]], base[index[3]] };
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

#if KELVO_X86_DISPATCH
// GCC 12 builds the sixteen-lane shuffle from zero-extended halves, a move more per half than one insert.
// The masked insert over itself sidesteps the undefined seed of the plain one (see gather below).
KELVO_TARGET_AVX512 inline void joinHalves (
    simd::Float16& out, const simd::Float8& low, const simd::Float8& high) noexcept
{
    const __m512d wide = _mm512_castps_pd (_mm512_castps256_ps512 ((__m256)low));
    out = (simd::Float16)_mm512_mask_insertf64x4 (wide, 0xFF, wide, (__m256d)high, 1);
}

// base[index], lane by lane, in one gather.
KELVO_TARGET_AVX2 inline void gather (simd::Float8& out, const float* base, const simd::Int8& index) noexcept
{
    out = (simd::Float8)_mm256_i32gather_ps (base, (__m256i)index, 4);
}

// GCC 12's unmasked AVX-512 gather seeds its result with an undefined vector that the compiler's own
// -Wmaybe-uninitialized then flags; the masked form with every lane on and a zero seed is the same gather.
KELVO_TARGET_AVX512 inline void gather (simd::Float16& out, const float* base, const simd::Int16& index) noexcept
{
    out = (simd::Float16)_mm512_mask_i32gather_ps (_mm512_setzero_ps(), 0xFFFF, (__m512i)index, base, 4);
}

// base[index] = value, lane by lane, in one scatter.
KELVO_TARGET_AVX512 inline void scatter (
    float* base, const simd::Int16 (&index)[1], const simd::Float16 (&value)[1]) noexcept
{
    _mm512_i32scatter_ps (base, (__m512i)index[0], (__m512)value[0], 4);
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
