#pragma once

#include "engine/AudioLimits.h"
#include "engine/AudioMathFunctions.h"
#include "engine/CompilerHints.h"
#include "engine/DelayLanes.h"
#include "engine/simd/LaneMinMax.h"

#include <cmath>

// Small pieces of arithmetic that the voices and the processor's effects share, so each has one
// reading. All single precision unless a name says otherwise.
namespace AudioMath
{
constexpr float twoPi = 6.28318530717958647692f;
constexpr double twoPiDouble = 6.283185307179586476925286766559;

// 0..1; not a number gives 0.
inline float clampUnit (float value) noexcept
{
    if (!(value > 0.0f))
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

// A choice parameter's index: nearest integer, ties to even under the default rounding mode; not a
// number reads as 0 and huge values stay inside int so the conversion is defined.
inline int roundChoice (float value) noexcept
{
    if (!(value == value))
        return 0;
    const float limited = value < -1.0e9f ? -1.0e9f : (value > 1.0e9f ? 1.0e9f : value);
    return static_cast<int> (std::nearbyint (limited));
}

// Coefficient c of a one-pole smoother x += (target - x) c with time constant seconds; the rate is
// taken as at least 1 (NaN as 1).
inline float onePoleCoefficient (float seconds, double sampleRate) noexcept
{
    return 1.0f - AudioMath::exp (-1.0f / (seconds * static_cast<float> (AudioLimits::atLeast (sampleRate))));
}

// x moved a share c of the way to target: the one-pole glide of every smoother, for a float or, lane by
// lane, for a vector (c may be a float for either).
template <class T, class C> KELVO_ALWAYS_INLINE void glideTowards (T& x, const T& target, const C& c) noexcept
{
    x = x + (target - x) * c;
}

// The one-pole glide would leave the value as it is: a smoother at its fixed point.
KELVO_ALWAYS_INLINE bool glideIsStill (float value, float target, float coeff) noexcept
{
    float next = value;
    glideTowards (next, target, coeff);
    return next == value;
}

// std::clamp (x, -3, 3), for a float or lane by lane: below the low end, else above the high end, else the
// value, so a NaN stays NaN.
template <class T> KELVO_ALWAYS_INLINE void clampToThree (T& out, const T& x) noexcept
{
    const T three = T {} + 3.0f;
    LaneMinMax::maxOf (out, -three, x);
    LaneMinMax::minOf (out, three, out);
}

// y (27 + y^2) / (27 + 9 y^2) for y already within -3..3: a rational tanh with slope 1 at 0 that reaches 1
// at +-3 (one rounding step above it just below 3). The square is formed once.
template <class T> KELVO_ALWAYS_INLINE void rationalTanh (T& out, const T& y) noexcept
{
    const T square = y * y;
    out = y * (27.0f + square) / (27.0f + 9.0f * square);
}

inline float rationalTanh (float y) noexcept
{
    float out;
    rationalTanh<float> (out, y);
    return out;
}

// Linear interpolation d samples back from index w of a circular buffer: d is clamped to
// 1 .. size - 2 first, and a NaN delay lands on the shortest one rather than an undefined index.
// The one-lane form of the vector loops' delay reads.
inline float readInterpolated (const float* buffer, int bufferSize, int w, float d) noexcept
{
    DelayLanes::clampDelay (d, static_cast<float> (bufferSize - 2));
    int newer, older;
    float f, out;
    DelayLanes::locate (newer, older, f, d, w, bufferSize);
    DelayLanes::interpolate (out, buffer[newer], buffer[older], f);
    return out;
}
} // namespace AudioMath
