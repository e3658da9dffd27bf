#pragma once

#include "engine/AudioMath.h"
#include "engine/CompilerHints.h"

#include <cmath>

// sin (2 pi phase) for the sub oscillator, for one phase or, lane by lane, for a vector of them, with the
// same rounding. The library sine is a call per sample that also forces every live value of the loop out
// of registers.
namespace SubSine
{
// sin (2 pi x) for x within [0, 0.25]: an odd Taylor polynomial to the 11th power, within 1e-7.
template <class V> KELVO_ALWAYS_INLINE void ofFoldedPhase (V& out, const V& folded) noexcept
{
    const V u = AudioMath::twoPi * folded;
    const V u2 = u * u;
    out = u
        * (1.0f
            + u2
                * (-1.0f / 6.0f
                    + u2
                        * (1.0f / 120.0f
                            + u2 * (-1.0f / 5040.0f + u2 * (1.0f / 362880.0f + u2 * (-1.0f / 39916800.0f))))));
}

// Any finite phase; the phase folds to a quarter period.
KELVO_ALWAYS_INLINE float ofPhase (float phase) noexcept
{
    if (!(phase >= 0.0f && phase < 1.0f))
        phase -= std::floor (phase);

    const float y = phase - 0.5f; // sin (2 pi phase) = -sin (2 pi y)
    const float distance = std::abs (y);
    const float folded = distance > 0.25f ? 0.5f - distance : distance;
    float magnitude;
    ofFoldedPhase (magnitude, folded);
    return y < 0.0f ? magnitude : -magnitude;
}

// ofPhase lane by lane, for phases within [0, 1); the absolute value clears the sign bit.
template <class V> KELVO_ALWAYS_INLINE void ofPhases (V& out, const V& phase) noexcept
{
    using Mask = decltype (phase < phase);
    const V y = phase - 0.5f;
    const V distance = (V)((Mask)y & 0x7fffffff);
    const V folded = distance > 0.25f ? 0.5f - distance : distance;
    V magnitude;
    ofFoldedPhase (magnitude, folded);
    out = y < 0.0f ? magnitude : -magnitude;
}
} // namespace SubSine
