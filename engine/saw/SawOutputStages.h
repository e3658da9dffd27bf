#pragma once

#include "engine/AudioMath.h"
#include "engine/StateVariableFilter.h"
#include "engine/SuperSawCore.h"
#include "engine/SvfStage.h"
#include "engine/simd/Lanes.h"

// The stages after the saw sums: normalisation, the tight high-pass, the output low-pass, the saturator and
// the output gain. The chain is one template over the value type: a float for one channel of a single
// sample, its state read and written in place, or the block render's left and right side by side in lanes
// 0 and 1, their state in locals over a run of samples.

// Which stages run, and the scalars they take; the same for both channels.
struct SawOutputSettings
{
    bool highPassActive;
    float lowpassCoeff, saturationDrive, saturationGain, outputGain;
};

// The fields of SvfStage the high-pass reads, for channels side by side in lanes.
struct SvfStageLanes
{
    simd::Float4 k, a1, a2, a3, ic1eq, ic2eq;
};

// A normalised sample x into its output, in place: T is float with an SvfStage, or the lanes of channels
// with SvfStageLanes.
template <class T, class Stage>
KELVO_ALWAYS_INLINE void shapeSawOutput (T& x, Stage& highPass, T& lowpass, const SawOutputSettings& settings) noexcept
{
    if (settings.highPassActive)
    {
        T band, low;
        StateVariableFilter::tick (highPass.ic1eq, highPass.ic2eq, x, highPass.a1, highPass.a2, highPass.a3, band, low);
        x = StateVariableFilter::highPassOf (x, highPass.k, band, low);
    }

    if (settings.lowpassCoeff > 0.0f)
    {
        AudioMath::glideTowards (lowpass, x, settings.lowpassCoeff);
        x = lowpass;
    }

    if (settings.saturationDrive > 1.0f)
    {
        T clamped;
        AudioMath::clampToThree (clamped, T (settings.saturationDrive * x));
        AudioMath::rationalTanh (x, clamped);
        x = x * settings.saturationGain;
    }

    x = x * settings.outputGain;
}

struct SuperSawCore::OutputStages
{
    static SawOutputSettings settingsOf (const SuperSawCore& core) noexcept
    {
        return { core.highPassActive, core.lowpassCoeff, core.saturationDrive, core.saturationGain, core.outputGain };
    }

    explicit OutputStages (const SuperSawCore& core) noexcept
        : norm (core.norm)
        , normTarget (core.normTarget)
        , smoothingCoeff (core.smoothingCoeff)
        , settings (settingsOf (core))
        , highPass { lanesOf (core.highPass[0].k, core.highPass[1].k),
            lanesOf (core.highPass[0].a1, core.highPass[1].a1), lanesOf (core.highPass[0].a2, core.highPass[1].a2),
            lanesOf (core.highPass[0].a3, core.highPass[1].a3),
            lanesOf (core.highPass[0].ic1eq, core.highPass[1].ic1eq),
            lanesOf (core.highPass[0].ic2eq, core.highPass[1].ic2eq) }
        , lowpass (lanesOf (core.lowpassState[0], core.lowpassState[1]))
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
        AudioMath::glideTowards (norm, normTarget, smoothingCoeff);
        simd::Float4 x = simd::Float4 { left, right, 0.0f, 0.0f } * norm;
        shapeSawOutput (x, highPass, lowpass, settings);
        left = x[0];
        right = x[1];
    }

    KELVO_ALWAYS_INLINE void store (SuperSawCore& core) const noexcept
    {
        core.norm = norm;
        for (int channel = 0; channel < 2; ++channel)
        {
            core.highPass[channel].ic1eq = highPass.ic1eq[channel];
            core.highPass[channel].ic2eq = highPass.ic2eq[channel];
            core.lowpassState[channel] = lowpass[channel];
        }
    }

    // One sample's saw sums into its output, in place, straight from and back to the core's state.
    static KELVO_ALWAYS_INLINE void processInPlace (SuperSawCore& core, float& left, float& right) noexcept
    {
        AudioMath::glideTowards (core.norm, core.normTarget, core.smoothingCoeff);
        const SawOutputSettings channelSettings = settingsOf (core);
        float outLeft = left * core.norm;
        float outRight = right * core.norm;
        shapeSawOutput (outLeft, core.highPass[0], core.lowpassState[0], channelSettings);
        shapeSawOutput (outRight, core.highPass[1], core.lowpassState[1], channelSettings);
        left = outLeft;
        right = outRight;
    }

    float norm;
    const float normTarget, smoothingCoeff;
    const SawOutputSettings settings;
    SvfStageLanes highPass;
    simd::Float4 lowpass;

private:
    static simd::Float4 lanesOf (float left, float right) noexcept { return simd::Float4 { left, right, 0.0f, 0.0f }; }
};
