#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// The framework's synthesiser with its voice-stealing choice made without the
// heap: JUCE 7.0.5 clears (and so frees) its list of candidate voices on every
// steal and grows it again, an allocation on the audio thread for each stolen
// note. The heuristics are the framework's, in the same order: a voice already
// playing the note, then the oldest released voice, the oldest voice without a
// key down, the oldest unprotected voice, and finally the protected top or low
// note (the lowest and highest notes still held are protected).
class SuperSawSynthesiser : public juce::Synthesiser
{
public:
    static constexpr int maxVoices = 32;

    // Voices sounding now, counted under one hold of the lock rather than one per voice.
    int countActiveVoices() const noexcept;

protected:
    juce::SynthesiserVoice* findVoiceToSteal (
        juce::SynthesiserSound* soundToPlay, int midiChannel, int midiNoteNumber) const override;
};
