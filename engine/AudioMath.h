#pragma once

#include "engine/AudioLimits.h"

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
    return 1.0f - std::exp (-1.0f / (seconds * static_cast<float> (AudioLimits::atLeast (sampleRate))));
}

// y (27 + y^2) / (27 + 9 y^2) for y already within -3..3: a rational tanh with slope 1 at 0 that
// reaches 1 at +-3 (one rounding step above it just below 3). The square is formed once.
inline float rationalTanh (float y) noexcept
{
    const float square = y * y;
    return y * (27.0f + square) / (27.0f + 9.0f * square);
}

// Linear interpolation d samples back from index w of a circular buffer: d is clamped to
// 1 .. size - 2 first, and a NaN delay lands on the shortest one rather than an undefined index.
inline float readInterpolated (const float* buffer, int bufferSize, int w, float d) noexcept
{
    const float maxDelay = static_cast<float> (bufferSize - 2);
    d = d > 1.0f ? d : 1.0f;
    d = d < maxDelay ? d : maxDelay;
    const int k = static_cast<int> (d);
    const float f = d - static_cast<float> (k);
    int a = w - k;
    if (a < 0)
        a += bufferSize;
    int b = a - 1;
    if (b < 0)
        b += bufferSize;
    return buffer[a] * (1.0f - f) + buffer[b] * f;
}
} // namespace AudioMath
