#pragma once

#include <algorithm>
#include <cmath>

// One stage of a topology-preserving (trapezoidal) two-pole state-variable
// filter with low-pass and high-pass outputs.
struct SvfStage
{
    double sampleRate = 44100.0;
    float k = 1.4142f; // damping, 1/Q; 1.4142 is Butterworth
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float ic1eq = 0.0f;
    float ic2eq = 0.0f;

    // The prewarped gain g = tan (pi fc / rate) for a cutoff kept within [10, 0.45 x rate]; a
    // cutoff that is not a number ends at 10.
    static float prewarpedGain (float cutoffHz, double rate) noexcept
    {
        const auto limit = static_cast<float> (0.45 * rate);
        const float fc = cutoffHz >= 10.0f ? std::min (cutoffHz, limit) : 10.0f;
        const float pi = 3.14159265358979323846f;
        return std::tan (pi * fc / static_cast<float> (rate));
    }

    void setCoefficientsFromGain (float g, float damping) noexcept
    {
        k = damping;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    void setCoefficients (float cutoffHz, float damping) noexcept
    {
        setCoefficientsFromGain (prewarpedGain (cutoffHz, sampleRate), damping);
    }

    // Runs one sample through the stage and returns both outputs.
    void process (float x, float& low, float& high) noexcept
    {
        const float d = x - ic2eq;
        const float band = a1 * ic1eq + a2 * d;
        const float lowOut = ic2eq + a2 * ic1eq + a3 * d;
        ic1eq = 2.0f * band - ic1eq;
        ic2eq = 2.0f * lowOut - ic2eq;
        low = lowOut;
        high = x - k * band - lowOut;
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
