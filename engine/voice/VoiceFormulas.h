#pragma once

#include "engine/AudioMath.h"
#include "engine/CompilerHints.h"

#include <algorithm>

// The voice's per-sample formulas, each written once for every loop that needs it.
namespace VoiceFormulas
{
constexpr float outputScale = 0.35f;

// The LFO reads 0 beyond its filled length.
KELVO_ALWAYS_INLINE float lfoAt (const float* data, int count, int j) noexcept
{
    return j < count ? data[j] : 0.0f;
}

// Below this LFO pitch amount the pitch ratio is exactly 1.
KELVO_ALWAYS_INLINE bool bendsPitch (float lfoPitchAmount) noexcept
{
    return lfoPitchAmount > 0.0001f;
}

// The gain ahead of the drive's shaper; 0 marks the drive off.
KELVO_ALWAYS_INLINE float driveGainOf (float drive) noexcept
{
    return drive > 0.001f ? 1.0f + 3.0f * drive : 0.0f;
}

// The amplitude envelope's level times the velocity, at the output's scale.
KELVO_ALWAYS_INLINE float noteLevelOf (float ampLevel, float velocity) noexcept
{
    return ampLevel * velocity * outputScale;
}

// A sample's output gain: the note's level, the LFO's amplitude dip and the resonance's level compensation.
KELVO_ALWAYS_INLINE float sampleGainOf (float lfo, float lfoAmpAmount, float noteLevel, float compensation) noexcept
{
    return (1.0f - (lfo * 0.5f + 0.5f) * lfoAmpAmount) * noteLevel * compensation;
}

// The sub oscillator's frequency, kept within 10 Hz to 20 kHz.
KELVO_ALWAYS_INLINE float subFrequencyOf (float hz) noexcept
{
    return std::clamp (hz, 10.0f, 20000.0f);
}

// The drive's shaper, for one sample or, lane by lane, for a vector: the gain, a clamp to +-3 and the
// rational tanh.
template <class T> KELVO_ALWAYS_INLINE void shapeDrive (T& out, const T& x, const T& driveGain) noexcept
{
    T clamped;
    AudioMath::clampToThree (clamped, driveGain * x);
    AudioMath::rationalTanh (out, clamped);
}
} // namespace VoiceFormulas
