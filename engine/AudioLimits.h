#pragma once

#include <cmath>

// The largest sample rate and block size the plug-in prepares for. No audio interface runs faster
// than 1,536,000 Hz (32 x 48 kHz) and no host asks for blocks near 262,144 samples, yet a host's
// numbers are outside input: a finite absurd rate would size delay lines past what an int or the
// heap can hold. A rate above the maximum is prepared as the maximum, a larger block size as the
// largest one.
namespace AudioLimits
{
constexpr double maxSampleRate = 1536000.0;
constexpr int maxBlockSize = 262144;

// The rate a host's preparation stands for: a finite rate above the maximum is the maximum, an
// infinite one is no rate at all (0, which every stage floors). Anything else passes unchanged.
inline double preparedSampleRate (double rate) noexcept
{
    if (!(rate > maxSampleRate))
        return rate;
    return std::isinf (rate) ? 0.0 : maxSampleRate;
}

// A rate of at least floor (NaN gives floor), for stages that size nothing from it.
inline double atLeast (double rate, double floor = 1.0) noexcept
{
    return rate > floor ? rate : floor;
}

// A working rate for sizes and coefficients: at least floor (NaN, infinite and lower rates give
// floor) and at most the maximum.
inline double usableSampleRate (double rate, double floor = 1.0) noexcept
{
    if (!(rate > floor) || std::isinf (rate))
        return floor;
    return rate < maxSampleRate ? rate : maxSampleRate;
}
} // namespace AudioLimits
