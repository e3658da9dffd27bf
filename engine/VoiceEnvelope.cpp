/*
 * Derives the envelope's per-segment coefficients. prepare stores the rate and marks the cache
 * stale, so the next setParameters call recomputes everything. Each segment's base is set so that
 * nextLevel's level = coeff * level + base glides towards a target just past the segment's end
 * point.
 */
#include "engine/VoiceEnvelope.h"

#include "engine/AudioLimits.h"
#include "engine/AudioMath.h"

#include <algorithm>
#include <cmath>

namespace
{
// Coefficient of a one-pole step that covers a full-range segment aimed
// `overshoot` beyond its end in exactly `seconds`; 0 finishes in one sample.
float segmentCoefficient (float seconds, double sampleRate, float overshoot) noexcept
{
    const double n = static_cast<double> (seconds) * sampleRate;
    // Zero, negative and NaN durations all give 0, which lands on the target in one sample.
    if (!(n > 0.0))
        return 0.0f;

    const double os = static_cast<double> (overshoot);
    // Example: attack of 0.01 s at 48000 Hz gives n = 480 and ln (1.3 / 0.3) ≈ 1.466, so the
    // coefficient is exp (-1.466 / 480) ≈ 0.99695.
    return static_cast<float> (AudioMath::exp (-AudioMath::log ((1.0 + os) / os) / n));
}
} // namespace

void VoiceEnvelope::prepare (double newSampleRate) noexcept
{
    // NaN compares false, so it falls back to 1 as well
    sampleRate = AudioLimits::atLeast (newSampleRate);
    sustainFollowCoeff = AudioMath::onePoleCoefficient (0.005f, sampleRate);
    cacheValid = false;
}

void VoiceEnvelope::setParameters (
    float attack, float decay, float sustainLevel, float release, bool fastRelease) noexcept
{
    const float r = fastRelease ? fastReleaseSeconds : release;
    float s = sustainLevel > 0.0f ? sustainLevel : 0.0f;
    s = std::min (s, 1.0f);

    if (cacheValid && attack == cachedAttack && decay == cachedDecay && s == cachedSustain && r == cachedRelease)
        return;

    cacheValid = true;
    cachedAttack = attack;
    cachedDecay = decay;
    cachedSustain = s;
    cachedRelease = r;

    attackCoeff = segmentCoefficient (attack, sampleRate, attackOvershoot);
    // The aim is 1.3, so going from 0 to 1 takes exactly n samples.
    attackBase = (1.0f - attackCoeff) * (1.0f + attackOvershoot);

    decayCoeff = segmentCoefficient (decay, sampleRate, decayOvershoot);
    // The aim is the sustain level minus the overshoot.
    decayBase = (s - decayOvershoot) * (1.0f - decayCoeff);

    releaseCoeff = segmentCoefficient (r, sampleRate, releaseOvershoot);
    sustain = s;
    releaseBase = -releaseOvershoot * (1.0f - releaseCoeff);
}
