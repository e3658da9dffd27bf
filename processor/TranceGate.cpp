/*
 * Multiplies a block in place by a gain that glides one pole per sample towards full level on open
 * steps and towards 1 - depth on closed steps of one of six 16-step patterns. The step comes from
 * a beat position: the host's while it plays with a finite position, else the gate's own count
 * kept in beatPosition between blocks. setParameters belongs after prepare, since the smoothing
 * coefficient depends on the sample rate.
 */
#include "processor/TranceGate.h"

#include "engine/AudioLimits.h"
#include "engine/AudioMath.h"
#include "processor/HostTiming.h"

#include <cmath>
#include <cstdint>

namespace
{
constexpr int numPatterns = 6;
constexpr int numSteps = 16;

// 1 = open (full level), 0 = closed (level 1 - depth).
constexpr unsigned char patterns[numPatterns][numSteps] = {
    { 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0 }, // Offbeat
    { 1, 1, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 0, 1, 1 }, // 3-3-2
    { 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 0 }, // Rolling
    { 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 0, 0, 1, 0, 1, 0 }, // Stutter
    { 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0 }, // Staccato
    { 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0 }, // Half-time
};

} // namespace

void TranceGate::prepare (double newSampleRate) noexcept
{
    sampleRate = AudioLimits::atLeast (newSampleRate);
    gain = 1.0f;
    beatPosition = 0.0;
}

void TranceGate::setParameters (
    float gateOn, float gatePattern, float gateRate, float gateDepth, float gateSmooth) noexcept
{
    enabled = gateOn > 0.5f;

    const int row = AudioMath::roundChoice (gatePattern);
    pattern = row < 0 ? 0 : (row >= numPatterns ? numPatterns - 1 : row);

    const int rate = AudioMath::roundChoice (gateRate);
    // Rate 0 or below gives half-beat steps, 1 quarter-beat and anything higher eighth-beat, so
    // the 16 steps span 8, 4 or 2 beats.
    stepBeats = rate <= 0 ? 0.5 : (rate == 1 ? 0.25 : 0.125);

    depth = AudioMath::clampUnit (gateDepth);

    const float s = AudioMath::clampUnit (gateSmooth);
    // Smooth 0 gives 0.5 ms and smooth 1 gives 25.5 ms, squared so low settings stay fine-grained.
    const float timeConstantMs = 0.5f + 25.0f * s * s;
    // At 48 kHz and smooth 0, 0.5 ms is 24 samples, so the coefficient is 1 - exp(-1/24), about
    // 0.041.
    smoothingCoeff = 1.0f - AudioMath::exp (-1.0f / (timeConstantMs * 0.001f * static_cast<float> (sampleRate)));
}

int TranceGate::stepAt (double position) const noexcept
{
    const double stepIndex = std::floor (position / stepBeats);

    // Beyond the 64-bit range every representable step index is a multiple of 16.
    constexpr double integerRange = 4611686018427387904.0; // 2^62
    if (!(std::abs (stepIndex) < integerRange))
        return 0;

    const std::int64_t step = static_cast<std::int64_t> (stepIndex);
    // The remainder keeps the dividend's sign: at position -0.3 with quarter-beat steps the index
    // is floor(-1.2) = -2, and -2 % 16 = -2 maps to step 14.
    const int wrapped = static_cast<int> (step % numSteps);
    return wrapped < 0 ? wrapped + numSteps : wrapped;
}

void TranceGate::process (
    float* left, float* right, int numSamples, double bpm, double ppqPosition, bool isPlaying) noexcept
{
    if (left == nullptr || numSamples < 0)
        numSamples = 0;

    const double tempo = HostTiming::usableTempo (bpm);
    const double increment = tempo / 60.0 / sampleRate;

    // A host position that is not a number is ignored like a stopped host.
    double pos = (isPlaying && std::isfinite (ppqPosition)) ? ppqPosition : beatPosition;
    if (!std::isfinite (pos))
        pos = 0.0;

    // The bypass waits until the glide is back near full level, so switching off fades rather than
    // jumps; the own count still advances.
    if (!enabled && gain > 0.9999f)
    {
        gain = 1.0f;
        beatPosition = pos + static_cast<double> (numSamples) * increment;
        return;
    }

    const unsigned char* row = patterns[pattern];
    const float closedLevel = 1.0f - depth;

    for (int i = 0; i < numSamples; ++i)
    {
        // While switched off but not yet settled, the target stays 1 and the gain glides back up.
        float target = 1.0f;
        if (enabled && row[stepAt (pos)] == 0)
            target = closedLevel;

        gain += (target - gain) * smoothingCoeff;
        left[i] *= gain;
        if (right != nullptr)
            right[i] *= gain;
        pos += increment;
    }

    beatPosition = pos;
}
