#pragma once

#include "engine/SuperSawCore.h"

// Velvet: narrow curved spread up to +-30 cents, narrower image, 9 kHz output low-pass, quieter.
class NordSupersawOscillator : public SuperSawCore
{
public:
    NordSupersawOscillator() noexcept;

protected:
    void computeLayout (int count, float detune, float mix, float width, SawLayout* out) const noexcept override;
    float tightHighPassRatio (float tight) const noexcept override;
};
