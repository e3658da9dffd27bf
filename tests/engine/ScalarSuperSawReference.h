/*
 * Restates the optimised oscillator core's per-sample step as plain scalar code, so the core can
 * be compared against it. copyFrom takes over a probed oscillator's state and sends layout and
 * high-pass ratio requests back to that oscillator, so only the rendering is written out again
 * here. renderSample first rebuilds the per-saw targets when the layout is dirty. It then
 * refreshes the drift targets on a countdown, glides each saw's gain, increment and pans toward
 * their targets, and sums polyBLEP-corrected saws. Each channel then passes through an optional
 * high-pass, a one-pole lowpass and saturation. The setters clamp their input and mark the layout
 * dirty only on a real change.
 */
#pragma once

#include "engine/SawLayout.h"
#include "engine/SvfStage.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <functional>

// No fused multiply-adds, whatever the build flags: the core rounds every product.
#pragma GCC push_options
#pragma GCC optimize("fp-contract=off")

// The oscillator core's sample step read plainly: one saw after another, with
// the stopped-saw and polyBLEP branches, summed in index order. The optimised
// core is checked against it sample for sample.
class ScalarSuperSawReference
{
public:
    std::function<void (int, float, float, float, SawLayout*)> layoutFunction;
    std::function<float (float)> highPassRatioFunction;

    float driftScale = 1, lowpassHz = 0, saturationDrive = 1, saturationGain = 1, outputGain = 1;
    double sampleRate = 44100;
    float frequency = 440, detune = 0.45f, mix = 0.5f, width = 1, tight = 0.5f, drift = 0.3f;
    int sawCount = 7;
    float smoothingCoeff = 0.01f, driftSmoothingCoeff = 0.0001f, lowpassCoeff = 0;
    int driftCountdown = 0, driftPeriod = 10000;
    float sharedDrift = 0;
    // Every per-saw array holds the 13-saw maximum. Slots past sawCount are still smoothed each
    // sample and run silent.
    float phases[13] {}, increments[13] {}, incrementTargets[13] {}, gains[13] {}, gainTargets[13] {};
    float panLeft[13] {}, panRight[13] {}, panLeftTargets[13] {}, panRightTargets[13] {};
    float driftValues[13] {}, driftTargets[13] {};
    float norm = 1, normTarget = 1, pitchRatio = 1;
    SvfStage highPass[2];
    bool highPassActive = false;
    float lowpassState[2] {};
    juce::Random random;
    bool layoutDirty = true, snapToTargets = true;

    // Takes over every field of a probed oscillator, its generator included.
    template <class Probe> void copyFrom (Probe& core)
    {
        // The lambdas capture the probed oscillator by reference, so it must outlive every later
        // renderSample call on this reference.
        layoutFunction
            = [&core] (int n, float d, float m, float w, SawLayout* out) { core.computeLayout (n, d, m, w, out); };
        highPassRatioFunction = [&core] (float t) { return core.tightHighPassRatio (t); };

        driftScale = core.driftScale;
        lowpassHz = core.lowpassHz;
        saturationDrive = core.saturationDrive;
        saturationGain = core.saturationGain;
        outputGain = core.outputGain;
        sampleRate = core.sampleRate;
        frequency = core.frequency;
        detune = core.detune;
        mix = core.mix;
        width = core.width;
        tight = core.tight;
        drift = core.drift;
        sawCount = core.sawCount;
        smoothingCoeff = core.smoothingCoeff;
        driftSmoothingCoeff = core.driftSmoothingCoeff;
        lowpassCoeff = core.lowpassCoeff;
        driftCountdown = core.driftCountdown;
        driftPeriod = core.driftPeriod;
        sharedDrift = core.sharedDrift;

        for (int i = 0; i < 13; ++i)
        {
            phases[i] = core.phases[i];
            increments[i] = core.increments[i];
            incrementTargets[i] = core.incrementTargets[i];
            gains[i] = core.gains[i];
            gainTargets[i] = core.gainTargets[i];
            panLeft[i] = core.panLeft[i];
            panRight[i] = core.panRight[i];
            panLeftTargets[i] = core.panLeftTargets[i];
            panRightTargets[i] = core.panRightTargets[i];
            driftValues[i] = core.driftValues[i];
            driftTargets[i] = core.driftTargets[i];
        }

        norm = core.norm;
        normTarget = core.normTarget;
        pitchRatio = core.pitchRatio;
        highPass[0] = core.highPass[0];
        highPass[1] = core.highPass[1];
        highPassActive = core.highPassActive;
        lowpassState[0] = core.lowpassState[0];
        lowpassState[1] = core.lowpassState[1];
        // Copying the generator makes the reference's drift draws continue the same sequence the
        // core would draw next.
        random = core.random;
        layoutDirty = core.layoutDirty;
        snapToTargets = core.snapToTargets;
    }

    static float clampTo (float x, float lo, float hi) { return std::min (std::max (x, lo), hi); }

    void setFrequency (float hz)
    {
        const float c = clampTo (hz, 20, 20000);
        if (c != frequency)
        {
            frequency = c;
            layoutDirty = true;
        }
    }

    // Moves smaller than 0.00001 are ignored. For example, setting 0.500005 over 0.5 keeps the
    // field and leaves the layout clean.
    void setAmount (float& field, float amount)
    {
        const float c = clampTo (amount, 0, 1);
        if (std::abs (c - field) > 0.00001f)
        {
            field = c;
            layoutDirty = true;
        }
    }

    void setSawCount (int count)
    {
        const int c = std::min (std::max (count, 1), 13);
        if (c != sawCount)
        {
            sawCount = c;
            layoutDirty = true;
        }
    }

    // Drift and pitch ratio are applied per sample (depth and dt below), so changing them needs no
    // new layout.
    void setDrift (float amount) { drift = clampTo (amount, 0, 1); }
    void setPitchRatio (float ratio) { pitchRatio = clampTo (ratio, 0.25f, 4); }

    void renderSample (float& left, float& right)
    {
        if (layoutDirty)
        {
            SawLayout layout[13];
            layoutFunction (sawCount, detune, mix, width, layout);
            float sum = 0;
            const float sr = (float)sampleRate;

            for (int i = 0; i < 13; ++i)
            {
                if (i < sawCount)
                {
                    // The increment is in cycles per sample, capped below Nyquist. For example,
                    // ratio 1 at 440 Hz and 48000 Hz gives 0.0091667.
                    incrementTargets[i] = clampTo (layout[i].ratio * frequency / sr, 0.000001f, 0.49f);
                    gainTargets[i] = layout[i].gain;
                    const float p = clampTo (layout[i].pan, -1, 1);
                    // Equal-power panning: p = 0 gives sqrt(0.5) ≈ 0.7071 on each side, and p = -1
                    // gives left 1, right 0.
                    panLeftTargets[i] = std::sqrt ((1 - p) / 2);
                    panRightTargets[i] = std::sqrt ((1 + p) / 2);
                    sum += layout[i].gain * layout[i].gain;
                }
                else
                {
                    gainTargets[i] = 0;
                    // An unused saw aims for silence at the base pitch. If the count later grows,
                    // it rises from there.
                    incrementTargets[i] = clampTo (frequency / sr, 0.000001f, 0.49f);
                }
            }

            // This normalises by the root of the summed squared gains, with a floor to keep the
            // division finite. For example, seven gains of 1 give 1 / sqrt(7) ≈ 0.378.
            normTarget = 1 / std::sqrt (std::max (0.000001f, sum));
            const float r = highPassRatioFunction (tight);
            highPassActive = r > 0;

            if (highPassActive)
            {
                const float fc = std::max (r * frequency, 20.0f);
                highPass[0].setCoefficients (fc, 1.4142f);
                highPass[1].setCoefficients (fc, 1.4142f);
            }

            // Only the first layout after snapToTargets is set jumps straight to its targets.
            // Later layouts glide at smoothingCoeff.
            if (snapToTargets)
            {
                for (int i = 0; i < 13; ++i)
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

        // Each refresh draws exactly 13 numbers whatever sawCount is, so the generator advances
        // the same way for every stack size.
        --driftCountdown;
        if (driftCountdown <= 0)
        {
            driftCountdown = driftPeriod;
            for (int i = 0; i < 13; ++i)
                driftTargets[i] = random.nextFloat() * 2 - 1;
        }

        // With drift 0.3 and scale 1, the depth is 0.00105, a small fraction of each saw's
        // increment.
        const float depth = drift * 0.0035f * driftScale;
        float sumL = 0, sumR = 0;

        for (int i = 0; i < 13; ++i)
        {
            driftValues[i] += (driftTargets[i] - driftValues[i]) * driftSmoothingCoeff;
            gains[i] += (gainTargets[i] - gains[i]) * smoothingCoeff;

            // A saw fading out is cut to zero once its gain drops under 0.0001. Its increment and
            // pans snap to their targets, and its phase stays frozen until it is audible again.
            if (gainTargets[i] == 0 && gains[i] < 0.0001f)
            {
                gains[i] = 0;
                increments[i] = incrementTargets[i];
                panLeft[i] = panLeftTargets[i];
                panRight[i] = panRightTargets[i];
                continue;
            }

            increments[i] += (incrementTargets[i] - increments[i]) * smoothingCoeff;
            panLeft[i] += (panLeftTargets[i] - panLeft[i]) * smoothingCoeff;
            panRight[i] += (panRightTargets[i] - panRight[i]) * smoothingCoeff;

            float dt = (1 + depth * (0.7f * driftValues[i] + 0.3f * sharedDrift)) * increments[i] * pitchRatio;
            dt = std::min (dt, 0.499f);

            float phase = phases[i];
            float y = 2 * phase - 1;

            // polyBLEP smooths the wrap over one increment on each side. At phase 0, t = 0, and
            // the saw's -1 becomes -1 - (-1) = 0, halving the jump. Just before the wrap, t runs
            // from -1 up to 0 and subtracts t² + 2t + 1. Increments below 0.000001 skip the
            // correction.
            if (dt >= 0.000001f)
            {
                if (phase < dt)
                {
                    const float t = phase / dt;
                    y -= (2 * t - t * t - 1);
                }
                else if (phase > 1 - dt)
                {
                    const float t = (phase - 1) / dt;
                    y -= (t * t + 2 * t + 1);
                }
            }

            y *= gains[i];
            phase += dt;
            // One subtraction is enough because dt is capped at 0.499.
            if (phase >= 1)
                phase -= 1;
            phases[i] = phase;

            sumL += y * panLeft[i];
            sumR += y * panRight[i];
        }

        norm += (normTarget - norm) * smoothingCoeff;
        float out[2] = { norm * sumL, norm * sumR };

        for (int c = 0; c < 2; ++c)
        {
            // The order within each channel is high-pass, then lowpass, then saturation. Each
            // channel keeps its own filter stage and lowpass state.
            if (highPassActive)
                out[c] = highPass[c].processHighPass (out[c]);

            if (lowpassCoeff > 0)
            {
                lowpassState[c] += (out[c] - lowpassState[c]) * lowpassCoeff;
                out[c] = lowpassState[c];
            }

            if (saturationDrive > 1)
            {
                // The input is clamped to ±3 before the rational curve y(27 + y²)/(27 + 9y²). At 3
                // the curve gives 3 * 36 / 108 = 1, so the output tops out at saturationGain.
                const float y = clampTo (saturationDrive * out[c], -3, 3);
                out[c] = y * (27 + y * y) / (27 + 9 * (y * y)) * saturationGain;
            }
        }

        left = out[0] * outputGain;
        right = out[1] * outputGain;
    }
};

#pragma GCC pop_options
