/*
 * Sets up one saw-stack model on SuperSawCore: the constructor fills the base class's shared
 * settings, computeLayout spreads the saws on a curved cents scale, and tightHighPassRatio maps
 * tight to a ratio.
 */
#include "engine/NordSupersawOscillator.h"

#include "engine/AudioMathFunctions.h"

#include <cmath>

NordSupersawOscillator::NordSupersawOscillator() noexcept
{
    driftScale = 1.6f;
    keepPhases = false;
    lowpassHz = 9000.0f;
    saturationDrive = 1.0f;
    saturationGain = 1.0f;
    outputGain = 0.82f;
}

void NordSupersawOscillator::computeLayout (
    int count, float detuneAmount, float mixAmount, float widthAmount, SawLayout* out) const noexcept
{
    const int centre = count % 2 == 1 ? count / 2 : -1;
    const float h = static_cast<float> (count - 1) / 2.0f;
    // Spread reaches at most 30 cents.
    const float cents = detuneAmount * 30.0f;

    for (int i = 0; i < count; ++i)
    {
        const float pos = count == 1 ? 0.0f : (static_cast<float> (i) - h) / h;
        // |pos|^1.5 pulls the inner saws towards the centre: pos 0.5 gives about 0.354, so about
        // 10.6 cents at full detune.
        const float m = AudioMath::pow (std::abs (pos), 1.5f);
        const float signedM = pos >= 0.0f ? m : -m;
        const float ratio = AudioMath::exp2 (signedM * cents / 1200.0f);
        // Side gains run from 0.35 to 1; pans reach 0.7 of the width.
        out[i] = { ratio, i == centre ? 1.0f : 0.35f + 0.65f * mixAmount, pos * widthAmount * 0.7f };
    }
}

float NordSupersawOscillator::tightHighPassRatio (float tightAmount) const noexcept
{
    const float r = tightAmount * tightAmount;
    // A squared tight under 0.01, that is tight under 0.1, returns 0.
    return r < 0.01f ? 0.0f : r;
}
