#pragma once

// Rhythmic 16-step gate on the summed voices. Steps follow the host's beat
// grid while it plays and the gate's own count otherwise; a closed step lowers
// the level by the depth, with a one-pole glide between levels. Switched off
// and settled, it leaves the samples untouched.
class TranceGate
{
public:
    // Restarts the glide at full level and the own count at beat 0.
    void prepare (double newSampleRate) noexcept;

    // Plain values of "gateOn", "gatePattern", "gateRate", "gateDepth" and
    // "gateSmooth", once per block before process, also while the gate is off.
    void setParameters (float gateOn, float gatePattern, float gateRate, float gateDepth, float gateSmooth) noexcept;

    // In place; right may be null for a mono buffer.
    void process (float* left, float* right, int numSamples, double bpm, double ppqPosition, bool isPlaying) noexcept;

private:
    int stepAt (double position) const noexcept;

    double sampleRate = 44100.0;
    bool enabled = false;
    int pattern = 0;
    double stepBeats = 0.25;
    float depth = 1.0f;
    float gain = 1.0f;
    float smoothingCoeff = 0.01f;
    double beatPosition = 0.0;
};
