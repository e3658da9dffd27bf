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
    sines[lane] = AudioMath::sin (AudioMath::twoPiDouble * phases[lane]);
    cosines[lane] = AudioMath::cos (AudioMath::twoPiDouble * phases[lane]);
}

void FdnReverbModulators::setLane (int lane, double phase, double increment) noexcept
{
    phases[lane] = phase;
    increments[lane] = increment;
    stepSines[lane] = AudioMath::sin (AudioMath::twoPiDouble * increment);
    stepCosines[lane] = AudioMath::cos (AudioMath::twoPiDouble * increment);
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
    step = &FdnReverbModulators::advanceGeneric;
#if KELVO_X86_DISPATCH
    if (path == SimdPath::avx512)
        step = &FdnReverbModulators::advanceAvx512;
    else if (path == SimdPath::avx2)
        step = &FdnReverbModulators::advanceAvx2;
#else
    (void)path;
#endif
}

const double* FdnReverbModulators::advanceGeneric() noexcept
{
    buildRan.ran (SimdPath::generic);
    return advanceInGroupsOf<simd::Double4>();
}

#if KELVO_X86_DISPATCH
// The same steps in the groups of the reverb's paths, for the samples they step outside their loops.
KELVO_TARGET_AVX2 const double* FdnReverbModulators::advanceAvx2() noexcept
{
    buildRan.ran (SimdPath::avx2);
    return advanceInGroupsOf<simd::Double4>();
}

KELVO_TARGET_AVX512 const double* FdnReverbModulators::advanceAvx512() noexcept
{
    buildRan.ran (SimdPath::avx512);
    return advanceInGroupsOf<simd::Double8>();
}
#endif

void FdnReverbModulators::reseed() noexcept
{
    for (int lane = 0; lane < numLanes; ++lane)
        seedLane (lane);
    samplesUntilResync = resyncInterval;
}
