#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A transport the test host controls: tempo (or none), musical position,
// playing flag. HostedPlugin advances it by each processed block while playing.
class HostPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override;

    void setTempo (double beatsPerMinute) { tempo = beatsPerMinute; }
    void clearTempo() { tempo = {}; }
    void setPpqPosition (double quarterNotes) { ppq = quarterNotes; }
    void setPlaying (bool shouldPlay) { playing = shouldPlay; }
    void setTimeInSamples (juce::int64 samples) { timeInSamples = samples; }

    // Moves the position on by one block at the given rate, only while playing.
    void advance (int numSamples, double sampleRate);

    juce::Optional<double> getTempo() const { return tempo; }
    double getPpqPosition() const { return ppq; }
    bool isPlaying() const { return playing; }
    juce::int64 getTimeInSamples() const { return timeInSamples; }

private:
    juce::Optional<double> tempo { 120.0 };
    double ppq = 0.0;
    bool playing = false;
    juce::int64 timeInSamples = 0;
};
