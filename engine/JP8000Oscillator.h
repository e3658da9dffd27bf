#pragma once

#include "engine/SuperSawCore.h"

// Prism: a non-linear detune curve scales fixed per-position offsets; tight high-pass 0.5x to 2x the note.
class JP8000Oscillator : public SuperSawCore
{
public:
    JP8000Oscillator() noexcept;

    // Detune curve, degree 11, coefficients from the highest power down.
    static constexpr double detuneCurve[12] = { 10028.7312891634, -50818.8652045924, 111363.4808729368,
        -138150.6761080548, 106649.6679158292, -53046.9642751875, 17019.951858008, -3425.0836591318, 404.2703938388,
        -24.1878824391, 0.6717417634, 0.0030115596 };
    // Relative frequency offsets of 7 saws, leftmost to rightmost, at full curve value.
    static constexpr float offsets[7]
        = { -0.11002313f, -0.06288439f, -0.01952356f, 0.0f, 0.01991221f, 0.06216538f, 0.10745242f };

    // The curve at a detune amount, clamped to [0, 1].
    static float detuneCurveAt (float detune) noexcept;

protected:
    void computeLayout (int count, float detune, float mix, float width, SawLayout* out) const noexcept override;
    float tightHighPassRatio (float tight) const noexcept override;
};
