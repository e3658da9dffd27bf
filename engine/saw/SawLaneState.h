#pragma once

#include "engine/SuperSawCore.h"
#include "engine/saw/SawLaneKernel.h"

// The core's sixteen saw lanes as vectors of a lane width, moved between the core's arrays and the kernel.
// A single sample moves one vector at a time, from its loads to its stores, as GCC 12 would keep the whole
// state of four-lane vectors on the stack. The block render loads all lanes once, holds them in registers
// over a run of samples and stores them at its end. Settled lanes store neither gains, increments nor pans,
// which they leave as they were loaded.
template <int laneWidth> struct SuperSawCore::LaneState
{
    using Vector = typename simd::FloatLanes<laneWidth>::Vector;
    using Mask = typename simd::FloatLanes<laneWidth>::Mask;
    using Lanes = SawLaneKernel::SawLanes<Vector>;
    using Inputs = SawLaneKernel::StepInputs<Vector>;
    // The gates the block holds over a run.
    template <bool settled>
    using HeldGate = std::conditional_t<settled, SawLaneKernel::Running<Vector>, SawLaneKernel::StopLimit<Vector>>;
    static constexpr int vectors = laneCount / laneWidth;
    static_assert (laneCount == 16 && (laneWidth == 4 || laneWidth == 8 || laneWidth == 16), "the sums fold 16 lanes");

    // The lanes from base on; settled ones without the targets they no longer glide to.
    template <bool settled>
    static KELVO_ALWAYS_INLINE void loadLanes (Lanes& s, const SuperSawCore& core, int base) noexcept
    {
        simd::loadAligned (s.driftValue, core.driftValues + base);
        simd::loadAligned (s.driftTarget, core.driftTargets + base);
        simd::loadAligned (s.gainTarget, core.gainTargets + base);
        simd::loadAligned (s.gain, core.gains + base);
        simd::loadAligned (s.increment, core.increments + base);
        simd::loadAligned (s.left, core.panLeft + base);
        simd::loadAligned (s.right, core.panRight + base);
        simd::loadAligned (s.phase, core.phases + base);

        if constexpr (!settled)
        {
            simd::loadAligned (s.incrementTarget, core.incrementTargets + base);
            simd::loadAligned (s.leftTarget, core.panLeftTargets + base);
            simd::loadAligned (s.rightTarget, core.panRightTargets + base);
        }
    }

    // Drift values, and unless settled gains, increments and pans: what the first half of a step gives.
    template <bool settled>
    static KELVO_ALWAYS_INLINE void storeGlided (SuperSawCore& core, int base, const Lanes& s) noexcept
    {
        simd::storeAligned (core.driftValues + base, s.driftValue);
        if constexpr (!settled)
        {
            simd::storeAligned (core.gains + base, s.gain);
            simd::storeAligned (core.increments + base, s.increment);
            simd::storeAligned (core.panLeft + base, s.left);
            simd::storeAligned (core.panRight + base, s.right);
        }
    }

    template <bool settled>
    static KELVO_ALWAYS_INLINE void storeLanes (SuperSawCore& core, int base, const Lanes& s) noexcept
    {
        storeGlided<settled> (core, base, s);
        simd::storeAligned (core.phases + base, s.phase);
    }

    // One sample straight from and back to the core's arrays, a vector at a time, and its sums; a gliding
    // step that leaves every glide unchanged marks the core settled. Each half of the step stores what it
    // gives before the next half runs: the next sample's loads wait on those stores, and GCC 12 leaves
    // stores where the source puts them, so early ones make the gliding single sample measurably faster.
    template <bool settled>
    static KELVO_ALWAYS_INLINE void stepInPlace (
        SuperSawCore& core, const Inputs& in, float& left, float& right) noexcept
    {
        using Gate = std::conditional_t<settled, SawLaneKernel::Stopped<Vector>, SawLaneKernel::ZeroTarget<Vector>>;
        Vector partLeft[vectors], partRight[vectors];
        Mask moved {};

        for (int v = 0; v < vectors; ++v)
        {
            const int base = v * laneWidth;
            Lanes s;
            loadLanes<settled> (s, core, base);
            Gate gate;
            if constexpr (settled)
                SawLaneKernel::stoppedOf (gate, s.gainTarget, s.gain);
            else
                SawLaneKernel::zeroTargetOf (gate, s.gainTarget);

            Mask stopped;
            SawLaneKernel::glideStep (s, gate, in, stopped, moved);
            storeGlided<settled> (core, base, s);
            SawLaneKernel::sawStep (s, gate, in, stopped, partLeft[v], partRight[v]);
            simd::storeAligned (core.phases + base, s.phase);
        }

        if constexpr (!settled)
            core.smoothersSettled = !simd::anyLane (moved);

        SawLaneKernel::sumLanes (left, right, partLeft, partRight);
    }
};

// The lanes of a block, kept in registers over a run of samples with the gates of gliding or settled lanes.
template <int laneWidth, bool settled> struct SuperSawCore::HeldLanes
{
    using State = LaneState<laneWidth>;
    using Vector = typename State::Vector;
    static constexpr int vectors = State::vectors;

    typename State::Lanes lanes[vectors];
    typename State::template HeldGate<settled> gates[vectors];

    KELVO_ALWAYS_INLINE void load (const SuperSawCore& core) noexcept
    {
        for (int v = 0; v < vectors; ++v)
        {
            State::template loadLanes<settled> (lanes[v], core, v * laneWidth);
            if constexpr (settled)
                SawLaneKernel::runningOf (gates[v], lanes[v].gainTarget, lanes[v].gain);
            else
                SawLaneKernel::stopLimitOf (gates[v], lanes[v].gainTarget);
        }
    }

    KELVO_ALWAYS_INLINE void store (SuperSawCore& core) const noexcept
    {
        for (int v = 0; v < vectors; ++v)
            State::template storeLanes<settled> (core, v * laneWidth, lanes[v]);
    }

    // One sample of every lane, each lane's share of the left and right sums into partLeft and partRight;
    // returns whether any increment, gain or pan moved (never, when settled).
    KELVO_ALWAYS_INLINE bool advance (
        const typename State::Inputs& in, Vector (&partLeft)[vectors], Vector (&partRight)[vectors]) noexcept
    {
        typename State::Mask moved {};
        for (int v = 0; v < vectors; ++v)
            SawLaneKernel::step (lanes[v], gates[v], in, moved, partLeft[v], partRight[v]);

        if constexpr (settled)
            return false;
        else
            return simd::anyLane (moved);
    }

    // One sample of every lane and its sums.
    KELVO_ALWAYS_INLINE bool step (const typename State::Inputs& in, float& left, float& right) noexcept
    {
        Vector partLeft[vectors], partRight[vectors];
        const bool moved = advance (in, partLeft, partRight);
        SawLaneKernel::sumLanes (left, right, partLeft, partRight);
        return moved;
    }
};
