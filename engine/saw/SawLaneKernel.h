#pragma once

#include "engine/AudioMath.h"
#include "engine/CompilerHints.h"
#include "engine/simd/Lanes.h"

#include <limits>
#include <type_traits>

// One sample of a vector of polyBLEP saws, and the sum of all sixteen saw lanes, for four, eight or sixteen
// lanes to a vector. A step has no branches, so that it becomes straight vector code: a stopped saw (gain
// target 0, gain faded below 0.0001) keeps its phase and adds nothing. Each lane does exactly the arithmetic
// of the scalar reading, so phases match it bit for bit; only the final sum runs as a fixed pairwise tree
// instead of in index order, the same tree for every lane width. While gliding, increment, gain and pan each
// take a smoothing step; once a whole step leaves them unchanged they are settled, and the settled step skips
// their smoothing until the layout changes. The block render keeps the lanes in registers over a run of
// samples; a single sample loads and stores them around the two halves of the same step.
namespace SawLaneKernel
{
constexpr float maxEffectiveIncrement = 0.499f;
constexpr float stopGain = 0.0001f;
constexpr float minBandLimitedStep = 0.000001f;

// One vector of saws.
template <class V> struct SawLanes
{
    V driftValue, driftTarget, gainTarget, gain, increment, incrementTarget;
    V left, leftTarget, right, rightTarget, phase;
};

// What every saw of a sample shares, in lanes.
template <class V> struct StepInputs
{
    StepInputs (
        float depth, float sharedTerm, float pitchRatio, float smoothingCoeff, float driftSmoothingCoeff) noexcept
        : driftDepth (V {} + depth)
        , shared (V {} + sharedTerm)
        , pitch (V {} + pitchRatio)
        , smoothing (V {} + smoothingCoeff)
        , driftSmoothing (V {} + driftSmoothingCoeff)
    {
    }

    const V driftDepth, shared, pitch, smoothing, driftSmoothing;
};

// Which lanes stop, in one of four forms. A gliding lane stops once its gain target is 0 and its smoothed
// gain falls below 0.0001; a settled lane is stopped if it was so when it settled. The block render holds a
// vector form over a run of samples: a limit that one comparison checks (-inf with a nonzero gain target,
// a mask GCC 12 keeps in mask registers for sixteen lanes), and a factor of 0 or 1 for the phase step. A
// single sample, which reads the gains anyway, takes the masks straight from them. The two settled forms
// part only on a phase step that is not finite (0 times it is not 0), so each render keeps its own.
template <class V> struct StopLimit
{
    static constexpr bool settled = false;
    V limit;
};

template <class V> struct ZeroTarget
{
    static constexpr bool settled = false;
    simd::MaskOf<V> mask;
};

template <class V> struct Running
{
    static constexpr bool settled = true;
    V factor;
};

template <class V> struct Stopped
{
    static constexpr bool settled = true;
    simd::MaskOf<V> mask;
};

template <class V> KELVO_ALWAYS_INLINE void stopLimitOf (StopLimit<V>& out, const V& gainTarget) noexcept
{
    const V zero {};
    simd::blend (out.limit, gainTarget == zero, zero + stopGain, zero - std::numeric_limits<float>::infinity());
}

template <class V> KELVO_ALWAYS_INLINE void zeroTargetOf (ZeroTarget<V>& out, const V& gainTarget) noexcept
{
    out.mask = gainTarget == V {};
}

template <class V> KELVO_ALWAYS_INLINE void stoppedOf (Stopped<V>& out, const V& gainTarget, const V& gain) noexcept
{
    const V zero {};
    out.mask = (gainTarget == zero) & (gain < zero + stopGain);
}

template <class V> KELVO_ALWAYS_INLINE void runningOf (Running<V>& out, const V& gainTarget, const V& gain) noexcept
{
    const V zero {};
    Stopped<V> stopped;
    stoppedOf (stopped, gainTarget, gain);
    simd::blend (out.factor, stopped.mask, zero, zero + 1.0f);
}

template <class V>
KELVO_ALWAYS_INLINE void stopsAt (simd::MaskOf<V>& stopped, const StopLimit<V>& gate, const V& smoothedGain) noexcept
{
    stopped = smoothedGain < gate.limit;
}

template <class V>
KELVO_ALWAYS_INLINE void stopsAt (simd::MaskOf<V>& stopped, const ZeroTarget<V>& gate, const V& smoothedGain) noexcept
{
    stopped = gate.mask & (smoothedGain < V {} + stopGain);
}

// The phase a step by dt leads to, wrapped into [0, 1); a stopped lane keeps its phase.
template <class V>
KELVO_ALWAYS_INLINE void advancePhase (V& phase, const V& dt, const simd::MaskOf<V>& stopped) noexcept
{
    const V one = V {} + 1.0f;
    const V current = phase;
    const V advanced = current + dt;
    const V wrapped = advanced >= one ? advanced - one : advanced;
    simd::blend (phase, stopped, current, wrapped);
}

// A stopped lane advances by exactly 0 and so keeps its phase (always within [0, 1)).
template <class V> KELVO_ALWAYS_INLINE void advancePhase (V& phase, const V& dt, const Running<V>& gate) noexcept
{
    const V one = V {} + 1.0f;
    const V advanced = phase + dt * gate.factor;
    phase = advanced >= one ? advanced - one : advanced;
}

template <class V> KELVO_ALWAYS_INLINE void advancePhase (V& phase, const V& dt, const Stopped<V>& gate) noexcept
{
    advancePhase (phase, dt, gate.mask);
}

// The polyBLEP saw of each lane at phase (within [0, 1)) stepping by dt, times gain. One division serves
// both edges, as only one can apply to a lane; lanes without the correction divide by 1 and discard the
// quotient. Steps too small to band-limit get no correction.
template <class V> KELVO_ALWAYS_INLINE void polyBlepSaw (V& out, const V& phase, const V& dt, const V& gain) noexcept
{
    const V zero {};
    const V one = zero + 1.0f;
    const auto bandLimited = dt >= zero + minBandLimitedStep;
    const auto nearStart = phase < dt;
    const auto nearEnd = phase > one - dt;
    const V divisor = bandLimited ? dt : one;
    const V t = (nearStart ? phase : phase - one) / divisor;
    const V square = t * t;
    const V twice = 2.0f * t;
    const V endCorrection = nearEnd ? square + twice + one : zero;
    const V blep = nearStart ? twice - square - one : endCorrection;
    const V correction = bandLimited ? blep : zero;
    out = (2.0f * phase - one - correction) * gain;
}

// Increment, gain and pan one smoothing step towards their targets. A lane the gate stops gets a gain of
// exactly 0, increment and pan at their targets. Sets stopped, and adds to moved the lanes where any of them
// changed.
template <class V, class Gate>
KELVO_ALWAYS_INLINE void glide (
    SawLanes<V>& s, const Gate& gate, const V& smoothing, simd::MaskOf<V>& stopped, simd::MaskOf<V>& moved) noexcept
{
    V smoothedGain = s.gain, smoothedIncrement = s.increment, smoothedLeft = s.left, smoothedRight = s.right;
    AudioMath::glideTowards (smoothedGain, s.gainTarget, smoothing);
    AudioMath::glideTowards (smoothedIncrement, s.incrementTarget, smoothing);
    AudioMath::glideTowards (smoothedLeft, s.leftTarget, smoothing);
    AudioMath::glideTowards (smoothedRight, s.rightTarget, smoothing);
    stopsAt (stopped, gate, smoothedGain);

    V newGain, newIncrement, newLeft, newRight;
    simd::blend (newGain, stopped, V {}, smoothedGain);
    simd::blend (newIncrement, stopped, s.incrementTarget, smoothedIncrement);
    simd::blend (newLeft, stopped, s.leftTarget, smoothedLeft);
    simd::blend (newRight, stopped, s.rightTarget, smoothedRight);

    moved |= (newGain != s.gain) | (newIncrement != s.increment) | (newLeft != s.left) | (newRight != s.right);
    s.gain = newGain;
    s.increment = newIncrement;
    s.left = newLeft;
    s.right = newRight;
}

// The first half of a sample of one vector of saws: drift, and the glide unless the gate is a settled one;
// sets stopped while gliding.
template <class V, class Gate>
KELVO_ALWAYS_INLINE void glideStep (SawLanes<V>& s, const Gate& gate, const StepInputs<V>& in, simd::MaskOf<V>& stopped,
    simd::MaskOf<V>& moved) noexcept
{
    AudioMath::glideTowards (s.driftValue, s.driftTarget, in.driftSmoothing);
    if constexpr (!Gate::settled)
        glide (s, gate, in.smoothing, stopped, moved);
}

// The second half: the drifting and clamped phase step, the saw and the phase wrap. Each lane's share of the
// left and right sums goes to partLeft and partRight.
template <class V, class Gate>
KELVO_ALWAYS_INLINE void sawStep (SawLanes<V>& s, const Gate& gate, const StepInputs<V>& in,
    const simd::MaskOf<V>& stopped, V& partLeft, V& partRight) noexcept
{
    const V one = V {} + 1.0f;
    const V maxStep = V {} + maxEffectiveIncrement;

    V dt = (one + in.driftDepth * (0.7f * s.driftValue + in.shared)) * s.increment * in.pitch;
    dt = dt > maxStep ? maxStep : dt;

    V y;
    polyBlepSaw (y, s.phase, dt, s.gain);

    if constexpr (Gate::settled)
        advancePhase (s.phase, dt, gate);
    else
        advancePhase (s.phase, dt, stopped);

    // A stopped lane's gain is exactly 0, so it adds a zero to the sum.
    partLeft = y * s.left;
    partRight = y * s.right;
}

// One sample of one vector of saws.
template <class V, class Gate>
KELVO_ALWAYS_INLINE void step (SawLanes<V>& s, const Gate& gate, const StepInputs<V>& in, simd::MaskOf<V>& moved,
    V& partLeft, V& partRight) noexcept
{
    simd::MaskOf<V> stopped;
    glideStep (s, gate, in, stopped, moved);
    sawStep (s, gate, in, stopped, partLeft, partRight);
}

// Lanes 0..15 of x summed as lane i with i + 8, then i + 4, giving four partial sums.
template <class V, int vectors> KELVO_ALWAYS_INLINE void foldToFour (simd::Float4& out, const V (&x)[vectors]) noexcept
{
    static_assert (vectors * simd::widthOf<V> == 16, "the fold sums 16 lanes");
    simd::Float4 low, high;

    if constexpr (vectors == 1)
    {
        simd::Float8 lowEight, highEight;
        simd::splitHalves (lowEight, highEight, x[0]);
        simd::splitHalves (low, high, simd::Float8 (lowEight + highEight));
    }
    else if constexpr (vectors == 2)
    {
        simd::splitHalves (low, high, simd::Float8 (x[0] + x[1]));
    }
    else
    {
        low = x[0] + x[2];
        high = x[1] + x[3];
    }

    out = low + high;
}

// The last two folds of one sample's sums: lanes 0 + 2 and 1 + 3, then the two halves, left and right side
// by side.
KELVO_ALWAYS_INLINE void sumSides (
    float& left, float& right, const simd::Float4& left4, const simd::Float4& right4) noexcept
{
    simd::Float4 pairs;
    simd::foldLanes<2> (pairs, left4, right4);
    const simd::Float4 total = pairs + __builtin_shufflevector (pairs, pairs, 1, 0, 3, 2);
    left = total[0];
    right = total[2];
}

// The sums of one sample's lane shares.
template <class V, int vectors>
KELVO_ALWAYS_INLINE void sumLanes (
    float& left, float& right, const V (&partLeft)[vectors], const V (&partRight)[vectors]) noexcept
{
    simd::Float4 left4, right4;
    foldToFour (left4, partLeft);
    foldToFour (right4, partRight);
    sumSides (left, right, left4, right4);
}

// Four partial sums of left and of right, for the lane widths that keep them in vectors of four.
struct QuadPair
{
    simd::Float4 left, right;
};

using simd::foldLanes;

template <int apart> KELVO_ALWAYS_INLINE void foldLanes (QuadPair& out, const QuadPair& a, const QuadPair& b) noexcept
{
    foldLanes<apart> (out.left, a.left, b.left);
    foldLanes<apart> (out.right, a.right, b.right);
}

// The four partial sums of foldToFour for left and for right: side by side in one vector for eight and
// sixteen lanes (left in lanes 0..3), as two vectors for four.
template <class V> using Folded = std::conditional_t<simd::widthOf<V> == 4, QuadPair, simd::Float8>;

template <class V, int vectors>
KELVO_ALWAYS_INLINE void foldToFours (
    Folded<V>& out, const V (&partLeft)[vectors], const V (&partRight)[vectors]) noexcept
{
    if constexpr (simd::widthOf<V> == 4)
    {
        foldToFour (out.left, partLeft);
        foldToFour (out.right, partRight);
    }
    else
    {
        simd::Float8 eightLeft, eightRight;
        if constexpr (vectors == 1)
        {
            simd::Float8 lowLeft, highLeft, lowRight, highRight;
            simd::splitHalves (lowLeft, highLeft, partLeft[0]);
            simd::splitHalves (lowRight, highRight, partRight[0]);
            eightLeft = lowLeft + highLeft;
            eightRight = lowRight + highRight;
        }
        else
        {
            eightLeft = partLeft[0] + partLeft[1];
            eightRight = partRight[0] + partRight[1];
        }
        out = __builtin_shufflevector (eightLeft, eightRight, 0, 1, 2, 3, 8, 9, 10, 11)
            + __builtin_shufflevector (eightLeft, eightRight, 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

// The sums of four samples from their folds, each by the same additions as sumLanes's, in the same order;
// only the shuffles are shared between the samples.
template <class V> KELVO_ALWAYS_INLINE void sumFour (const Folded<V> (&folded)[4], float* left, float* right) noexcept
{
    Folded<V> pairs01, pairs23, totals;
    foldLanes<2> (pairs01, folded[0], folded[1]);
    foldLanes<2> (pairs23, folded[2], folded[3]);
    foldLanes<1> (totals, pairs01, pairs23);

    if constexpr (simd::widthOf<V> == 4)
    {
        simd::store (left, totals.left);
        simd::store (right, totals.right);
    }
    else
    {
        simd::Float4 leftTotals, rightTotals;
        simd::splitHalves (leftTotals, rightTotals, totals);
        simd::store (left, leftTotals);
        simd::store (right, rightTotals);
    }
}
} // namespace SawLaneKernel
