/*
 * Keeps the settings, layout and per-saw smoothing targets of the shared saw stack, and passes the
 * per-sample work to the render and step functions picked for the SIMD path. Setters only mark the
 * layout dirty. The next prepareSample or renderBlock then recomputes it through the model's
 * computeLayout and tightHighPassRatio, before any sample is made. prepare must run first, because
 * it sets the rate-dependent coefficients, reseeds the generator and resets. After a reset or a
 * new note, the first layout snaps every smoother to its target, so the note starts without a
 * glide; later layouts only move the targets.
 */
#include "engine/SuperSawCore.h"

#include "engine/AudioLimits.h"
#include "engine/AudioMath.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
constexpr float minIncrement = 0.000001f;
// Keeps each saw below half a cycle per sample, which is under the Nyquist frequency.
constexpr float maxIncrement = 0.49f;
// sqrt (0.5): the equal-power gain of a centred pan, the same value updateLayout gives for pan 0.
constexpr float centredPan = 0.7071f;
constexpr float amountTolerance = 0.00001f;

// A NaN value passes through unchanged because both comparisons are false, so callers that must
// not store NaN test for it first.
KELVO_ALWAYS_INLINE float clampFloat (float value, float low, float high) noexcept
{
    return value < low ? low : (high < value ? high : value);
}

// Maps [0, 1) onto [-1, 1).
float bipolar (juce::Random& random) noexcept
{
    return random.nextFloat() * 2.0f - 1.0f;
}
} // namespace

// simdPath is declared before renderSaws and stepSaws, so it is initialised before they read it.
SuperSawCore::SuperSawCore() noexcept
    : simdPath (SimdDispatch::pathForNewObjects())
    , renderSaws (renderFor (simdPath))
    , stepSaws (stepsFor (simdPath))
{
}

void SuperSawCore::prepare (double newSampleRate) noexcept
{
    // "At least 1" also for a rate that is not a number.
    sampleRate = AudioLimits::atLeast (newSampleRate);
    const auto s = static_cast<float> (sampleRate);

    smoothingCoeff = AudioMath::onePoleCoefficient (0.003f, sampleRate);
    driftSmoothingCoeff = AudioMath::onePoleCoefficient (0.4f, sampleRate);
    // The countdown between drift draws, 0.35 s of samples: for example 16800 at 48 kHz. The clamp
    // keeps the conversion to int defined.
    driftPeriod = static_cast<int> (std::clamp (sampleRate * 0.35, 1.0, static_cast<double> (INT_MAX)));
    // A one-pole coefficient from the model's lowpassHz, which the model constructor set before
    // prepare runs. It is 0 when the model sets no low-pass.
    lowpassCoeff
        = lowpassHz > 0.0f ? 1.0f - AudioMath::exp (-2.0f * juce::MathConstants<float>::pi * lowpassHz / s) : 0.0f;

    for (auto& stage : highPass)
    {
        stage.clear();
        // Each stage needs the rate before updateLayout sets its coefficients.
        stage.sampleRate = sampleRate;
    }

    // Reseeded from the system generator, so separate cores do not draw the same phases and drift.
    random.setSeed (juce::Random::getSystemRandom().nextInt64());
    reset();
    randomiseStartPhases();
}

void SuperSawCore::reset() noexcept
{
    // Covers the padding lanes too, so their gains and increments start at zero.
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
    // Zero makes the very next sample draw fresh drift targets, because the pre-decrement gives
    // -1.
    driftCountdown = 0;
    layoutDirty = true;
    snapToTargets = true;
    smoothersSettled = false;
}

void SuperSawCore::resetForNote() noexcept
{
    // Models with keepPhases let their saws run on across notes.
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
    // reset leaves pitchRatio alone, so only a hard reset returns it to 1.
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

// Amounts take 0..1; a change within the tolerance leaves the layout as it is.
void SuperSawCore::setAmount (float& stored, float amount) noexcept
{
    const float clamped = clampFloat (amount, 0.0f, 1.0f);

    // A NaN amount clamps to NaN, and this test is then false, so NaN is ignored here as well. For
    // example, stored 0.5 and amount 0.500005 differ by 0.000005, which is within tolerance, so
    // nothing changes.
    if (std::abs (clamped - stored) > amountTolerance)
    {
        stored = clamped;
        layoutDirty = true;
    }
}

void SuperSawCore::setDetune (float amount) noexcept
{
    setAmount (detune, amount);
}

void SuperSawCore::setMix (float amount) noexcept
{
    setAmount (mix, amount);
}

void SuperSawCore::setWidth (float amount) noexcept
{
    setAmount (width, amount);
}

void SuperSawCore::setTight (float amount) noexcept
{
    setAmount (tight, amount);
}

void SuperSawCore::setDrift (float amount) noexcept
{
    // Drift is not part of the layout; driftDepth reads it when rendering, so the layout is not
    // marked dirty.
    if (!std::isnan (amount))
        drift = clampFloat (amount, 0.0f, 1.0f);
}

void SuperSawCore::setSawCount (int count) noexcept
{
    // 0 becomes 1 and 20 becomes 13.
    const int clamped = std::clamp (count, 1, maxSaws);

    if (clamped != sawCount)
    {
        sawCount = clamped;
        layoutDirty = true;
    }
}

void SuperSawCore::setPitchRatio (float ratio) noexcept
{
    pitchRatio = nextPitch (ratio, pitchRatio);
}

float SuperSawCore::tightHighPassRatio (float) const noexcept
{
    // No high-pass unless a model overrides this.
    return 0.0f;
}

// Rare work kept out of the per-sample path.
KELVO_COLD void SuperSawCore::updateLayout() noexcept
{
    // The model fills only the first sawCount entries.
    SawLayout layout[maxSaws];
    computeLayout (sawCount, detune, mix, width, layout);

    const auto rate = static_cast<float> (sampleRate);
    float gainSquares = 0.0f;

    for (int i = 0; i < maxSaws; ++i)
    {
        if (i < sawCount)
        {
            // Cycles per sample: a ratio of 1 at 440 Hz and 44100 Hz gives about 0.00998.
            incrementTargets[i] = clampFloat (layout[i].ratio * frequency / rate, minIncrement, maxIncrement);
            gainTargets[i] = layout[i].gain;
            const float p = clampFloat (layout[i].pan, -1.0f, 1.0f);
            // Equal-power pan: p = -1 gives left 1 and right 0, and p = 0 gives 0.7071 on both
            // sides.
            panLeftTargets[i] = std::sqrt ((1.0f - p) / 2.0f);
            panRightTargets[i] = std::sqrt ((1.0f + p) / 2.0f);
            gainSquares += layout[i].gain * layout[i].gain;
        }
        else
        {
            // Saws past the count fall silent through their gain target but keep stepping at the
            // note frequency. The padding lanes are never touched here and keep the zeros from
            // reset.
            gainTargets[i] = 0.0f;
            incrementTargets[i] = clampFloat (frequency / rate, minIncrement, maxIncrement);
        }
    }

    // Scales the stack so that its summed gain squares come to 1. For example, four saws of gain 1
    // give 1 / sqrt (4) = 0.5. The floor stops a division by zero when every gain is 0.
    normTarget = 1.0f / std::sqrt (std::max (0.000001f, gainSquares));

    const float ratio = tightHighPassRatio (tight);
    highPassActive = ratio > 0.0f;

    if (highPassActive)
    {
        const float cutoff = std::max (ratio * frequency, 20.0f);
        highPass[0].setCoefficients (cutoff, StateVariableFilter::butterworthDamping);
        highPass[1].setCoefficients (cutoff, StateVariableFilter::butterworthDamping);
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

    // New targets mean the smoothers glide again, so stepSample uses the gliding step.
    smoothersSettled = false;
    layoutDirty = false;
}

KELVO_COLD void SuperSawCore::drawDriftTargets() noexcept
{
    for (int i = 0; i < maxSaws; ++i)
        driftTargets[i] = bipolar (random);
}

void SuperSawCore::prepareSample() noexcept
{
    if (layoutDirty)
        updateLayout();

    // Counts down once per sample, so drift targets are redrawn every driftPeriod samples.
    if (--driftCountdown <= 0)
    {
        driftCountdown = driftPeriod;
        drawDriftTargets();
    }
}

void SuperSawCore::stepSample (float& left, float& right) noexcept
{
    (smoothersSettled ? stepSaws.settled : stepSaws.gliding) (*this, driftDepth(), left, right);
}

void SuperSawCore::renderSample (float& left, float& right) noexcept
{
    prepareSample();
    stepSample (left, right);
}

// Runs of samples between draws of new drift targets, each drawn on the sample it would be drawn on
// one sample at a time.
void SuperSawCore::renderBlock (const float* pitchRatios, float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    // A single sample takes the same route as renderSample, but with its pitch ratio taken from
    // the array.
    if (numSamples == 1)
    {
        pitchRatio = nextPitch (pitchRatios[0], pitchRatio);
        prepareSample();
        stepSample (left[0], right[0]);
        return;
    }

    if (layoutDirty)
        updateLayout();

    const float depth = driftDepth();

    for (int start = 0; start < numSamples;)
    {
        if (--driftCountdown <= 0)
        {
            driftCountdown = driftPeriod;
            drawDriftTargets();
        }

        const int count = std::min (numSamples - start, driftCountdown);
        // Each run stops just before the next draw, and the loop's pre-decrement supplies the last
        // step. Trace with countdown 5 and 10 samples: the decrement gives 4, the run is 4
        // samples, and the countdown falls to 1. The next pass decrements to 0 and draws on sample
        // index 4, as per-sample rendering would.
        driftCountdown -= count - 1;
        renderSaws (*this, depth, pitchRatios + start, left + start, right + start, count);
        start += count;
    }
}
