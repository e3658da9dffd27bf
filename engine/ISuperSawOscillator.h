#pragma once

// What a voice sees of an oscillator model: note frequency, stack parameters,
// an LFO pitch ratio, and stereo samples one at a time or a block at a time.
class ISuperSawOscillator
{
public:
    virtual ~ISuperSawOscillator() = default;

    virtual void prepare (double sampleRate) noexcept = 0;
    virtual void reset() noexcept = 0;
    virtual void resetForNote() noexcept = 0;
    virtual void setFrequency (float hz) noexcept = 0;
    virtual void setDetune (float amount) noexcept = 0;
    virtual void setMix (float amount) noexcept = 0;
    virtual void setWidth (float amount) noexcept = 0;
    virtual void setTight (float amount) noexcept = 0;
    virtual void setDrift (float amount) noexcept = 0;
    virtual void setSawCount (int count) noexcept = 0;
    virtual void setPitchRatio (float ratio) noexcept = 0;
    virtual void hardReset() noexcept = 0;
    // Writes (does not add) one stereo sample.
    virtual void renderSample (float& left, float& right) noexcept = 0;
    // Writes (does not add) numSamples stereo samples, sample n at pitchRatios[n]: the same samples as
    // numSamples pairs of setPitchRatio and renderSample.
    virtual void renderBlock (const float* pitchRatios, float* left, float* right, int numSamples) noexcept = 0;
};
