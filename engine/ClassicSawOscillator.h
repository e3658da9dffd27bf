#pragma once

#include "engine/SuperSawCore.h"

// Amber: equal-tempered spread up to +-100 cents, free-running phases, 12 kHz output low-pass, no high-pass.
class ClassicSawOscillator : public SuperSawCore
{
public:
    ClassicSawOscillator() noexcept;

protected:
    void computeLayout (int count, float detune, float mix, float width, SawLayout* out) const noexcept override;
};
