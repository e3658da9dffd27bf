#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The one sound of the synthesiser: every note on every channel.
class SuperSawSound : public juce::SynthesiserSound
{
public:
    ~SuperSawSound() override;
    bool appliesToNote (int midiNoteNumber) override;
    bool appliesToChannel (int midiChannel) override;
};
