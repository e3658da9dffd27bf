#pragma once

#include "engine/AudioMathFunctions.h"

#include <cmath>

// A value that glides to each new target in a fixed number of samples by one constant ratio a sample: the
// framework's multiplicative SmoothedValue, step for step, but with the sound's own exp and log, since the C
// library's round differently on each platform and the ratio is multiplied in on every sample of the glide.
// Values must be positive.
class MultiplicativeSmoother
{
public:
    explicit MultiplicativeSmoother (float initialValue) noexcept
        : current (initialValue)
        , target (initialValue)
    {
    }

    // Glides take rampSeconds from now on; the value jumps to the target.
    void reset (double sampleRate, double rampSeconds) noexcept
    {
        stepsToTarget = static_cast<int> (std::floor (rampSeconds * sampleRate));
        setCurrentAndTargetValue (target);
    }

    void setCurrentAndTargetValue (float value) noexcept
    {
        current = target = value;
        countdown = 0;
    }

    void setTargetValue (float value) noexcept
    {
        if (value == target)
            return;
        if (stepsToTarget <= 0)
        {
            setCurrentAndTargetValue (value);
            return;
        }

        target = value;
        countdown = stepsToTarget;
        step = AudioMath::exp ((logOf (target) - logOf (current)) / static_cast<float> (countdown));
    }

    // The value one sample on; the last step of a glide lands on the target exactly.
    float getNextValue() noexcept
    {
        if (countdown <= 0)
            return target;
        if (--countdown > 0)
            current *= step;
        else
            current = target;
        return current;
    }

    bool isSmoothing() const noexcept { return countdown > 0; }
    float getCurrentValue() const noexcept { return current; }
    float getTargetValue() const noexcept { return target; }

private:
    // The float logarithm of |x|, rounded once from the double one.
    static float logOf (float x) noexcept
    {
        return static_cast<float> (AudioMath::log (static_cast<double> (std::abs (x))));
    }

    float current;
    float target;
    float step = 1.0f;
    int countdown = 0;
    int stepsToTarget = 0;
};
