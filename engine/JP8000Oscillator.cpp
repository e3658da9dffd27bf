/*
 * Sets up one saw-stack model on SuperSawCore: computeLayout scales fixed per-position frequency
 * offsets by a polynomial detune curve and sets gains from the mix, and tightHighPassRatio maps
 * the tight amount to a ratio.
 */
#include "engine/JP8000Oscillator.h"

#include "engine/AudioMathFunctions.h"

#include <algorithm>
#include <cmath>

JP8000Oscillator::JP8000Oscillator() noexcept
{
    driftScale = 1.0f;
    keepPhases = false;
    lowpassHz = 0.0f;
    saturationDrive = 1.0f;
    saturationGain = 1.0f;
    outputGain = 1.0f;
}

float JP8000Oscillator::detuneCurveAt (float detune) noexcept
{
    const double x = std::clamp (detune, 0.0f, 1.0f);
    double curve = 0.0;

    // Horner's rule, highest power first, worked in double.
    for (double coefficient : detuneCurve)
        curve = curve * x + coefficient;

    return static_cast<float> (std::clamp (curve, 0.0, 1.0));
}

void JP8000Oscillator::computeLayout (
    int count, float detuneAmount, float mixAmount, float widthAmount, SawLayout* out) const noexcept
{
    // A count of zero or less writes nothing.
    if (count <= 0)
        return;

    const float d = detuneCurveAt (detuneAmount);
    // At mix 0 the centre gets 0.99785 and each side 0.044372; at mix 1 the centre gets 0.44419
    // and each side about 0.5908.
    const float centreGain = 0.99785f - 0.55366f * mixAmount;
    const float sideGain = (1.2841f - 0.73764f * mixAmount) * mixAmount + 0.044372f;
    const int centre = count % 2 == 1 ? count / 2 : -1;

    if (count == 1)
    {
        out[0] = { 1.0f, centreGain, 0.0f };
        return;
    }

    const float h = static_cast<float> (count - 1) / 2.0f;

    for (int i = 0; i < count; ++i)
    {
        const float pos = (static_cast<float> (i) - h) / h;
        const float u = std::clamp (pos, -1.0f, 1.0f);
        // Maps pos over [-1, 1] onto [0, 6] of the seven offsets; s is capped at 5 so s + 1 stays
        // in range at pos 1. With count 5, i = 1 gives xi 1.5 and an offset of about -0.0412.
        const float xi = (u + 1.0f) * 3.0f;
        const int s = std::min (5, static_cast<int> (xi));
        const float offset = offsets[s] + (offsets[s + 1] - offsets[s]) * (xi - static_cast<float> (s));
        // The ratio is linear in the offset, not a power of two.
        out[i] = { 1.0f + offset * d, i == centre ? centreGain : sideGain, pos * widthAmount };
    }
}

float JP8000Oscillator::tightHighPassRatio (float tightAmount) const noexcept
{
    // Tight 0.5 gives 0.5 * 2 = 1.0.
    return 0.5f * AudioMath::pow (4.0f, tightAmount);
}
