#pragma once

#include "processor/ReverbSimdPath.h"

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

    // Advances every lane by its step (subtracting 1 once the phase reaches 1)
    // and returns sin (2 pi phase) of the new phases, one per lane.
    const double* advance() noexcept { return (this->*step)(); }

    // Steps the lanes with the path's vector instructions: the same arithmetic,
    // lane for lane, so every path gives the same values.
    void useSimdPath (ReverbSimdPath path) noexcept;

    double getPhase (int lane) const noexcept { return phases[lane]; }
    double getIncrement (int lane) const noexcept { return increments[lane]; }

private:
    void seedLane (int lane) noexcept;
    const double* advanceLanes() noexcept;
    const double* advanceGeneric() noexcept;
    const double* advanceAvx2() noexcept;
    const double* advanceAvx512() noexcept;

    alignas (32) double phases[numLanes];
    alignas (32) double increments[numLanes];
    alignas (32) double sines[numLanes];
    alignas (32) double cosines[numLanes];
    alignas (32) double stepSines[numLanes];
    alignas (32) double stepCosines[numLanes];
    int samplesUntilResync = resyncInterval;
    const double* (FdnReverbModulators::*step)() noexcept = &FdnReverbModulators::advanceGeneric;
};
