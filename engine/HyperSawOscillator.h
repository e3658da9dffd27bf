#pragma once

#include "engine/SuperSawCore.h"

// Kelvo: curved spread up to +-100 cents, saws alternating left and right, saturated output.
class HyperSawOscillator : public SuperSawCore
{
public:
    HyperSawOscillator() noexcept;

protected:
    void computeLayout (int count, float detune, float mix, float width, SawLayout* out) const noexcept override;
    float tightHighPassRatio (float tight) const noexcept override;
};
