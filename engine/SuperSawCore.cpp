#include "engine/SuperSawCore.h"

#include "engine/AudioLimits.h"
#include "engine/AudioMath.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define KELVO_X86_DISPATCH 1
#define KELVO_ALWAYS_INLINE inline __attribute__ ((always_inline))
#define KELVO_TARGET(isa) __attribute__ ((target (isa)))
#define KELVO_COLD __attribute__ ((noinline, cold))
#else
#define KELVO_X86_DISPATCH 0
#define KELVO_ALWAYS_INLINE inline
#define KELVO_TARGET(isa)
#define KELVO_COLD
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

// Saw lanes in vector values; GCC and Clang lower the element-wise arithmetic
// and selects to the vector instructions of the function's target, each lane
// rounding exactly as scalar code would. Four lanes for SSE, eight for AVX.
typedef float QuadVector __attribute__ ((vector_size (16)));
typedef int QuadMask __attribute__ ((vector_size (16)));
typedef float OctetVector __attribute__ ((vector_size (32)));
typedef int OctetMask __attribute__ ((vector_size (32)));

template <int width> struct Lanes;

template <> struct Lanes<4>
{
    using Vector = QuadVector;
    using Mask = QuadMask;
};

template <> struct Lanes<8>
{
    using Vector = OctetVector;
    using Mask = OctetMask;
};

template <class Vector> KELVO_ALWAYS_INLINE void loadLanes (Vector& out, const float* source) noexcept
{
    std::memcpy (&out, source, sizeof (Vector));
}

template <class Vector> KELVO_ALWAYS_INLINE void storeLanes (float* target, const Vector& value) noexcept
{
    std::memcpy (target, &value, sizeof (Vector));
}

float bipolar (juce::Random& random) noexcept
{
    return random.nextFloat() * 2.0f - 1.0f;
}
} // namespace

namespace
{
std::atomic<int> simdPathCeiling { static_cast<int> (SuperSawCore::SimdPath::avx2) };

SuperSawCore::SimdPath constructionSimdPath() noexcept
{
    const int best = static_cast<int> (SuperSawCore::bestSimdPath());
    return static_cast<SuperSawCore::SimdPath> (std::min (best, simdPathCeiling.load (std::memory_order_relaxed)));
}
} // namespace

SuperSawCore::SuperSawCore() noexcept
    : stepSaws (stepFor (constructionSimdPath()))
{
}

void SuperSawCore::prepare (double newSampleRate) noexcept
{
    // "At least 1" also for a rate that is not a number.
    sampleRate = AudioLimits::atLeast (newSampleRate);
    const auto s = static_cast<float> (sampleRate);

    smoothingCoeff = AudioMath::onePoleCoefficient (0.003f, sampleRate);
    driftSmoothingCoeff = AudioMath::onePoleCoefficient (0.4f, sampleRate);
    driftPeriod = static_cast<int> (std::clamp (sampleRate * 0.35, 1.0, static_cast<double> (INT_MAX)));
    lowpassCoeff = lowpassHz > 0.0f ? 1.0f - std::exp (-2.0f * juce::MathConstants<float>::pi * lowpassHz / s) : 0.0f;

    for (auto& stage : highPass)
    {
        stage.clear();
        stage.sampleRate = sampleRate;
    }

    random.setSeed (juce::Random::getSystemRandom().nextInt64());
    reset();
    randomiseStartPhases();
}

void SuperSawCore::reset() noexcept
{
    for (int i = 0; i < laneCount; ++i)
    {
        panLeft[i] = panRight[i] = panLeftTargets[i] = panRightTargets[i] = centredPan;
        increments[i] = incrementTargets[i] = 0.0f;
        gains[i] = gainTargets[i] = 0.0f;
        driftValues[i] = driftTargets[i] = 0.0f;
    }

    randomiseStartPhases();
    highPass[0].clear();
    highPass[1].clear();
    lowpassState[0] = lowpassState[1] = 0.0f;
    norm = normTarget = 1.0f;
    sharedDrift = 0.0f;
    driftCountdown = 0;
    layoutDirty = true;
    snapToTargets = true;
    smoothersSettled = false;
}

void SuperSawCore::resetForNote() noexcept
{
    if (!keepPhases)
        randomiseStartPhases();

    for (int i = 0; i < maxSaws; ++i)
        driftTargets[i] = driftValues[i] = bipolar (random);

    layoutDirty = true;
    snapToTargets = true;
    highPass[0].clear();
    highPass[1].clear();
    lowpassState[0] = lowpassState[1] = 0.0f;
    sharedDrift = bipolar (random);
}

void SuperSawCore::hardReset() noexcept
{
    randomiseStartPhases();
    reset();
    pitchRatio = 1.0f;
}

void SuperSawCore::randomiseStartPhases() noexcept
{
    for (int i = 0; i < maxSaws; ++i)
        phases[i] = random.nextFloat();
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

// Rare work kept out of the per-sample path.
KELVO_COLD void SuperSawCore::updateLayout() noexcept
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

    smoothersSettled = false;
    layoutDirty = false;
}

KELVO_COLD void SuperSawCore::drawDriftTargets() noexcept
{
    for (int i = 0; i < maxSaws; ++i)
        driftTargets[i] = bipolar (random);
}

// One sample of every saw lane. Written without branches so that it becomes
// straight vector code: a stopped saw (gain target 0, gain faded below
// 0.0001) keeps its phase and adds nothing. Each lane does exactly the
// arithmetic of the scalar reading, so phases match it bit for bit; only the
// final sum runs as a fixed pairwise tree instead of in index order. Once a
// whole step leaves increments, gains and pans unchanged, their smoothing is a
// no-op until the layout changes, and the settled form skips it.
template <bool settled, int width>
KELVO_ALWAYS_INLINE SuperSawCore::SawSums SuperSawCore::stepSawsBody (SuperSawCore& core, float depth) noexcept
{
    using LaneVector = typename Lanes<width>::Vector;
    using LaneMask = typename Lanes<width>::Mask;
    constexpr int vectors = laneCount / width;
    static_assert (laneCount == 16 && (width == 4 || width == 8), "the sum below folds 16 lanes");

    const LaneVector zero {};
    const LaneVector one = zero + 1.0f;
    const LaneVector smoothing = zero + core.smoothingCoeff;
    const LaneVector driftSmoothing = zero + core.driftSmoothingCoeff;
    const LaneVector shared = zero + 0.3f * core.sharedDrift;
    const LaneVector pitch = zero + core.pitchRatio;
    const LaneVector driftDepth = zero + depth;
    const LaneVector stopThreshold = zero + 0.0001f;
    const LaneVector minBandLimited = zero + 0.000001f;
    const LaneVector maxStep = zero + maxEffectiveIncrement;

    LaneVector partLeft[vectors], partRight[vectors];
    LaneMask moved {};

    for (int v = 0; v < vectors; ++v)
    {
        const int base = v * width;
        LaneVector driftValue, driftTarget, gainTarget, gain, increment, left, right, phase;
        loadLanes (driftValue, core.driftValues + base);
        loadLanes (driftTarget, core.driftTargets + base);
        loadLanes (gainTarget, core.gainTargets + base);
        loadLanes (gain, core.gains + base);
        loadLanes (increment, core.increments + base);
        loadLanes (left, core.panLeft + base);
        loadLanes (right, core.panRight + base);
        loadLanes (phase, core.phases + base);

        driftValue = driftValue + (driftTarget - driftValue) * driftSmoothing;
        storeLanes (core.driftValues + base, driftValue);

        LaneMask stopped;

        if constexpr (settled)
        {
            stopped = (gainTarget == zero) & (gain < stopThreshold);
        }
        else
        {
            LaneVector incrementTarget, leftTarget, rightTarget;
            loadLanes (incrementTarget, core.incrementTargets + base);
            loadLanes (leftTarget, core.panLeftTargets + base);
            loadLanes (rightTarget, core.panRightTargets + base);

            const LaneVector smoothedGain = gain + (gainTarget - gain) * smoothing;
            stopped = (gainTarget == zero) & (smoothedGain < stopThreshold);
            const LaneVector newGain = stopped ? zero : smoothedGain;
            const LaneVector newIncrement
                = stopped ? incrementTarget : increment + (incrementTarget - increment) * smoothing;
            const LaneVector newLeft = stopped ? leftTarget : left + (leftTarget - left) * smoothing;
            const LaneVector newRight = stopped ? rightTarget : right + (rightTarget - right) * smoothing;

            moved |= (newGain != gain) | (newIncrement != increment) | (newLeft != left) | (newRight != right);
            gain = newGain;
            increment = newIncrement;
            left = newLeft;
            right = newRight;
            storeLanes (core.gains + base, gain);
            storeLanes (core.increments + base, increment);
            storeLanes (core.panLeft + base, left);
            storeLanes (core.panRight + base, right);
        }

        LaneVector dt = (one + driftDepth * (0.7f * driftValue + shared)) * increment * pitch;
        dt = dt > maxStep ? maxStep : dt;

        // PolyBLEP: one division serves both edges, as only one can apply to a lane;
        // lanes without the correction divide by 1 and discard the quotient.
        const LaneMask bandLimited = dt >= minBandLimited;
        const LaneMask nearStart = phase < dt;
        const LaneMask nearEnd = phase > one - dt;
        const LaneVector divisor = bandLimited ? dt : one;
        const LaneVector t = (nearStart ? phase : phase - one) / divisor;
        const LaneVector square = t * t;
        const LaneVector twice = 2.0f * t;
        const LaneVector endCorrection = nearEnd ? square + twice + one : zero;
        const LaneVector blep = nearStart ? twice - square - one : endCorrection;
        const LaneVector correction = bandLimited ? blep : zero;
        const LaneVector y = (2.0f * phase - one - correction) * gain;

        const LaneVector advanced = phase + dt;
        const LaneVector wrapped = advanced >= one ? advanced - one : advanced;
        storeLanes (core.phases + base, stopped ? phase : wrapped);

        // A stopped lane's gain is exactly 0, so it adds a zero to the sum.
        partLeft[v] = y * left;
        partRight[v] = y * right;
    }

    if constexpr (!settled)
    {
        int anyMoved = 0;
        for (int i = 0; i < width; ++i)
            anyMoved |= moved[i];
        core.smoothersSettled = anyMoved == 0;
    }

    // Pairwise sum: lane i with i + 8, then i + 4, i + 2, i + 1, left and right side by side.
    QuadVector leftLow, leftHigh, rightLow, rightHigh;

    if constexpr (width == 8)
    {
        const LaneVector left8 = partLeft[0] + partLeft[1];
        const LaneVector right8 = partRight[0] + partRight[1];
        std::memcpy (&leftLow, &left8, sizeof (QuadVector));
        std::memcpy (&leftHigh, reinterpret_cast<const char*> (&left8) + sizeof (QuadVector), sizeof (QuadVector));
        std::memcpy (&rightLow, &right8, sizeof (QuadVector));
        std::memcpy (&rightHigh, reinterpret_cast<const char*> (&right8) + sizeof (QuadVector), sizeof (QuadVector));
    }
    else
    {
        leftLow = partLeft[0] + partLeft[2];
        leftHigh = partLeft[1] + partLeft[3];
        rightLow = partRight[0] + partRight[2];
        rightHigh = partRight[1] + partRight[3];
    }

    const QuadVector left4 = leftLow + leftHigh;
    const QuadVector right4 = rightLow + rightHigh;
    // __builtin_shufflevector: the same lane selection in gcc (12 and later) and clang
    const QuadVector pairs
        = __builtin_shufflevector (left4, right4, 0, 1, 4, 5) + __builtin_shufflevector (left4, right4, 2, 3, 6, 7);
    const QuadVector sums = pairs + __builtin_shufflevector (pairs, pairs, 1, 0, 3, 2);

    return { sums[0], sums[2] };
}

// Normalisation and the output stages, built into each instruction-set variant with the saw loop.
KELVO_ALWAYS_INLINE void SuperSawCore::finishSample (
    SuperSawCore& core, SawSums sums, float& left, float& right) noexcept
{
    core.norm += (core.normTarget - core.norm) * core.smoothingCoeff;
    float outL = core.norm * sums.left;
    float outR = core.norm * sums.right;

    if (core.highPassActive)
    {
        outL = core.highPass[0].processHighPass (outL);
        outR = core.highPass[1].processHighPass (outR);
    }

    if (core.lowpassCoeff > 0.0f)
    {
        core.lowpassState[0] += (outL - core.lowpassState[0]) * core.lowpassCoeff;
        core.lowpassState[1] += (outR - core.lowpassState[1]) * core.lowpassCoeff;
        outL = core.lowpassState[0];
        outR = core.lowpassState[1];
    }

    if (core.saturationDrive > 1.0f)
    {
        const float drive = core.saturationDrive;
        const float gain = core.saturationGain;
        const auto saturate = [drive, gain] (float x) noexcept
        { return AudioMath::rationalTanh (std::min (std::max (drive * x, -3.0f), 3.0f)) * gain; };
        outL = saturate (outL);
        outR = saturate (outR);
    }

    left = outL * core.outputGain;
    right = outR * core.outputGain;
}

void SuperSawCore::stepSawsGeneric (SuperSawCore& core, float depth, float& left, float& right) noexcept
{
    const SawSums sums
        = core.smoothersSettled ? stepSawsBody<true, 4> (core, depth) : stepSawsBody<false, 4> (core, depth);
    finishSample (core, sums, left, right);
}

KELVO_TARGET ("sse4.2")
void SuperSawCore::stepSawsSse42 (SuperSawCore& core, float depth, float& left, float& right) noexcept
{
    const SawSums sums
        = core.smoothersSettled ? stepSawsBody<true, 4> (core, depth) : stepSawsBody<false, 4> (core, depth);
    finishSample (core, sums, left, right);
}

KELVO_TARGET ("avx2,fma")
void SuperSawCore::stepSawsAvx2 (SuperSawCore& core, float depth, float& left, float& right) noexcept
{
    const SawSums sums
        = core.smoothersSettled ? stepSawsBody<true, 8> (core, depth) : stepSawsBody<false, 8> (core, depth);
    finishSample (core, sums, left, right);
}

SuperSawCore::SimdPath SuperSawCore::bestSimdPath() noexcept
{
#if KELVO_X86_DISPATCH
    __builtin_cpu_init();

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

void SuperSawCore::limitSimdPathForTesting (SimdPath ceiling) noexcept
{
    simdPathCeiling.store (static_cast<int> (ceiling), std::memory_order_relaxed);
}

void SuperSawCore::useSimdPath (SimdPath path) noexcept
{
    stepSaws = stepFor (path);
}

void SuperSawCore::renderSample (float& left, float& right) noexcept
{
    if (layoutDirty)
        updateLayout();

    if (--driftCountdown <= 0)
    {
        driftCountdown = driftPeriod;
        drawDriftTargets();
    }

    stepSaws (*this, drift * 0.0035f * driftScale, left, right);
}
