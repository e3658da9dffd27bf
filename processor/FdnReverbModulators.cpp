#include "processor/FdnReverbModulators.h"

#include "engine/AudioMath.h"
#include "engine/CompilerHints.h"

#include <cmath>


FdnReverbModulators::FdnReverbModulators()
{
    for (int lane = 0; lane < numLanes; ++lane)
        setLane (lane, 0.0, 0.0);
}

void FdnReverbModulators::seedLane (int lane) noexcept
{
    sines[lane] = std::sin (AudioMath::twoPiDouble * phases[lane]);
    cosines[lane] = std::cos (AudioMath::twoPiDouble * phases[lane]);
}

void FdnReverbModulators::setLane (int lane, double phase, double increment) noexcept
{
    phases[lane] = phase;
    increments[lane] = increment;
    stepSines[lane] = std::sin (AudioMath::twoPiDouble * increment);
    stepCosines[lane] = std::cos (AudioMath::twoPiDouble * increment);
    seedLane (lane);
    samplesUntilResync = resyncInterval;
}

void FdnReverbModulators::setPhase (int lane, double phase) noexcept
{
    phases[lane] = phase;
    seedLane (lane);
}

void FdnReverbModulators::useSimdPath (SimdPath path) noexcept
{
    step = path == SimdPath::avx512 ? &FdnReverbModulators::advanceAvx512
         : path == SimdPath::avx2   ? &FdnReverbModulators::advanceAvx2
                                          : &FdnReverbModulators::advanceGeneric;
}

const double* FdnReverbModulators::advanceGeneric() noexcept
{
    return advanceLanes();
}

// The same loops, vectorised for wider registers (the file is built without fused
// multiply-adds, so each lane rounds as in the generic build).
KELVO_TARGET ("avx2") const double* FdnReverbModulators::advanceAvx2() noexcept
{
    return advanceLanes();
}

KELVO_TARGET ("avx512f") const double* FdnReverbModulators::advanceAvx512() noexcept
{
    return advanceLanes();
}

inline __attribute__ ((always_inline)) const double* FdnReverbModulators::advanceLanes() noexcept
{
    for (int lane = 0; lane < numLanes; ++lane)
    {
        const double next = phases[lane] + increments[lane];
        phases[lane] = next >= 1.0 ? next - 1.0 : next;
    }

    if (--samplesUntilResync > 0)
    {
        for (int lane = 0; lane < numLanes; ++lane)
        {
            const double s = sines[lane];
            const double c = cosines[lane];
            sines[lane] = s * stepCosines[lane] + c * stepSines[lane];
            cosines[lane] = c * stepCosines[lane] - s * stepSines[lane];
        }
    }
    else
    {
        reseed();
    }

    return sines;
}

void FdnReverbModulators::reseed() noexcept
{
    for (int lane = 0; lane < numLanes; ++lane)
        seedLane (lane);
    samplesUntilResync = resyncInterval;
}
