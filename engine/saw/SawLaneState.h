#pragma once

#include "engine/SuperSawCore.h"
#include "engine/saw/SawLaneKernel.h"

// The core's sixteen saw lanes as vectors of a lane width, moved between the core's arrays and the kernel.
// The block render loads them once, keeps them in registers over a run of samples and stores them at its
// end; a single sample moves one vector at a time, from its loads to its stores, as GCC 12 keeps the whole
// state of four-lane vectors on the stack. Gliding lanes are loaded with their stop limits, settled ones
// with their running factors, and settled lanes store neither gains, increments nor pans, which they leave
// as they were loaded.
template <int laneWidth> struct SuperSawCore::LaneState
{
    using Vector = typename simd::FloatLanes<laneWidth>::Vector;
    using Mask = typename simd::FloatLanes<laneWidth>::Mask;
    using Lanes = SawLaneKernel::SawLanes<Vector>;
    using Inputs = SawLaneKernel::StepInputs<Vector>;
    static constexpr int vectors = laneCount / laneWidth;
    static_assert (laneCount == 16 && (laneWidth == 4 || laneWidth == 8 || laneWidth == 16), "the sums fold 16 lanes");

    Lanes lanes[vectors];
    Vector gates[vectors];

    // The lanes from base on.
    template <bool settled>
    static KELVO_ALWAYS_INLINE void loadLanes (Lanes& s, Vector& gate, const SuperSawCore& core, int base) noexcept
    {
        simd::loadAligned (s.driftValue, core.driftValues + base);
        simd::loadAligned (s.driftTarget, core.driftTargets + base);
        simd::loadAligned (s.gainTarget, core.gainTargets + base);
        simd::loadAligned (s.gain, core.gains + base);
        simd::loadAligned (s.increment, core.increments + base);
        simd::loadAligned (s.left, core.panLeft + base);
        simd::loadAligned (s.right, core.panRight + base);
        simd::loadAligned (s.phase, core.phases + base);

        if constexpr (settled)
        {
            SawLaneKernel::runningOf (gate, s.gainTarget, s.gain);
        }
        else
        {
            simd::loadAligned (s.incrementTarget, core.incrementTargets + base);
            simd::loadAligned (s.leftTarget, core.panLeftTargets + base);
            simd::loadAligned (s.rightTarget, core.panRightTargets + base);
            SawLaneKernel::stopLimitOf (gate, s.gainTarget);
        }
    }

    template <bool settled>
    static KELVO_ALWAYS_INLINE void storeLanes (SuperSawCore& core, int base, const Lanes& s) noexcept
    {
        simd::storeAligned (core.driftValues + base, s.driftValue);
        simd::storeAligned (core.phases + base, s.phase);
        if constexpr (!settled)
        {
            simd::storeAligned (core.gains + base, s.gain);
            simd::storeAligned (core.increments + base, s.increment);
            simd::storeAligned (core.panLeft + base, s.left);
            simd::storeAligned (core.panRight + base, s.right);
        }
    }

    template <bool settled> KELVO_ALWAYS_INLINE void load (const SuperSawCore& core) noexcept
    {
        for (int v = 0; v < vectors; ++v)
            loadLanes<settled> (lanes[v], gates[v], core, v * laneWidth);
    }

    template <bool settled> KELVO_ALWAYS_INLINE void store (SuperSawCore& core) const noexcept
    {
        for (int v = 0; v < vectors; ++v)
            storeLanes<settled> (core, v * laneWidth, lanes[v]);
    }

    // One sample of every lane, each lane's share of the left and right sums into partLeft and partRight;
    // returns whether any increment, gain or pan moved (never, when settled).
    template <bool settled>
    KELVO_ALWAYS_INLINE bool advance (const Inputs& in, Vector (&partLeft)[vectors], Vector (&partRight)[vectors]) noexcept
    {
        Mask moved {};
        for (int v = 0; v < vectors; ++v)
            SawLaneKernel::step<settled> (lanes[v], gates[v], in, moved, partLeft[v], partRight[v]);

        if constexpr (settled)
            return false;
        else
            return simd::anyLane (moved);
    }

    // One sample of every lane and its sums.
    template <bool settled> KELVO_ALWAYS_INLINE bool step (const Inputs& in, float& left, float& right) noexcept
    {
        Vector partLeft[vectors], partRight[vectors];
        const bool moved = advance<settled> (in, partLeft, partRight);
        SawLaneKernel::sumLanes (left, right, partLeft, partRight);
        return moved;
    }

    // One sample straight from and back to the core's arrays, a vector at a time, and its sums; a step that
    // leaves every glide unchanged marks the core settled.
    template <bool settled>
    static KELVO_ALWAYS_INLINE void stepInPlace (SuperSawCore& core, const Inputs& in, float& left, float& right) noexcept
    {
        Vector partLeft[vectors], partRight[vectors];
        Mask moved {};

        for (int v = 0; v < vectors; ++v)
        {
            Lanes s;
            Vector gate;
            loadLanes<settled> (s, gate, core, v * laneWidth);
            SawLaneKernel::step<settled> (s, gate, in, moved, partLeft[v], partRight[v]);
            storeLanes<settled> (core, v * laneWidth, s);
        }

        if constexpr (!settled)
            core.smoothersSettled = !simd::anyLane (moved);

        SawLaneKernel::sumLanes (left, right, partLeft, partRight);
    }
};
