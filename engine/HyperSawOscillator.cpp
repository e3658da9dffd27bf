/*
 * Sets up one saw-stack model on SuperSawCore: the constructor fills the base class's shared
 * settings, computeLayout gives each saw a ratio, gain and pan, and tightHighPassRatio maps the
 * tight amount to a ratio.
 */
#include "engine/HyperSawOscillator.h"

#include "engine/AudioMathFunctions.h"

#include <algorithm>
#include <cmath>

HyperSawOscillator::HyperSawOscillator() noexcept
{
    driftScale = 0.4f;
    keepPhases = false;
    lowpassHz = 0.0f;
    saturationDrive = 1.5f;
    saturationGain = 0.85f;
    outputGain = 1.0f;
}

void HyperSawOscillator::computeLayout (
    int count, float detuneAmount, float mixAmount, float widthAmount, SawLayout* out) const noexcept
{
    const float centreGain = 0.6f + 0.8f * mixAmount;

    // Returns early, since h would be 0 and the division by it below would fail.
    if (count == 1)
    {
        out[0] = { 1.0f, centreGain, 0.0f };
        return;
    }

    const int centre = count % 2 == 1 ? count / 2 : -1;
    const float h = static_cast<float> (count - 1) / 2.0f;
    // The power curve keeps small detune settings narrow: detune 0.5 gives 0.5^1.2, about 0.435,
    // so 43.5 cents at the ends.
    const float cents = AudioMath::pow (detuneAmount, 1.2f) * 100.0f;

    for (int i = 0; i < count; ++i)
    {
        const float pos = (static_cast<float> (i) - h) / h;
        const float ratio = AudioMath::exp2 (pos * cents / 1200.0f);
        const int mirror = count - 1 - i;
        float pan = 0.0f;

        if (i != mirror)
        {
            // Saws alternate sides counting in from either end, mirrored between the halves.
            const int fromEnd = std::min (i, mirror);
            // With count 5 the pans run -, +, 0, -, +: i = 3 has fromEnd 1 and would take +, but
            // lies past its mirror and is flipped.
            float sign = fromEnd % 2 == 1 ? 1.0f : -1.0f;

            if (i > mirror)
                sign = -sign;

            // Outer saws pan fully, and inner ones less: pos -0.5 gives 0.4 + 0.3 = 0.7 of the
            // width.
            pan = sign * std::min (1.0f, 0.4f + 0.6f * std::abs (pos)) * widthAmount;
        }

        out[i] = { ratio, i == centre ? centreGain : 1.0f, pan };
    }
}

float HyperSawOscillator::tightHighPassRatio (float tightAmount) const noexcept
{
    // Runs from 0.2 at tight 0 to 1.0 at tight 1, since 0.2 * 5 = 1.
    return 0.2f * AudioMath::pow (5.0f, tightAmount);
}
