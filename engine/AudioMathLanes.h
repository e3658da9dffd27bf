#pragma once

#include "engine/AudioMathFunctions.h"
#include "engine/CompilerHints.h"
#include "engine/simd/Lanes.h"

#include <cstdint>

// Lane forms of the sound's own functions: each lane gives the bits the float function gives that one value,
// from the same reduction and the same kernels, worked in double lanes. Where the scalar function picks a
// kernel by quarter turn, the lanes work both kernels and blend, since neighbouring lanes sit in different
// quarters.
namespace AudioMath
{
// AudioMath::sin of each lane, for lanes within the sine's reach (|x| below 1.6e6). A lane beyond it, infinite
// or NaN gives no defined value here, where the scalar sine gives NaN: the caller keeps its angles in reach.
// F is Float4 with D Double4, or Float8 with D Double8.
template <class D, class F> KELVO_ALWAYS_INLINE void sinLanes (F& out, const F& x) noexcept
{
    using Bits = simd::MaskOf<D>;
    static_assert (simd::widthOf<D> == simd::widthOf<F>, "a double lane for each float lane");

    const D wide = __builtin_convertvector(x, D);
    // The whole number of quarter turns sits in the low bits of the shifted sum, as nearestWhole leaves it;
    // its last two bits are the quarter, as the scalar reduction's cast reads them for every angle in reach.
    const D shifted = wide * Detail::twoOverPi + Detail::shifter;
    const D whole = shifted - Detail::shifter;
    D r;
    Detail::floatQuarterTurnsRemainder (r, wide, whole);
    const Bits quarter = (Bits) shifted & 3;

    D sine, cosine, v;
    Detail::sinOfFloatNearZero (sine, r);
    Detail::cosOfFloatNearZero (cosine, r);
    simd::blend (v, (quarter & 1) != 0, cosine, sine);
    // Negated by the sign bit, as -v negates one value, zeros included.
    v = (D) ((Bits) v ^ ((quarter & 2) << 62));

    F y = __builtin_convertvector(v, F);
    // A zero keeps its sign, as the scalar sine returns it unchanged.
    simd::blend (y, x == 0.0f, x, y);
    out = y;
}
} // namespace AudioMath
