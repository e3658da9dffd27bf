/*
 * Sets up one saw-stack model on SuperSawCore: the constructor fills the base class's shared
 * settings, and computeLayout gives each saw a frequency ratio, gain and pan from its place in the
 * stack.
 */
#include "engine/ClassicSawOscillator.h"

#include "engine/AudioMathFunctions.h"

#include <cmath>

ClassicSawOscillator::ClassicSawOscillator() noexcept
{
    driftScale = 0.8f;
    keepPhases = true;
    lowpassHz = 12000.0f;
    saturationDrive = 1.0f;
    saturationGain = 1.0f;
    outputGain = 1.0f;
}

void ClassicSawOscillator::computeLayout (
    int count, float detuneAmount, float mixAmount, float widthAmount, SawLayout* out) const noexcept
{
    // Only an odd count has a middle saw; -1 matches no index, so every saw of an even stack keeps
    // gain 1.
    const int centre = count % 2 == 1 ? count / 2 : -1;
    const float h = static_cast<float> (count - 1) / 2.0f;

    for (int i = 0; i < count; ++i)
    {
        // A single saw would divide by h = 0, so it sits at position 0.
        const float pos = count == 1 ? 0.0f : (static_cast<float> (i) - h) / h;
        // Spread is even in cents: with count 3 and detune 1 the outer saws get 2^(±100/1200),
        // about 1.0595 and 0.9439.
        const float ratio = AudioMath::exp2 (pos * detuneAmount * 100.0f / 1200.0f);
        out[i] = { ratio, i == centre ? 1.0f + 0.5f * mixAmount : 1.0f, pos * widthAmount };
    }
}
