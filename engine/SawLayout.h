#pragma once

// One saw's placement in a stack, as an oscillator model lays it out.
struct SawLayout
{
    float ratio = 1.0f; // frequency as a multiple of the note frequency
    float gain = 0.0f; // linear gain before normalisation
    float pan = 0.0f; // -1 (left) to 1 (right); clamped to that range when used
};
