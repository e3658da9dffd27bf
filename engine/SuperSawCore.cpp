#include "engine/SuperSawCore.h"

#include "engine/AudioLimits.h"
#include "engine/AudioMath.h"
#include "engine/CompilerHints.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>


namespace
{
constexpr float minIncrement = 0.000001f;
constexpr float maxIncrement = 0.49f;
constexpr float maxEffectiveIncrement = 0.499f;
constexpr float centredPan = 0.7071f;
constexpr float amountTolerance = 0.00001f;

KELVO_ALWAYS_INLINE float clampFloat (float value, float low, float high) noexcept
{
    return value < low ? low : (high < value ? high : value);
}

// As setPitchRatio takes a ratio: one that is not a number leaves the last one.
KELVO_ALWAYS_INLINE float nextPitch (float ratio, float last) noexcept
{
    return ratio == ratio ? clampFloat (ratio, 0.25f, 4.0f) : last;
}

// Saw lanes in vector values; GCC and Clang lower the element-wise arithmetic
// and selects to the vector instructions of the function's target, each lane
// rounding exactly as scalar code would. Four lanes for SSE, eight for AVX,
// sixteen (every saw in one register) for AVX-512.
typedef float QuadVector __attribute__ ((vector_size (16)));
typedef int QuadMask __attribute__ ((vector_size (16)));
typedef float OctetVector __attribute__ ((vector_size (32)));
typedef int OctetMask __attribute__ ((vector_size (32)));
typedef float WideVector __attribute__ ((vector_size (64)));
typedef int WideMask __attribute__ ((vector_size (64)));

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

template <> struct Lanes<16>
{
    using Vector = WideVector;
    using Mask = WideMask;
};

// The lane arrays are aligned to 64 bytes, so every group of lanes sits on its own vector's alignment.
// A whole-vector access keeps GCC from splitting it into halves (its generic tuning does that for
// unaligned 32-byte copies), which would stall the first read that follows on a store to the stack.
template <class Vector> KELVO_ALWAYS_INLINE void loadLanes (Vector& out, const float* source) noexcept
{
    typedef Vector Aliased __attribute__ ((may_alias));
    out = *reinterpret_cast<const Aliased*> (source);
}

template <class Vector> KELVO_ALWAYS_INLINE void storeLanes (float* target, const Vector& value) noexcept
{
    typedef Vector Aliased __attribute__ ((may_alias));
    *reinterpret_cast<Aliased*> (target) = value;
}

// out = mask ? a : b lane by lane. For sixteen lanes GCC turns a select on combined masks into scalar
// code, so there it is written as the bitwise blend it amounts to (each mask lane is all ones or all
// zeros), in a form GCC does not turn back into a select. The result comes back through a reference, as a wide vector returned by value would make GCC
// warn about the calling convention of functions it inlines anyway.
template <class Mask, class Vector>
KELVO_ALWAYS_INLINE void blend (Vector& out, const Mask& mask, const Vector& a, const Vector& b) noexcept
{
    if constexpr (sizeof (Vector) == 64)
        out = (Vector) ((Mask) b ^ (((Mask) a ^ (Mask) b) & mask));
    else
        out = mask ? a : b;
}

// The polyBLEP saw of each lane at phase (within [0, 1)) stepping by dt, times gain. One division serves
// both edges, as only one can apply to a lane; lanes without the correction divide by 1 and discard the
// quotient. Steps too small to band-limit get no correction.
template <class Vector>
KELVO_ALWAYS_INLINE void polyBlepSaw (Vector& out, const Vector& phase, const Vector& dt, const Vector& gain) noexcept
{
    const Vector zero {};
    const Vector one = zero + 1.0f;
    const auto bandLimited = dt >= zero + 0.000001f;
    const auto nearStart = phase < dt;
    const auto nearEnd = phase > one - dt;
    const Vector divisor = bandLimited ? dt : one;
    const Vector t = (nearStart ? phase : phase - one) / divisor;
    const Vector square = t * t;
    const Vector twice = 2.0f * t;
    const Vector endCorrection = nearEnd ? square + twice + one : zero;
    const Vector blep = nearStart ? twice - square - one : endCorrection;
    const Vector correction = bandLimited ? blep : zero;
    out = (2.0f * phase - one - correction) * gain;
}

// Four partial sums of left and of right, for the lane widths that keep them in vectors of four.
struct QuadPair
{
    QuadVector left, right;
};

// Within each group of four lanes, the two sums of a lane and the one apart from it (2: lanes 0 + 2 and
// 1 + 3; 1: lanes 0 + 1 and 2 + 3), those of a, then those of b.
template <int apart>
KELVO_ALWAYS_INLINE void foldLanes (QuadVector& out, const QuadVector& a, const QuadVector& b) noexcept
{
    constexpr int next = 3 - apart;
    out = __builtin_shufflevector (a, b, 0, next, 4, 4 + next)
        + __builtin_shufflevector (a, b, apart, next + apart, 4 + apart, 4 + next + apart);
}

template <int apart>
KELVO_ALWAYS_INLINE void foldLanes (OctetVector& out, const OctetVector& a, const OctetVector& b) noexcept
{
    constexpr int next = 3 - apart;
    out = __builtin_shufflevector (a, b, 0, next, 8, 8 + next, 4, 4 + next, 12, 12 + next)
        + __builtin_shufflevector (a, b, apart, next + apart, 8 + apart, 8 + next + apart, 4 + apart,
            4 + next + apart, 12 + apart, 12 + next + apart);
}

template <int apart>
KELVO_ALWAYS_INLINE void foldLanes (QuadPair& out, const QuadPair& a, const QuadPair& b) noexcept
{
    foldLanes<apart> (out.left, a.left, b.left);
    foldLanes<apart> (out.right, a.right, b.right);
}

float bipolar (juce::Random& random) noexcept
{
    return random.nextFloat() * 2.0f - 1.0f;
}
} // namespace

SuperSawCore::SuperSawCore() noexcept
    : renderSaws (renderFor (SimdDispatch::pathForNewObjects()))
    , stepSaws (stepFor (SimdDispatch::pathForNewObjects()))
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

// Every saw lane as vector values, kept in registers over a run of samples and
// written back once at its end. A sample step is written without branches so
// that it becomes straight vector code: a stopped saw (gain target 0, gain
// faded below 0.0001) keeps its phase and adds nothing. Each lane does exactly
// the arithmetic of the scalar reading, so phases match it bit for bit; only
// the final sum runs as a fixed pairwise tree instead of in index order, the
// same tree for every lane width. Once a whole step leaves increments, gains
// and pans unchanged, their smoothing is a no-op until the layout changes,
// and the settled form skips it.
template <int laneWidth> struct SuperSawCore::LaneState
{
    using Vector = typename Lanes<laneWidth>::Vector;
    using Mask = typename Lanes<laneWidth>::Mask;
    static constexpr int vectors = laneCount / laneWidth;
    static_assert (laneCount == 16 && (laneWidth == 4 || laneWidth == 8 || laneWidth == 16), "the sum below folds 16 lanes");

    Vector driftValue[vectors], driftTarget[vectors], gainTarget[vectors], gain[vectors];
    Vector increment[vectors], incrementTarget[vectors], left[vectors], leftTarget[vectors];
    Vector right[vectors], rightTarget[vectors], phase[vectors];
    // While settled: 0 for a stopped lane, else 1. Settled gains do not move, so neither does this.
    Vector running[vectors];
    // A lane stops once its gain falls below this: 0.0001 with a gain target of 0, else never (-inf).
    // One comparison gives the mask, which GCC keeps in mask registers for sixteen lanes.
    Vector stopLimit[vectors];

    KELVO_ALWAYS_INLINE void settle() noexcept
    {
        const Vector zero {};
        for (int v = 0; v < vectors; ++v)
        {
            const Mask stopped = (gainTarget[v] == zero) & (gain[v] < zero + 0.0001f);
            blend (running[v], stopped, zero, zero + 1.0f);
        }
    }

    KELVO_ALWAYS_INLINE void load (const SuperSawCore& core) noexcept
    {
        for (int v = 0; v < vectors; ++v)
        {
            const int base = v * laneWidth;
            loadLanes (driftValue[v], core.driftValues + base);
            loadLanes (driftTarget[v], core.driftTargets + base);
            loadLanes (gainTarget[v], core.gainTargets + base);
            loadLanes (gain[v], core.gains + base);
            loadLanes (increment[v], core.increments + base);
            loadLanes (incrementTarget[v], core.incrementTargets + base);
            loadLanes (left[v], core.panLeft + base);
            loadLanes (leftTarget[v], core.panLeftTargets + base);
            loadLanes (right[v], core.panRight + base);
            loadLanes (rightTarget[v], core.panRightTargets + base);
            loadLanes (phase[v], core.phases + base);

            const Vector zero {};
            blend (stopLimit[v], gainTarget[v] == zero, zero + 0.0001f, zero - std::numeric_limits<float>::infinity());
        }
    }

    // Settled lanes leave gains, increments and pans as they were loaded.
    template <bool settled = false> KELVO_ALWAYS_INLINE void store (SuperSawCore& core) const noexcept
    {
        for (int v = 0; v < vectors; ++v)
        {
            const int base = v * laneWidth;
            storeLanes (core.driftValues + base, driftValue[v]);
            storeLanes (core.phases + base, phase[v]);
            if constexpr (!settled)
            {
                storeLanes (core.gains + base, gain[v]);
                storeLanes (core.increments + base, increment[v]);
                storeLanes (core.panLeft + base, left[v]);
                storeLanes (core.panRight + base, right[v]);
            }
        }
    }

    // Lanes 0..15 of x summed as lane i with i + 8, then i + 4, giving four partial sums.
    static KELVO_ALWAYS_INLINE QuadVector foldToFour (const Vector (&x)[vectors]) noexcept
    {
        QuadVector low, high;

        if constexpr (laneWidth == 16)
        {
            const OctetVector eight = __builtin_shufflevector (x[0], x[0], 0, 1, 2, 3, 4, 5, 6, 7)
                + __builtin_shufflevector (x[0], x[0], 8, 9, 10, 11, 12, 13, 14, 15);
            low = __builtin_shufflevector (eight, eight, 0, 1, 2, 3);
            high = __builtin_shufflevector (eight, eight, 4, 5, 6, 7);
        }
        else if constexpr (laneWidth == 8)
        {
            const Vector eight = x[0] + x[1];
            low = __builtin_shufflevector (eight, eight, 0, 1, 2, 3);
            high = __builtin_shufflevector (eight, eight, 4, 5, 6, 7);
        }
        else
        {
            low = x[0] + x[2];
            high = x[1] + x[3];
        }

        return low + high;
    }

    // One sample of every lane, each lane's share of the left and right sums into partLeft and partRight;
    // returns whether any increment, gain or pan moved (never, when settled).
    template <bool settled>
    KELVO_ALWAYS_INLINE bool advance (float depth, float sharedTerm, float pitchRatio, float smoothingCoeff,
        float driftSmoothingCoeff, Vector (&partLeft)[vectors], Vector (&partRight)[vectors]) noexcept
    {
        const Vector zero {};
        const Vector one = zero + 1.0f;
        const Vector smoothing = zero + smoothingCoeff;
        const Vector driftSmoothing = zero + driftSmoothingCoeff;
        const Vector shared = zero + sharedTerm;
        const Vector pitch = zero + pitchRatio;
        const Vector driftDepth = zero + depth;
        const Vector maxStep = zero + maxEffectiveIncrement;

        Mask moved {};

        for (int v = 0; v < vectors; ++v)
        {
            driftValue[v] = driftValue[v] + (driftTarget[v] - driftValue[v]) * driftSmoothing;

            Mask stopped;

            if constexpr (settled)
            {
                stopped = Mask {};
            }
            else
            {
                const Vector smoothedGain = gain[v] + (gainTarget[v] - gain[v]) * smoothing;
                stopped = smoothedGain < stopLimit[v];
                Vector newGain, newIncrement, newLeft, newRight;
                blend (newGain, stopped, zero, smoothedGain);
                blend (newIncrement, stopped, incrementTarget[v],
                    increment[v] + (incrementTarget[v] - increment[v]) * smoothing);
                blend (newLeft, stopped, leftTarget[v], left[v] + (leftTarget[v] - left[v]) * smoothing);
                blend (newRight, stopped, rightTarget[v], right[v] + (rightTarget[v] - right[v]) * smoothing);

                moved |= (newGain != gain[v]) | (newIncrement != increment[v]) | (newLeft != left[v])
                    | (newRight != right[v]);
                gain[v] = newGain;
                increment[v] = newIncrement;
                left[v] = newLeft;
                right[v] = newRight;
            }

            Vector dt = (one + driftDepth * (0.7f * driftValue[v] + shared)) * increment[v] * pitch;
            dt = dt > maxStep ? maxStep : dt;

            const Vector current = phase[v];
            Vector y;
            polyBlepSaw (y, current, dt, gain[v]);

            if constexpr (settled)
            {
                // A stopped lane advances by exactly 0 and so keeps its phase (always within [0, 1)).
                const Vector advanced = current + dt * running[v];
                phase[v] = advanced >= one ? advanced - one : advanced;
            }
            else
            {
                const Vector advanced = current + dt;
                const Vector wrapped = advanced >= one ? advanced - one : advanced;
                blend (phase[v], stopped, current, wrapped);
            }

            // A stopped lane's gain is exactly 0, so it adds a zero to the sum.
            partLeft[v] = y * left[v];
            partRight[v] = y * right[v];
        }

        if constexpr (settled)
        {
            return false;
        }
        else
        {
            int anyMoved = 0;
            for (int i = 0; i < laneWidth; ++i)
                anyMoved |= moved[i];
            return anyMoved != 0;
        }
    }

    // One sample of every lane and its sums.
    template <bool settled>
    KELVO_ALWAYS_INLINE bool step (float depth, float sharedTerm, float pitchRatio, float smoothingCoeff,
        float driftSmoothingCoeff, SawSums& sums) noexcept
    {
        Vector partLeft[vectors], partRight[vectors];
        const bool moved = advance<settled> (
            depth, sharedTerm, pitchRatio, smoothingCoeff, driftSmoothingCoeff, partLeft, partRight);

        // The last two folds: lanes 0 + 2 and 1 + 3, then the two halves, left and right side by side.
        const QuadVector left4 = foldToFour (partLeft);
        const QuadVector right4 = foldToFour (partRight);
        const QuadVector pairs = __builtin_shufflevector (left4, right4, 0, 1, 4, 5)
            + __builtin_shufflevector (left4, right4, 2, 3, 6, 7);
        const QuadVector total = pairs + __builtin_shufflevector (pairs, pairs, 1, 0, 3, 2);
        sums = { total[0], total[2] };
        return moved;
    }

    // The four partial sums of foldToFour for left and for right: side by side in one vector for eight and
    // sixteen lanes (left in lanes 0..3), as two vectors for four.
    using Folded = std::conditional_t<laneWidth == 4, QuadPair, OctetVector>;

    static KELVO_ALWAYS_INLINE void foldToFours (
        Folded& out, const Vector (&partLeft)[vectors], const Vector (&partRight)[vectors]) noexcept
    {
        if constexpr (laneWidth == 4)
        {
            out = { foldToFour (partLeft), foldToFour (partRight) };
        }
        else
        {
            OctetVector eightLeft, eightRight;
            if constexpr (laneWidth == 16)
            {
                eightLeft = __builtin_shufflevector (partLeft[0], partLeft[0], 0, 1, 2, 3, 4, 5, 6, 7)
                    + __builtin_shufflevector (partLeft[0], partLeft[0], 8, 9, 10, 11, 12, 13, 14, 15);
                eightRight = __builtin_shufflevector (partRight[0], partRight[0], 0, 1, 2, 3, 4, 5, 6, 7)
                    + __builtin_shufflevector (partRight[0], partRight[0], 8, 9, 10, 11, 12, 13, 14, 15);
            }
            else
            {
                eightLeft = partLeft[0] + partLeft[1];
                eightRight = partRight[0] + partRight[1];
            }
            out = __builtin_shufflevector (eightLeft, eightRight, 0, 1, 2, 3, 8, 9, 10, 11)
                + __builtin_shufflevector (eightLeft, eightRight, 4, 5, 6, 7, 12, 13, 14, 15);
        }
    }

    // The sums of four samples from their folds, each by the same additions as step's, in the same order;
    // only the shuffles are shared between the samples.
    static KELVO_ALWAYS_INLINE void sumFour (const Folded (&folded)[4], float* left, float* right) noexcept
    {
        Folded pairs01, pairs23, totals;
        foldLanes<2> (pairs01, folded[0], folded[1]);
        foldLanes<2> (pairs23, folded[2], folded[3]);
        foldLanes<1> (totals, pairs01, pairs23);

        if constexpr (laneWidth == 4)
        {
            std::memcpy (left, &totals.left, sizeof (QuadVector));
            std::memcpy (right, &totals.right, sizeof (QuadVector));
        }
        else
        {
            const QuadVector leftTotals = __builtin_shufflevector (totals, totals, 0, 1, 2, 3);
            const QuadVector rightTotals = __builtin_shufflevector (totals, totals, 4, 5, 6, 7);
            std::memcpy (left, &leftTotals, sizeof (QuadVector));
            std::memcpy (right, &rightTotals, sizeof (QuadVector));
        }
    }
};

// Normalisation and the output stages, their state in locals over a run of samples, left and right
// side by side in lanes 0 and 1.
struct SuperSawCore::OutputStages
{
    explicit OutputStages (const SuperSawCore& core) noexcept
        : norm (core.norm)
        , normTarget (core.normTarget)
        , smoothingCoeff (core.smoothingCoeff)
        , lowpassCoeff (core.lowpassCoeff)
        , saturationDrive (core.saturationDrive)
        , saturationGain (core.saturationGain)
        , outputGain (core.outputGain)
        , highPassActive (core.highPassActive)
        , highPassK { core.highPass[0].k, core.highPass[1].k, 0.0f, 0.0f }
        , highPassA1 { core.highPass[0].a1, core.highPass[1].a1, 0.0f, 0.0f }
        , highPassA2 { core.highPass[0].a2, core.highPass[1].a2, 0.0f, 0.0f }
        , highPassA3 { core.highPass[0].a3, core.highPass[1].a3, 0.0f, 0.0f }
        , highPassIc1 { core.highPass[0].ic1eq, core.highPass[1].ic1eq, 0.0f, 0.0f }
        , highPassIc2 { core.highPass[0].ic2eq, core.highPass[1].ic2eq, 0.0f, 0.0f }
        , lowpass { core.lowpassState[0], core.lowpassState[1], 0.0f, 0.0f }
    {
    }

    // Turns the saw sums in left[0 .. count - 1] and right[...] into the output, in place.
    KELVO_ALWAYS_INLINE void process (float* left, float* right, int count) noexcept
    {
        for (int n = 0; n < count; ++n)
            processOne (left[n], right[n]);
    }

    // One sample's saw sums into its output, in place.
    KELVO_ALWAYS_INLINE void processOne (float& left, float& right) noexcept
    {
        const QuadVector zero {};
        const QuadVector three = zero + 3.0f;

        norm += (normTarget - norm) * smoothingCoeff;
        QuadVector x = QuadVector { left, right, 0.0f, 0.0f } * norm;

        if (highPassActive)
        {
            const QuadVector d = x - highPassIc2;
            const QuadVector band = highPassA1 * highPassIc1 + highPassA2 * d;
            const QuadVector low = highPassIc2 + highPassA2 * highPassIc1 + highPassA3 * d;
            highPassIc1 = 2.0f * band - highPassIc1;
            highPassIc2 = 2.0f * low - highPassIc2;
            x = x - highPassK * band - low;
        }

        if (lowpassCoeff > 0.0f)
        {
            lowpass += (x - lowpass) * lowpassCoeff;
            x = lowpass;
        }

        if (saturationDrive > 1.0f)
        {
            // std::min (std::max (drive x, -3), 3), then the rational tanh
            const QuadVector driven = saturationDrive * x;
            const QuadVector floored = driven < -three ? -three : driven;
            const QuadVector y = three < floored ? three : floored;
            const QuadVector square = y * y;
            x = y * (27.0f + square) / (27.0f + 9.0f * square) * saturationGain;
        }

        x = x * outputGain;
        left = x[0];
        right = x[1];
    }

    KELVO_ALWAYS_INLINE void store (SuperSawCore& core) const noexcept
    {
        core.norm = norm;
        for (int channel = 0; channel < 2; ++channel)
        {
            core.highPass[channel].ic1eq = highPassIc1[channel];
            core.highPass[channel].ic2eq = highPassIc2[channel];
            core.lowpassState[channel] = lowpass[channel];
        }
    }

    float norm;
    const float normTarget, smoothingCoeff, lowpassCoeff, saturationDrive, saturationGain, outputGain;
    const bool highPassActive;
    const QuadVector highPassK, highPassA1, highPassA2, highPassA3;
    QuadVector highPassIc1, highPassIc2, lowpass;
};

// Saw sums into left and right while increments, gains and pans still move; stops after the step that
// leaves them settled. Returns the samples rendered.
template <int laneWidth>
KELVO_ALWAYS_INLINE int SuperSawCore::glideSaws (
    SuperSawCore& core, float depth, const float* ratios, float* left, float* right, int count) noexcept
{
    LaneState<laneWidth> lanes;
    lanes.load (core);
    const float sharedTerm = 0.3f * core.sharedDrift;
    float pitch = core.pitchRatio;
    int n = 0;

    while (n < count)
    {
        pitch = nextPitch (ratios[n], pitch);
        SawSums sums;
        const bool moved = lanes.template step<false> (
            depth, sharedTerm, pitch, core.smoothingCoeff, core.driftSmoothingCoeff, sums);
        left[n] = sums.left;
        right[n] = sums.right;
        ++n;

        if (!moved)
        {
            core.smoothersSettled = true;
            break;
        }
    }

    core.pitchRatio = pitch;
    lanes.store (core);
    return n;
}

// Saw sums into left and right once settled, and through the output stages. The stages wait on their
// filters' latency, so each run of four samples goes through them during the saw steps of the next.
template <int laneWidth>
KELVO_ALWAYS_INLINE void SuperSawCore::holdSaws (SuperSawCore& core, float depth, const float* ratios, float* left,
    float* right, int count, OutputStages& output) noexcept
{
    using State = LaneState<laneWidth>;
    State lanes;
    lanes.load (core);
    lanes.settle();
    const float sharedTerm = 0.3f * core.sharedDrift;
    float pitch = core.pitchRatio;

    // Four samples from n on; their sums share the shuffles. With a waiting run, one of its samples goes
    // through the output stages after each step.
    const auto stepFour = [&] (int n, bool outputWaiting) __attribute__ ((always_inline))
    {
        typename State::Folded folded[4];
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
        {
            pitch = nextPitch (ratios[n + k], pitch);
            typename State::Vector partLeft[State::vectors], partRight[State::vectors];
            lanes.template advance<true> (
                depth, sharedTerm, pitch, core.smoothingCoeff, core.driftSmoothingCoeff, partLeft, partRight);
            State::foldToFours (folded[k], partLeft, partRight);
            if (outputWaiting)
                output.processOne (left[n - 4 + k], right[n - 4 + k]);
        }
        State::sumFour (folded, left + n, right + n);
    };

    int n = 0;
    if (count >= 4)
    {
        stepFour (0, false);
        for (n = 4; n + 4 <= count; n += 4)
            stepFour (n, true);
        output.process (left + n - 4, right + n - 4, 4);
    }

    const int rest = n;
    for (; n < count; ++n)
    {
        pitch = nextPitch (ratios[n], pitch);
        SawSums sums;
        lanes.template step<true> (depth, sharedTerm, pitch, core.smoothingCoeff, core.driftSmoothingCoeff, sums);
        left[n] = sums.left;
        right[n] = sums.right;
    }
    output.process (left + rest, right + rest, count - rest);

    core.pitchRatio = pitch;
    lanes.template store<true> (core);
}

// The saw sums first, then the output stages over them.
template <int laneWidth>
KELVO_ALWAYS_INLINE void SuperSawCore::renderSawsBody (
    SuperSawCore& core, float depth, const float* ratios, float* left, float* right, int count) noexcept
{
    OutputStages output (core);
    const int glided = core.smoothersSettled ? 0 : glideSaws<laneWidth> (core, depth, ratios, left, right, count);
    output.process (left, right, glided);
    if (glided < count)
        holdSaws<laneWidth> (core, depth, ratios + glided, left + glided, right + glided, count - glided, output);
    output.store (core);
}

void SuperSawCore::renderSawsGeneric (
    SuperSawCore& core, float depth, const float* ratios, float* left, float* right, int count) noexcept
{
    renderSawsBody<4> (core, depth, ratios, left, right, count);
}

KELVO_TARGET ("sse4.2")
void SuperSawCore::renderSawsSse42 (
    SuperSawCore& core, float depth, const float* ratios, float* left, float* right, int count) noexcept
{
    renderSawsBody<4> (core, depth, ratios, left, right, count);
}

KELVO_TARGET ("avx2,fma")
void SuperSawCore::renderSawsAvx2 (
    SuperSawCore& core, float depth, const float* ratios, float* left, float* right, int count) noexcept
{
    renderSawsBody<8> (core, depth, ratios, left, right, count);
}

// GCC builds the gliding step's comparisons for sixteen lanes as scalar code, so the AVX-512 path glides
// with the AVX2 build; both give the same bits.
KELVO_TARGET ("avx2,fma")
int SuperSawCore::glideSawsAvx2 (
    SuperSawCore& core, float depth, const float* ratios, float* left, float* right, int count) noexcept
{
    return glideSaws<8> (core, depth, ratios, left, right, count);
}

// The masks of the lane selects need the DQ and VL extensions as well; every AVX-512 server and desktop
// part has them.
KELVO_TARGET ("avx512f,avx512dq,avx512vl,avx512bw,avx2,fma")
void SuperSawCore::renderSawsAvx512 (
    SuperSawCore& core, float depth, const float* ratios, float* left, float* right, int count) noexcept
{
    OutputStages output (core);
    const int glided = core.smoothersSettled ? 0 : glideSawsAvx2 (core, depth, ratios, left, right, count);
    output.process (left, right, glided);
    if (glided < count)
        holdSaws<16> (core, depth, ratios + glided, left + glided, right + glided, count - glided, output);
    output.store (core);
}

// One sample straight from and back to the core's arrays, for callers that render a sample at a time:
// a run of one through the block render would pay for its setup on every call. GCC keeps the lane
// state of the block render on the stack, so the lanes are worked here a vector at a time, from loads
// to stores. The arithmetic is the lane step's, and the output stages round as their lanes do, so the
// bits are the same.
template <int laneWidth>
KELVO_ALWAYS_INLINE void SuperSawCore::stepSawsBody (
    SuperSawCore& core, float depth, float& left, float& right) noexcept
{
    using Vector = typename Lanes<laneWidth>::Vector;
    using Mask = typename Lanes<laneWidth>::Mask;
    constexpr int vectors = laneCount / laneWidth;
    static_assert (laneWidth == 4 || laneWidth == 8, "the selects below are built for four or eight lanes");

    const bool settled = core.smoothersSettled;
    const Vector zero {};
    const Vector one = zero + 1.0f;
    const Vector smoothing = zero + core.smoothingCoeff;
    const Vector driftSmoothing = zero + core.driftSmoothingCoeff;
    const Vector shared = zero + 0.3f * core.sharedDrift;
    const Vector pitch = zero + core.pitchRatio;
    const Vector driftDepth = zero + depth;
    const Vector stopThreshold = zero + 0.0001f;
    const Vector maxStep = zero + maxEffectiveIncrement;

    Vector partLeft[vectors], partRight[vectors];
    Mask moved {};

    for (int v = 0; v < vectors; ++v)
    {
        const int base = v * laneWidth;
        Vector driftValue, driftTarget, gainTarget, gain, increment, panL, panR, phase;
        loadLanes (driftValue, core.driftValues + base);
        loadLanes (driftTarget, core.driftTargets + base);
        loadLanes (gainTarget, core.gainTargets + base);
        loadLanes (gain, core.gains + base);
        loadLanes (increment, core.increments + base);
        loadLanes (panL, core.panLeft + base);
        loadLanes (panR, core.panRight + base);
        loadLanes (phase, core.phases + base);

        driftValue = driftValue + (driftTarget - driftValue) * driftSmoothing;
        storeLanes (core.driftValues + base, driftValue);

        Mask stopped;

        if (settled)
        {
            stopped = (gainTarget == zero) & (gain < stopThreshold);
        }
        else
        {
            Vector incrementTarget, leftTarget, rightTarget;
            loadLanes (incrementTarget, core.incrementTargets + base);
            loadLanes (leftTarget, core.panLeftTargets + base);
            loadLanes (rightTarget, core.panRightTargets + base);

            const Vector smoothedGain = gain + (gainTarget - gain) * smoothing;
            stopped = (gainTarget == zero) & (smoothedGain < stopThreshold);
            const Vector newGain = stopped ? zero : smoothedGain;
            const Vector newIncrement = stopped ? incrementTarget : increment + (incrementTarget - increment) * smoothing;
            const Vector newLeft = stopped ? leftTarget : panL + (leftTarget - panL) * smoothing;
            const Vector newRight = stopped ? rightTarget : panR + (rightTarget - panR) * smoothing;

            moved |= (newGain != gain) | (newIncrement != increment) | (newLeft != panL) | (newRight != panR);
            gain = newGain;
            increment = newIncrement;
            panL = newLeft;
            panR = newRight;
            storeLanes (core.gains + base, gain);
            storeLanes (core.increments + base, increment);
            storeLanes (core.panLeft + base, panL);
            storeLanes (core.panRight + base, panR);
        }

        Vector dt = (one + driftDepth * (0.7f * driftValue + shared)) * increment * pitch;
        dt = dt > maxStep ? maxStep : dt;

        Vector y;
        polyBlepSaw (y, phase, dt, gain);

        const Vector advanced = phase + dt;
        const Vector wrapped = advanced >= one ? advanced - one : advanced;
        storeLanes (core.phases + base, stopped ? phase : wrapped);

        partLeft[v] = y * panL;
        partRight[v] = y * panR;
    }

    if (!settled)
    {
        int anyMoved = 0;
        for (int i = 0; i < laneWidth; ++i)
            anyMoved |= moved[i];
        core.smoothersSettled = anyMoved == 0;
    }

    const QuadVector left4 = LaneState<laneWidth>::foldToFour (partLeft);
    const QuadVector right4 = LaneState<laneWidth>::foldToFour (partRight);
    const QuadVector pairs = __builtin_shufflevector (left4, right4, 0, 1, 4, 5)
        + __builtin_shufflevector (left4, right4, 2, 3, 6, 7);
    const QuadVector total = pairs + __builtin_shufflevector (pairs, pairs, 1, 0, 3, 2);
    const SawSums sums { total[0], total[2] };

    core.norm += (core.normTarget - core.norm) * core.smoothingCoeff;
    float outL = sums.left * core.norm;
    float outR = sums.right * core.norm;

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
    stepSawsBody<4> (core, depth, left, right);
}

KELVO_TARGET ("sse4.2")
void SuperSawCore::stepSawsSse42 (SuperSawCore& core, float depth, float& left, float& right) noexcept
{
    stepSawsBody<4> (core, depth, left, right);
}

// The AVX-512 path steps single samples with this build too: one sample gains nothing from the wider
// registers.
KELVO_TARGET ("avx2,fma")
void SuperSawCore::stepSawsAvx2 (SuperSawCore& core, float depth, float& left, float& right) noexcept
{
    stepSawsBody<8> (core, depth, left, right);
}

SuperSawCore::SawRender SuperSawCore::renderFor (SimdPath path) noexcept
{
#if KELVO_X86_DISPATCH
    if (path == SimdPath::avx512)
        return &renderSawsAvx512;

    if (path == SimdPath::avx2)
        return &renderSawsAvx2;

    if (path == SimdPath::sse42)
        return &renderSawsSse42;
#endif
    juce::ignoreUnused (path);
    return &renderSawsGeneric;
}

SuperSawCore::SawStep SuperSawCore::stepFor (SimdPath path) noexcept
{
#if KELVO_X86_DISPATCH
    if (path == SimdPath::avx512 || path == SimdPath::avx2)
        return &stepSawsAvx2;

    if (path == SimdPath::sse42)
        return &stepSawsSse42;
#endif
    juce::ignoreUnused (path);
    return &stepSawsGeneric;
}

void SuperSawCore::useSimdPath (SimdPath path) noexcept
{
    renderSaws = renderFor (path);
    stepSaws = stepFor (path);
}

void SuperSawCore::prepareSample() noexcept
{
    if (layoutDirty)
        updateLayout();

    if (--driftCountdown <= 0)
    {
        driftCountdown = driftPeriod;
        drawDriftTargets();
    }
}

void SuperSawCore::renderSample (float& left, float& right) noexcept
{
    prepareSample();
    stepSaws (*this, drift * 0.0035f * driftScale, left, right);
}

// Runs of samples between draws of new drift targets, each drawn on the sample it would be drawn on
// one sample at a time.
void SuperSawCore::renderBlock (const float* pitchRatios, float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (numSamples == 1)
    {
        pitchRatio = nextPitch (pitchRatios[0], pitchRatio);
        prepareSample();
        stepSaws (*this, drift * 0.0035f * driftScale, left[0], right[0]);
        return;
    }

    if (layoutDirty)
        updateLayout();

    const float depth = drift * 0.0035f * driftScale;

    for (int start = 0; start < numSamples;)
    {
        if (--driftCountdown <= 0)
        {
            driftCountdown = driftPeriod;
            drawDriftTargets();
        }

        const int count = std::min (numSamples - start, driftCountdown);
        driftCountdown -= count - 1;
        renderSaws (*this, depth, pitchRatios + start, left + start, right + start, count);
        start += count;
    }
}
