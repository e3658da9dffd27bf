#pragma once

#include "engine/AudioMath.h"

// Exponential ADSR stepped once per sample. Every segment is a one-pole curve
// aimed a little beyond its end point and calibrated so that a full-range
// segment takes exactly the set time; it switches segment on reaching its end
// point. Coefficients are recomputed only when one of the settings changed.
class VoiceEnvelope
{
public:
    enum State : int
    {
        Idle = 0,
        Attack = 1,
        Decay = 2,
        Sustain = 3,
        Release = 4
    };

    static constexpr float attackOvershoot = 0.3f;
    static constexpr float decayOvershoot = 0.0001f;
    static constexpr float releaseOvershoot = 0.0001f;
    static constexpr float fastReleaseSeconds = 0.005f;

    void prepare (double newSampleRate) noexcept;
    void setParameters (float attack, float decay, float sustainLevel, float release, bool fastRelease) noexcept;
    void noteOn() noexcept { state = Attack; }
    void noteOff() noexcept
    {
        if (state != Idle)
            state = Release;
    }

    float nextLevel() noexcept
    {
        switch (state)
        {
            case Attack:
                level = attackCoeff * level + attackBase;
                if (level >= 1.0f)
                {
                    level = 1.0f;
                    state = Decay;
                }
                break;
            case Decay:
                level = decayCoeff * level + decayBase;
                if (sustain >= level)
                {
                    level = sustain;
                    state = Sustain;
                }
                break;
            case Sustain:
                AudioMath::glideTowards (level, sustain, sustainFollowCoeff);
                break;
            case Release:
                level = releaseCoeff * level + releaseBase;
                if (level <= 0.0f)
                {
                    state = Idle;
                    level = 0.0f;
                }
                break;
            case Idle:
            default:
                break;
        }
        return level;
    }

    // The next levels will all be this one, until a note or a setting changes.
    bool isStill() const noexcept
    {
        return state == Idle || (state == Sustain && AudioMath::glideIsStill (level, sustain, sustainFollowCoeff));
    }

    State getState() const noexcept { return static_cast<State> (state); }
    float getLevel() const noexcept { return level; }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    double sampleRate = 44100.0;
    int state = Idle;
    float level = 0.0f;
    float sustain = 0.7f;
    float attackCoeff = 0.0f, attackBase = 0.0f;
    float decayCoeff = 0.0f, decayBase = 0.0f;
    float releaseCoeff = 0.0f, releaseBase = 0.0f;
    float sustainFollowCoeff = 0.01f;
    bool cacheValid = false;
    float cachedAttack = -1.0f, cachedDecay = -1.0f, cachedSustain = -1.0f, cachedRelease = -1.0f;
};
