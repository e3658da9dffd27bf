#include "engine/SuperSawCore.h"

#include <algorithm>
#include <climits>
#include <cmath>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define KELVO_X86_DISPATCH 1
#define KELVO_ALWAYS_INLINE inline __attribute__ ((always_inline))
#define KELVO_TARGET(isa) __attribute__ ((target (isa)))
#else
#define KELVO_X86_DISPATCH 0
#define KELVO_ALWAYS_INLINE inline
#define KELVO_TARGET(isa)
#endif

namespace
{
constexpr float minIncrement = 0.000001f;
constexpr float maxIncrement = 0.49f;
constexpr float maxEffectiveIncrement = 0.499f;
constexpr float centredPan = 0.7071f;
constexpr float amountTolerance = 0.00001f;

float clampFloat (float value, float low, float high) noexcept
{
    return value < low ? low : (high < value ? high : value);
}

// Adds the upper half of the first 2 x half lanes onto the lower half.
template <int half> KELVO_ALWAYS_INLINE void foldLanes (float* left, float* right) noexcept
{
    for (int i = 0; i < half; ++i)
    {
        left[i] += left[i + half];
        right[i] += right[i + half];
    }
}

float bipolar (juce::Random& random) noexcept
{
    return random.nextFloat () * 2.0f - 1.0f;
}
} // namespace

SuperSawCore::SuperSawCore () noexcept
    : stepSaws (stepFor (bestSimdPath ()))
{
}

void SuperSawCore::prepare (double newSampleRate) noexcept
{
    // "At least 1" also for a rate that is not a number.
    sampleRate = newSampleRate >= 1.0 ? newSampleRate : 1.0;
    const auto s = static_cast<float> (sampleRate);

    smoothingCoeff = 1.0f - std::exp (-1.0f / (s * 0.003f));
    driftSmoothingCoeff = 1.0f - std::exp (-1.0f / (s * 0.4f));
    driftPeriod = static_cast<int> (std::clamp (sampleRate * 0.35, 1.0, static_cast<double> (INT_MAX)));
    lowpassCoeff = lowpassHz > 0.0f ? 1.0f - std::exp (-2.0f * juce::MathConstants<float>::pi * lowpassHz / s) : 0.0f;

    for (auto& stage : highPass)
    {
        stage.clear ();
        stage.sampleRate = sampleRate;
    }

    random.setSeed (juce::Random::getSystemRandom ().nextInt64 ());
    reset ();
    randomiseStartPhases ();
}

void SuperSawCore::reset () noexcept
{
    for (int i = 0; i < laneCount; ++i)
    {
        panLeft[i] = panRight[i] = panLeftTargets[i] = panRightTargets[i] = centredPan;
        increments[i] = incrementTargets[i] = 0.0f;
        gains[i] = gainTargets[i] = 0.0f;
        driftValues[i] = driftTargets[i] = 0.0f;
    }

    randomiseStartPhases ();
    highPass[0].clear ();
    highPass[1].clear ();
    lowpassState[0] = lowpassState[1] = 0.0f;
    norm = normTarget = 1.0f;
    sharedDrift = 0.0f;
    driftCountdown = 0;
    layoutDirty = true;
    snapToTargets = true;
}

void SuperSawCore::resetForNote () noexcept
{
    if (!keepPhases)
        randomiseStartPhases ();

    for (int i = 0; i < maxSaws; ++i)
        driftTargets[i] = driftValues[i] = bipolar (random);

    layoutDirty = true;
    snapToTargets = true;
    highPass[0].clear ();
    highPass[1].clear ();
    lowpassState[0] = lowpassState[1] = 0.0f;
    sharedDrift = bipolar (random);
}

void SuperSawCore::hardReset () noexcept
{
    randomiseStartPhases ();
    reset ();
    pitchRatio = 1.0f;
}

void SuperSawCore::randomiseStartPhases () noexcept
{
    for (int i = 0; i < maxSaws; ++i)
        phases[i] = random.nextFloat ();
}

// Setters ignore values that are not numbers: a clamp cannot place them, and
// storing one would silence the voice for good.
void SuperSawCore::setFrequency (float hz) noexcept
{
    if (std::isnan (hz))
        return;

    const float clamped = clampFloat (hz, 20.0f, 20000.0f);

    if (clamped != frequency)
    {
        frequency = clamped;
        layoutDirty = true;
    }
}

bool SuperSawCore::changedBeyondTolerance (float stored, float value) noexcept
{
    return std::abs (value - stored) > amountTolerance;
}

void SuperSawCore::setDetune (float amount) noexcept
{
    const float clamped = clampFloat (amount, 0.0f, 1.0f);

    if (changedBeyondTolerance (detune, clamped))
    {
        detune = clamped;
        layoutDirty = true;
    }
}

void SuperSawCore::setMix (float amount) noexcept
{
    const float clamped = clampFloat (amount, 0.0f, 1.0f);

    if (changedBeyondTolerance (mix, clamped))
    {
        mix = clamped;
        layoutDirty = true;
    }
}

void SuperSawCore::setWidth (float amount) noexcept
{
    const float clamped = clampFloat (amount, 0.0f, 1.0f);

    if (changedBeyondTolerance (width, clamped))
    {
        width = clamped;
        layoutDirty = true;
    }
}

void SuperSawCore::setTight (float amount) noexcept
{
    const float clamped = clampFloat (amount, 0.0f, 1.0f);

    if (changedBeyondTolerance (tight, clamped))
    {
        tight = clamped;
        layoutDirty = true;
    }
}

void SuperSawCore::setDrift (float amount) noexcept
{
    if (!std::isnan (amount))
        drift = clampFloat (amount, 0.0f, 1.0f);
}

void SuperSawCore::setSawCount (int count) noexcept
{
    const int clamped = std::clamp (count, 1, maxSaws);

    if (clamped != sawCount)
    {
        sawCount = clamped;
        layoutDirty = true;
    }
}

void SuperSawCore::setPitchRatio (float ratio) noexcept
{
    if (!std::isnan (ratio))
        pitchRatio = clampFloat (ratio, 0.25f, 4.0f);
}

float SuperSawCore::tightHighPassRatio (float) const noexcept
{
    return 0.0f;
}

void SuperSawCore::updateLayout () noexcept
{
    SawLayout layout[maxSaws];
    computeLayout (sawCount, detune, mix, width, layout);

    const auto rate = static_cast<float> (sampleRate);
    float gainSquares = 0.0f;

    for (int i = 0; i < maxSaws; ++i)
    {
        if (i < sawCount)
        {
            incrementTargets[i] = clampFloat (layout[i].ratio * frequency / rate, minIncrement, maxIncrement);
            gainTargets[i] = layout[i].gain;
            const float p = clampFloat (layout[i].pan, -1.0f, 1.0f);
            panLeftTargets[i] = std::sqrt ((1.0f - p) / 2.0f);
            panRightTargets[i] = std::sqrt ((1.0f + p) / 2.0f);
            gainSquares += layout[i].gain * layout[i].gain;
        }
        else
        {
            gainTargets[i] = 0.0f;
            incrementTargets[i] = clampFloat (frequency / rate, minIncrement, maxIncrement);
        }
    }

    normTarget = 1.0f / std::sqrt (std::max (0.000001f, gainSquares));

    const float ratio = tightHighPassRatio (tight);
    highPassActive = ratio > 0.0f;

    if (highPassActive)
    {
        const float cutoff = std::max (ratio * frequency, 20.0f);
        highPass[0].setCoefficients (cutoff, 1.4142f);
        highPass[1].setCoefficients (cutoff, 1.4142f);
    }

    if (snapToTargets)
    {
        for (int i = 0; i < laneCount; ++i)
        {
            increments[i] = incrementTargets[i];
            gains[i] = gainTargets[i];
            panLeft[i] = panLeftTargets[i];
            panRight[i] = panRightTargets[i];
        }

        norm = normTarget;
        snapToTargets = false;
    }

    layoutDirty = false;
}

void SuperSawCore::drawDriftTargets () noexcept
{
    for (int i = 0; i < maxSaws; ++i)
        driftTargets[i] = bipolar (random);
}

// One sample of every saw lane. Written without branches so that it becomes
// straight vector code: a stopped saw (gain target 0, gain faded below
// 0.0001) keeps its phase and adds nothing. Each lane does exactly the
// arithmetic of the scalar reading, so phases match it bit for bit; only the
// final sum runs as a fixed pairwise tree instead of in index order.
KELVO_ALWAYS_INLINE SuperSawCore::SawSums SuperSawCore::stepSawsBody (SuperSawCore& core, float depth) noexcept
{
    const float smoothing = core.smoothingCoeff;
    const float driftSmoothing = core.driftSmoothingCoeff;
    const float shared = 0.3f * core.sharedDrift;
    const float pitch = core.pitchRatio;

    alignas (64) float outLeft[laneCount];
    alignas (64) float outRight[laneCount];

    for (int i = 0; i < laneCount; ++i)
    {
        const float driftValue = core.driftValues[i] + (core.driftTargets[i] - core.driftValues[i]) * driftSmoothing;
        core.driftValues[i] = driftValue;

        const float gainTarget = core.gainTargets[i];
        const float smoothedGain = core.gains[i] + (gainTarget - core.gains[i]) * smoothing;
        const bool stopped = (gainTarget == 0.0f) & (smoothedGain < 0.0001f);
        const float gain = stopped ? 0.0f : smoothedGain;
        core.gains[i] = gain;

        const float incrementTarget = core.incrementTargets[i];
        const float leftTarget = core.panLeftTargets[i];
        const float rightTarget = core.panRightTargets[i];
        const float increment
            = stopped ? incrementTarget : core.increments[i] + (incrementTarget - core.increments[i]) * smoothing;
        const float left = stopped ? leftTarget : core.panLeft[i] + (leftTarget - core.panLeft[i]) * smoothing;
        const float right = stopped ? rightTarget : core.panRight[i] + (rightTarget - core.panRight[i]) * smoothing;
        core.increments[i] = increment;
        core.panLeft[i] = left;
        core.panRight[i] = right;

        float dt = (1.0f + depth * (0.7f * driftValue + shared)) * increment * pitch;
        dt = dt > maxEffectiveIncrement ? maxEffectiveIncrement : dt;

        const float phase = core.phases[i];
        const bool bandLimit = dt >= 0.000001f;
        // Lanes that skip the correction divide by a safe value; their quotient is discarded.
        const float divisor = bandLimit ? dt : 1.0f;
        const float rising = phase / divisor;
        const float falling = (phase - 1.0f) / divisor;
        const float endCorrection = phase > 1.0f - dt ? falling * falling + 2.0f * falling + 1.0f : 0.0f;
        const float blep = phase < dt ? 2.0f * rising - rising * rising - 1.0f : endCorrection;
        const float correction = bandLimit ? blep : 0.0f;
        const float y = (2.0f * phase - 1.0f - correction) * gain;

        const float advanced = phase + dt;
        const float wrapped = advanced >= 1.0f ? advanced - 1.0f : advanced;
        core.phases[i] = stopped ? phase : wrapped;

        outLeft[i] = stopped ? 0.0f : y * left;
        outRight[i] = stopped ? 0.0f : y * right;
    }

    static_assert (laneCount == 16, "the pairwise sum below folds 16 lanes");
    foldLanes<8> (outLeft, outRight);
    foldLanes<4> (outLeft, outRight);
    foldLanes<2> (outLeft, outRight);
    foldLanes<1> (outLeft, outRight);

    return { outLeft[0], outRight[0] };
}

SuperSawCore::SawSums SuperSawCore::stepSawsGeneric (SuperSawCore& core, float depth) noexcept
{
    return stepSawsBody (core, depth);
}

KELVO_TARGET ("sse4.2") SuperSawCore::SawSums SuperSawCore::stepSawsSse42 (SuperSawCore& core, float depth) noexcept
{
    return stepSawsBody (core, depth);
}

KELVO_TARGET ("avx2,fma") SuperSawCore::SawSums SuperSawCore::stepSawsAvx2 (SuperSawCore& core, float depth) noexcept
{
    return stepSawsBody (core, depth);
}

SuperSawCore::SimdPath SuperSawCore::bestSimdPath () noexcept
{
#if KELVO_X86_DISPATCH
    __builtin_cpu_init ();

    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        return SimdPath::avx2;

    if (__builtin_cpu_supports ("sse4.2"))
        return SimdPath::sse42;
#endif
    return SimdPath::generic;
}

SuperSawCore::SawStep SuperSawCore::stepFor (SimdPath path) noexcept
{
#if KELVO_X86_DISPATCH
    if (path == SimdPath::avx2)
        return &stepSawsAvx2;

    if (path == SimdPath::sse42)
        return &stepSawsSse42;
#endif
    juce::ignoreUnused (path);
    return &stepSawsGeneric;
}

void SuperSawCore::useSimdPath (SimdPath path) noexcept
{
    stepSaws = stepFor (path);
}

void SuperSawCore::renderSample (float& left, float& right) noexcept
{
    if (layoutDirty)
        updateLayout ();

    if (--driftCountdown <= 0)
    {
        driftCountdown = driftPeriod;
        drawDriftTargets ();
    }

    const float depth = drift * 0.0035f * driftScale;
    const SawSums sums = stepSaws (*this, depth);

    norm += (normTarget - norm) * smoothingCoeff;
    float outL = norm * sums.left;
    float outR = norm * sums.right;

    if (highPassActive)
    {
        outL = highPass[0].processHighPass (outL);
        outR = highPass[1].processHighPass (outR);
    }

    if (lowpassCoeff > 0.0f)
    {
        lowpassState[0] += (outL - lowpassState[0]) * lowpassCoeff;
        lowpassState[1] += (outR - lowpassState[1]) * lowpassCoeff;
        outL = lowpassState[0];
        outR = lowpassState[1];
    }

    if (saturationDrive > 1.0f)
    {
        const auto saturate = [this] (float x) noexcept
        {
            const float y = clampFloat (saturationDrive * x, -3.0f, 3.0f);
            return y * (27.0f + y * y) / (27.0f + 9.0f * (y * y)) * saturationGain;
        };
        outL = saturate (outL);
        outR = saturate (outR);
    }

    left = outL * outputGain;
    right = outR * outputGain;
}
