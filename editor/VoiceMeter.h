#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Sixteen segments, one per synth voice; the lit ones change colour class as the count rises.
class VoiceMeter : public juce::Component
{
public:
    VoiceMeter() = default;
    ~VoiceMeter() override;

    void paint (juce::Graphics& g) override;

    // Written by the editor's timer (0 to 16), which repaints on change.
    int activeVoices = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceMeter)
};
