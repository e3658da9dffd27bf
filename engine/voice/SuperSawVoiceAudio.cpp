// The voice's audio pass over a span: the models a run of samples at a time (with the cross-fade of a model
// change), the sub and the noise added and the drive, all a vector of samples at a time, then the filters'
// recursion over the run with left and right side by side, and the gain into the output.
#include "engine/SuperSawVoice.h"
#include "engine/voice/StereoLowPass.h"

#include "engine/CompilerHints.h"
#include "engine/simd/Lanes.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float runawaySignal = 1000.0f;
constexpr float runawayFilterState = 10000.0f;

// A low-pass stage's coefficients, each in both lanes.
struct StereoCoefficients
{
    simd::Float4 a1, a2, a3;

    static KELVO_ALWAYS_INLINE StereoCoefficients of (float a1, float a2, float a3) noexcept
    {
        StereoCoefficients both;
        simd::splat (both.a1, a1);
        simd::splat (both.a2, a2);
        simd::splat (both.a3, a3);
        return both;
    }

    static KELVO_ALWAYS_INLINE StereoCoefficients resonantOf (const VoiceSpan::FilterCoefficients& f) noexcept
    {
        return of (f.resonantA1, f.resonantA2, f.resonantA3);
    }

    static KELVO_ALWAYS_INLINE StereoCoefficients butterworthOf (const VoiceSpan::FilterCoefficients& f) noexcept
    {
        return of (f.butterworthA1, f.butterworthA2, f.butterworthA3);
    }
};

// What the runaway guard looks at: the signal before the drive, at each sample it checks from control on.
KELVO_ALWAYS_INLINE void takeGuardSamples (
    const VoiceSpan::Controls& c, int control, float* guardLeft, float* guardRight) noexcept
{
    for (int i = control; i < c.numControls; ++i)
    {
        const int g = c.controlSamples[i];
        guardLeft[i] = c.modelLeft[g] + c.subs[g];
        guardRight[i] = c.modelRight[g] + c.subs[g];
        if (c.noiseLeft != nullptr)
        {
            guardLeft[i] += c.noiseLeft[g];
            guardRight[i] += c.noiseRight[g];
        }
    }
}

// Written so that a NaN anywhere counts as a runaway.
KELVO_ALWAYS_INLINE bool isHealthy (
    float guardLeft, float guardRight, const StereoLowPass& resonant, const StereoLowPass& butterworth) noexcept
{
    float filterState = 0.0f;
    filterState += resonant.stateSize (0);
    filterState += butterworth.stateSize (0);
    filterState += resonant.stateSize (1);
    filterState += butterworth.stateSize (1);
    return std::abs (guardLeft) < runawaySignal && std::abs (guardRight) < runawaySignal
        && filterState < runawayFilterState;
}

// A mono output takes the mean of the channels.
KELVO_ALWAYS_INLINE void addToOutput (const simd::Float4& x, float gain, float* out0, float* out1, int k) noexcept
{
    if (out1 != nullptr)
    {
        out0[k] += x[0] * gain;
        out1[k] += x[1] * gain;
    }
    else
    {
        out0[k] += (x[0] + x[1]) * 0.5f * gain;
    }
}
} // namespace

// The core's renderBlock is final, so the call on a model of the set is a direct one: no virtual dispatch in the
// render loop.
KELVO_ALWAYS_INLINE void SuperSawVoice::renderModel (
    int index, const float* ratios, float* left, float* right, int count) noexcept
{
    OscillatorModels::visit (
        models, index, [&] (auto& model) noexcept { model.renderBlock (ratios, left, right, count); });
}

// A copy of a model's whole state for the runaway guard to go back to (back == false takes the copy, back ==
// true puts it back).
void SuperSawVoice::copyModel (int index, bool back) noexcept
{
    OscillatorModels::forEachIndex (
        [&] (auto i) noexcept
        {
            if (i != index)
                return;
            auto& live = std::get<decltype (i)::value> (models);
            auto& saved = std::get<decltype (i)::value> (savedModels);
            if (back)
                live = saved;
            else
                saved = live;
        });
}

// The sub's samples and the noise of a span. Each channel's noise draws one number a sample, whatever the rest
// of the chain does.
KELVO_ALWAYS_INLINE void SuperSawVoice::renderSources (const VoiceSpan::Controls& c) noexcept
{
    renderSub (c.subPhases, c.subLevel, c.subs, c.span);
    if (c.noiseLeft != nullptr)
    {
        noiseLeft.fillBipolar (c.noiseLeft, c.span, c.noiseGain);
        noiseRight.fillBipolar (c.noiseRight, c.span, c.noiseGain);
    }
}

// The models render the rest of the span in one go, and the fading model under the cross-fade. mayGoBack keeps
// a copy of their state for the runaway guard to go back to.
KELVO_ALWAYS_INLINE void SuperSawVoice::renderModels (
    const VoiceSpan::Controls& c, int runStart, int run, int fading, bool mayGoBack) noexcept
{
    float* const left = c.modelLeft;
    float* const right = c.modelRight;
    if (mayGoBack)
        copyModel (currentModel, false);
    renderModel (currentModel, c.ratios + runStart, left + runStart, right + runStart, run);
    if (fading <= 0)
        return;

    if (mayGoBack)
        copyModel (previousModel, false);
    renderModel (previousModel, c.ratios + runStart, c.fadeLeft + runStart, c.fadeRight + runStart, fading);
    for (int k = runStart; k < runStart + fading; ++k)
    {
        const float w = 1.0f - static_cast<float> (crossfadeRemaining) / static_cast<float> (crossfadeLength);
        --crossfadeRemaining;
        left[k] = c.fadeLeft[k] + (left[k] - c.fadeLeft[k]) * w;
        right[k] = c.fadeRight[k] + (right[k] - c.fadeRight[k]) * w;
    }
}

// The runaway guard tripped `rendered` samples into the run. The models are put back as they were and rendered
// again up to that sample, so that the reset finds them exactly as it would have one run at a time; the rest
// of the span is rendered after it.
KELVO_COLD void SuperSawVoice::recoverFromRunaway (
    const VoiceSpan::Controls& c, int runStart, int rendered, int run, int fading) noexcept
{
    if (rendered < run)
    {
        copyModel (currentModel, true);
        renderModel (currentModel, c.ratios + runStart, c.modelLeft + runStart, c.modelRight + runStart, rendered);
        if (fading > 0)
        {
            copyModel (previousModel, true);
            renderModel (previousModel, c.ratios + runStart, c.fadeLeft + runStart, c.fadeRight + runStart,
                std::min (rendered, fading));
        }
    }

    OscillatorModels::forEach (models, [] (auto& model) { model.hardReset(); });
    crossfadeRemaining = 0;
    if (diagnostics != nullptr)
        diagnostics->voiceResets.fetch_add (1);
}

// The audio of one span, its filter state in registers and written back at the end. A run ends on a sample the
// runaway guard resets at, so that the reset reaches the models from the next sample on, as one sample at a
// time.
void SuperSawVoice::renderAudio (const VoiceSpan::Controls& c, float* out0, float* out1) noexcept
{
    StereoLowPass resonant = StereoLowPass::of (filterStages[0], filterStages[2]);
    StereoLowPass butterworth = StereoLowPass::of (filterStages[1], filterStages[3]);
    StereoCoefficients resonantIn = StereoCoefficients::resonantOf (c.before);
    StereoCoefficients butterworthIn = StereoCoefficients::butterworthOf (c.before);

    renderSources (c);

    float* const left = c.modelLeft;
    float* const right = c.modelRight;

    int control = 0;
    for (int runStart = 0; runStart < c.span;)
    {
        const int run = c.span - runStart;
        const int fading = std::min (run, crossfadeRemaining);
        // Only a reset before the run's last sample needs the models' state back.
        renderModels (c, runStart, run, fading, control < c.numControls && c.controlSamples[control] < c.span - 1);

        float guardLeft[VoiceSpan::maxControls], guardRight[VoiceSpan::maxControls];
        takeGuardSamples (c, control, guardLeft, guardRight);

        shapeRun (left + runStart, c.subs + runStart, c.noiseLeft != nullptr ? c.noiseLeft + runStart : nullptr,
            c.driveGains + runStart, run);
        shapeRun (right + runStart, c.subs + runStart, c.noiseRight != nullptr ? c.noiseRight + runStart : nullptr,
            c.driveGains + runStart, run);

        // the fields the loop reads, in locals: the stores to the output could alias them
        const bool slope24 = c.slope24;
        const float* const gains = c.gains;
        int guard = control < c.numControls ? c.controlSamples[control] : c.span;
        int next = c.span;
        for (int k = runStart; k < next; ++k)
        {
            simd::Float4 x { left[k], right[k], 0.0f, 0.0f };

            if (k == guard)
            {
                if (!isHealthy (guardLeft[control], guardRight[control], resonant, butterworth))
                {
                    recoverFromRunaway (c, runStart, k + 1 - runStart, run, fading);
                    resonant.clear();
                    butterworth.clear();
                    // the drive of a silent sample is silent
                    x = simd::Float4 {};
                    next = k + 1;
                }

                resonantIn = StereoCoefficients::resonantOf (c.controls[control]);
                butterworthIn = StereoCoefficients::butterworthOf (c.controls[control]);
                ++control;
                guard = control < c.numControls ? c.controlSamples[control] : c.span;
            }

            x = resonant.process (x, resonantIn.a1, resonantIn.a2, resonantIn.a3);
            if (slope24)
                x = butterworth.process (x, butterworthIn.a1, butterworthIn.a2, butterworthIn.a3);

            addToOutput (x, gains[k], out0, out1, k);
        }

        runStart = next;
    }

    resonant.writeBack (filterStages[0], filterStages[2]);
    butterworth.writeBack (filterStages[1], filterStages[3]);
}
