#pragma once

#include "engine/AudioMath.h"
#include "engine/SuperSawCore.h"
#include "engine/SvfStage.h"
#include "engine/simd/Lanes.h"

// The stages after the saw sums: normalisation, the tight high-pass, the output low-pass, the saturator and
// the output gain. The chain is one template over the value type: a float for one channel of a single
// sample, or the block render's left and right side by side in lanes 0 and 1, its state in locals over a
// run of samples.

// Which stages run, and the scalars they take; the same for both channels.
struct SawOutputSettings
{
    bool highPassActive;
    float lowpassCoeff, saturationDrive, saturationGain, outputGain;
};

// One channel's filter state and high-pass coefficients, or those of channels side by side in lanes.
template <class T> struct SawOutputChain
{
    T highPassK, highPassA1, highPassA2, highPassA3;
    T highPassIc1, highPassIc2, lowpass;

    // A normalised sample x into its output, in place.
    KELVO_ALWAYS_INLINE void process (T& x, const SawOutputSettings& settings) noexcept
    {
        if (settings.highPassActive)
        {
            T band, low;
            SvfStage::tick (highPassIc1, highPassIc2, x, highPassA1, highPassA2, highPassA3, band, low);
            x = x - highPassK * band - low;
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
};

struct SuperSawCore::OutputStages
{
    using Chain = SawOutputChain<simd::Float4>;
    using ChannelChain = SawOutputChain<float>;

    static SawOutputSettings settingsOf (const SuperSawCore& core) noexcept
    {
        return { core.highPassActive, core.lowpassCoeff, core.saturationDrive, core.saturationGain, core.outputGain };
    }

    explicit OutputStages (const SuperSawCore& core) noexcept
        : norm (core.norm)
        , normTarget (core.normTarget)
        , smoothingCoeff (core.smoothingCoeff)
        , settings (settingsOf (core))
        , chain { lanesOf (core.highPass[0].k, core.highPass[1].k), lanesOf (core.highPass[0].a1, core.highPass[1].a1),
            lanesOf (core.highPass[0].a2, core.highPass[1].a2), lanesOf (core.highPass[0].a3, core.highPass[1].a3),
            lanesOf (core.highPass[0].ic1eq, core.highPass[1].ic1eq),
            lanesOf (core.highPass[0].ic2eq, core.highPass[1].ic2eq),
            lanesOf (core.lowpassState[0], core.lowpassState[1]) }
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
        chain.process (x, settings);
        left = x[0];
        right = x[1];
    }

    KELVO_ALWAYS_INLINE void store (SuperSawCore& core) const noexcept
    {
        core.norm = norm;
        for (int channel = 0; channel < 2; ++channel)
        {
            core.highPass[channel].ic1eq = chain.highPassIc1[channel];
            core.highPass[channel].ic2eq = chain.highPassIc2[channel];
            core.lowpassState[channel] = chain.lowpass[channel];
        }
    }

    // One sample's saw sums into its output, in place, straight from and back to the core's state.
    static KELVO_ALWAYS_INLINE void processInPlace (SuperSawCore& core, float& left, float& right) noexcept
    {
        AudioMath::glideTowards (core.norm, core.normTarget, core.smoothingCoeff);
        const auto channelSettings = settingsOf (core);
        float out[2] = { left * core.norm, right * core.norm };

        for (int channel = 0; channel < 2; ++channel)
        {
            auto& stage = core.highPass[channel];
            ChannelChain channelChain { stage.k, stage.a1, stage.a2, stage.a3, stage.ic1eq, stage.ic2eq,
                core.lowpassState[channel] };
            channelChain.process (out[channel], channelSettings);
            stage.ic1eq = channelChain.highPassIc1;
            stage.ic2eq = channelChain.highPassIc2;
            core.lowpassState[channel] = channelChain.lowpass;
        }

        left = out[0];
        right = out[1];
    }

    float norm;
    const float normTarget, smoothingCoeff;
    const SawOutputSettings settings;
    Chain chain;

private:
    static simd::Float4 lanesOf (float left, float right) noexcept { return simd::Float4 { left, right, 0.0f, 0.0f }; }
};
