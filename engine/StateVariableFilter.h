#pragma once

#include "engine/AudioMathFunctions.h"
#include "engine/CompilerHints.h"

#include <algorithm>
#include <cmath>

// The topology-preserving (trapezoidal) two-pole state-variable filter: how a cutoff and a damping become
// its coefficients, how the voice's resonance sets the damping and the level that offsets it, and the step
// of its two integrators. One stage's state is an SvfStage; the render loops keep the states of several
// stages side by side in the lanes of a vector and step them with the same templates.
namespace StateVariableFilter
{
// Damping 1/Q of a maximally flat stage.
constexpr float butterworthDamping = 1.4142f;

struct Coefficients
{
    float a1, a2, a3;
};

// The prewarped gain g = tan (pi fc / rate) for a cutoff kept within [10, 0.45 x rate]; a cutoff that is not
// a number ends at 10.
inline float prewarpedGain (float cutoffHz, double rate) noexcept
{
    const auto limit = static_cast<float> (0.45 * rate);
    const float fc = cutoffHz >= 10.0f ? std::min (cutoffHz, limit) : 10.0f;
    const float pi = 3.14159265358979323846f;
    return AudioMath::tan (pi * fc / static_cast<float> (rate));
}

inline Coefficients coefficientsOf (float g, float damping) noexcept
{
    const float a1 = 1.0f / (1.0f + g * (g + damping));
    const float a2 = g * a1;
    return { a1, a2, g * a2 };
}

// The resonant stage's damping: resonance 0 to 1 takes Q from 0.5 to 10.
KELVO_ALWAYS_INLINE float resonantDamping (float resonance) noexcept
{
    return 2.0f - std::clamp (resonance, 0.0f, 1.0f) * 1.9f;
}

// The output gain that offsets the resonant stage's boost: none up to a quarter, then a gentle cut.
KELVO_ALWAYS_INLINE float levelCompensation (float resonance) noexcept
{
    return resonance <= 0.25f ? 1.0f : 1.0f / ((resonance - 0.25f) * 1.2f + 1.0f);
}

// One trapezoidal step of the two integrators on input x, for a float or, lane by lane, for a vector of
// stages: gives the band-pass and low-pass outputs.
template <class T>
KELVO_ALWAYS_INLINE void tick (
    T& ic1, T& ic2, const T& x, const T& a1, const T& a2, const T& a3, T& band, T& low) noexcept
{
    const T d = x - ic2;
    band = a1 * ic1 + a2 * d;
    low = ic2 + a2 * ic1 + a3 * d;
    ic1 = 2.0f * band - ic1;
    ic2 = 2.0f * low - ic2;
}

// The high-pass output of the step that took input x to band and low.
template <class T> KELVO_ALWAYS_INLINE T highPassOf (const T& x, const T& damping, const T& band, const T& low) noexcept
{
    return x - damping * band - low;
}
} // namespace StateVariableFilter
