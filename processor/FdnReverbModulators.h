#pragma once

#include "engine/simd/Lanes.h"

#include "engine/CompilerHints.h"

// Sines of a bank of steadily advancing phases, one per lane, for the reverb's
// delay modulation. Each lane keeps its phase (0 to below 1) exactly as a direct
// evaluation would, and a rotating phasor gives sin (2 pi phase) without a sine
// call per sample. Every phasor is re-seeded from its phase at a fixed interval
// of samples, which bounds the drift of the rotation (far below 1e-9) without
// any re-normalising, and keeps the values independent of how the host splits
// its blocks.
class FdnReverbModulators
{
public:
    static constexpr int numLanes = 20;
    static constexpr int resyncInterval = 256;

    FdnReverbModulators();

    // Sets a lane's phase and step per sample (both in cycles) and restarts the
    // re-seeding count for the whole bank.
    void setLane (int lane, double phase, double increment) noexcept;

    // Moves one lane to a new phase; its step and the other lanes are kept.
    void setPhase (int lane, double phase) noexcept;

    // Advances every lane by its step (subtracting 1 once the phase reaches 1) and returns sin (2 pi phase)
    // of the new phases, one per lane. Inlined into the reverb's vector loops and so built for their
    // instruction set (and, like them, without fused multiply-adds): the same arithmetic, lane for lane, for
    // every Group. The lanes go in the groups those loops read them in, the diffusers' four and then the
    // lines in vectors of Group, so that every read finds its values in one earlier store.
    template <class Group> KELVO_ALWAYS_INLINE const double* advanceInGroupsOf() noexcept
    {
        stepPhases<simd::Double4> (0);
        for (int lane = firstGroupWidth; lane < numLanes; lane += simd::widthOf<Group>)
            stepPhases<Group> (lane);
        // Re-seeding comes once in resyncInterval samples; unless told, GCC 12 lays the reverb's loops out
        // as if it were common and keeps the phases in memory (8% slower at rest).
        if (__builtin_expect (--samplesUntilResync > 0, 1))
        {
            rotate<simd::Double4> (0);
            for (int lane = firstGroupWidth; lane < numLanes; lane += simd::widthOf<Group>)
                rotate<Group> (lane);
        }
        else
        {
            reseed();
        }
        return sines;
    }

    double getPhase (int lane) const noexcept { return phases[lane]; }
    double getIncrement (int lane) const noexcept { return increments[lane]; }

private:
    void seedLane (int lane) noexcept;
    // Every lane re-seeded from its phase, the count restarted.
    void reseed() noexcept;

    static constexpr int firstGroupWidth = 4;

    // The phases of the lanes from `lane` moved on.
    template <class Group> KELVO_ALWAYS_INLINE void stepPhases (int lane) noexcept
    {
        Group phase, increment;
        simd::load (phase, phases + lane);
        simd::load (increment, increments + lane);
        const Group next = phase + increment;
        simd::store (phases + lane, next >= 1.0 ? next - 1.0 : next);
    }

    // Their sines and cosines turned on by the step angle.
    template <class Group> KELVO_ALWAYS_INLINE void rotate (int lane) noexcept
    {
        Group s, c, stepS, stepC;
        simd::load (s, sines + lane);
        simd::load (c, cosines + lane);
        simd::load (stepS, stepSines + lane);
        simd::load (stepC, stepCosines + lane);
        simd::store (sines + lane, s * stepC + c * stepS);
        simd::store (cosines + lane, c * stepC - s * stepS);
    }

    alignas (32) double phases[numLanes];
    alignas (32) double increments[numLanes];
    alignas (32) double sines[numLanes];
    alignas (32) double cosines[numLanes];
    alignas (32) double stepSines[numLanes];
    alignas (32) double stepCosines[numLanes];
    int samplesUntilResync = resyncInterval;
};
