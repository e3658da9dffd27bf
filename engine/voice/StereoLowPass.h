#pragma once

#include "engine/CompilerHints.h"
#include "engine/StateVariableFilter.h"
#include "engine/SvfStage.h"
#include "engine/simd/Lanes.h"

#include <cmath>

// The resonant or the Butterworth low-pass stage of both channels: left and right side by side in lanes 0
// and 1 of a vector, the other two lanes 0, each lane rounding as a scalar stage would.
struct StereoLowPass
{
    simd::Float4 ic1eq, ic2eq;

    // Lane 0 from one stage, lane 1 from the other.
    static StereoLowPass of (const SvfStage& left, const SvfStage& right) noexcept
    {
        return { simd::Float4 { left.ic1eq, right.ic1eq, 0.0f, 0.0f },
            simd::Float4 { left.ic2eq, right.ic2eq, 0.0f, 0.0f } };
    }

    void writeBack (SvfStage& left, SvfStage& right) const noexcept
    {
        left.ic1eq = ic1eq[0];
        left.ic2eq = ic2eq[0];
        right.ic1eq = ic1eq[1];
        right.ic2eq = ic2eq[1];
    }

    KELVO_ALWAYS_INLINE simd::Float4 process (
        const simd::Float4& x, const simd::Float4& a1, const simd::Float4& a2, const simd::Float4& a3) noexcept
    {
        simd::Float4 band, low;
        StateVariableFilter::tick (ic1eq, ic2eq, x, a1, a2, a3, band, low);
        return low;
    }

    // What the runaway guard sums of one channel's state.
    KELVO_ALWAYS_INLINE float stateSize (int lane) const noexcept
    {
        return std::abs (ic1eq[lane]) + std::abs (ic2eq[lane]);
    }

    void clear() noexcept { ic1eq = ic2eq = simd::Float4 {}; }
};
