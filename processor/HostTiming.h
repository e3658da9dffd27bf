#pragma once

#include <limits>

// What the tempo-synced LFO and the gate take from a host's tempo. A tempo of 1 BPM or less, NaN
// or infinite counts as 1 BPM, so that a confused host can never make them divide by zero or step
// by an infinity (their sample rates go through AudioLimits).
struct HostTiming
{
    static double usableTempo (double bpm) noexcept
    {
        return bpm > 1.0 && bpm <= std::numeric_limits<double>::max() ? bpm : 1.0;
    }
};
