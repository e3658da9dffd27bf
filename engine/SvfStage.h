#pragma once

#include "engine/AudioMathFunctions.h"
#include "engine/CompilerHints.h"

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
        return AudioMath::tan (pi * fc / static_cast<float> (rate));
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

    // One trapezoidal step of the two integrators on input x, for a float or, lane by lane, for a vector of
    // stages: gives the band-pass and low-pass outputs.
    template <class T>
    static KELVO_ALWAYS_INLINE void tick (T& ic1, T& ic2, const T& x, const T& a1, const T& a2, const T& a3, T& band,
        T& low) noexcept
    {
        const T d = x - ic2;
        band = a1 * ic1 + a2 * d;
        low = ic2 + a2 * ic1 + a3 * d;
        ic1 = 2.0f * band - ic1;
        ic2 = 2.0f * low - ic2;
    }

    // Runs one sample through the stage and returns both outputs.
    void process (float x, float& low, float& high) noexcept
    {
        float band;
        tick (ic1eq, ic2eq, x, a1, a2, a3, band, low);
        high = x - k * band - low;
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
