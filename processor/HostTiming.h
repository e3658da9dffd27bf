#pragma once

#include <limits>

// What the tempo-synced LFO and the gate take from a host. A tempo of 1 BPM or less, NaN or
// infinite counts as 1 BPM, and a sample rate below 1 Hz (or NaN) as 1 Hz, so that a confused host
// can never make them divide by zero or step by an infinity.
struct HostTiming
{
    static double usableTempo (double bpm) noexcept
    {
        return bpm > 1.0 && bpm <= std::numeric_limits<double>::max() ? bpm : 1.0;
    }

    static double usableSampleRate (double rate) noexcept { return rate > 1.0 ? rate : 1.0; }
};
