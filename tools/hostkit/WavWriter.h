#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

// Writes rendered audio as a PCM WAV file (replacing an existing file).
class WavWriter
{
public:
    static bool write (
        const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& file, int bitsPerSample = 24);
};
