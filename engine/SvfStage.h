#pragma once

#include "engine/StateVariableFilter.h"

// One stage of the state-variable filter, with low-pass and high-pass outputs.
struct SvfStage
{
    double sampleRate = 44100.0;
    float k = StateVariableFilter::butterworthDamping; // damping, 1/Q
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float ic1eq = 0.0f;
    float ic2eq = 0.0f;

    void setCoefficientsFromGain (float g, float damping) noexcept
    {
        k = damping;
        const auto c = StateVariableFilter::coefficientsOf (g, k);
        a1 = c.a1;
        a2 = c.a2;
        a3 = c.a3;
    }

    void setCoefficients (float cutoffHz, float damping) noexcept
    {
        setCoefficientsFromGain (StateVariableFilter::prewarpedGain (cutoffHz, sampleRate), damping);
    }

    // Runs one sample through the stage and returns both outputs.
    void process (float x, float& low, float& high) noexcept
    {
        float band;
        StateVariableFilter::tick (ic1eq, ic2eq, x, a1, a2, a3, band, low);
        high = StateVariableFilter::highPassOf (x, k, band, low);
    }

    float processLowPass (float x) noexcept
    {
        float low, high;
        process (x, low, high);
        return low;
    }

    float processHighPass (float x) noexcept
    {
        float low, high;
        process (x, low, high);
        return high;
    }

    void clear() noexcept
    {
        ic1eq = 0.0f;
        ic2eq = 0.0f;
    }
};
