/*
 * Sets up the bank's rotating phasors: each lane's sine and cosine are seeded from its phase, and
 * its step rotation from its increment. setLane and reseed restart the single re-seeding count
 * shared by the whole bank; setPhase leaves it running.
 */
#include "processor/FdnReverbModulators.h"

#include "engine/AudioMath.h"

FdnReverbModulators::FdnReverbModulators()
{
    // Phase 0 and step 0 give sine 0, cosine 1 and an identity rotation, so every lane holds still
    // until set.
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

void FdnReverbModulators::reseed() noexcept
{
    for (int lane = 0; lane < numLanes; ++lane)
        seedLane (lane);
    samplesUntilResync = resyncInterval;
}
