#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The output meter: one square frame of a vertical filmstrip with a caption under it.
// It takes no clicks, so they reach the editor beneath.
class VUMeter : public juce::Component
{
public:
    VUMeter();
    ~VUMeter() override;

    void paint (juce::Graphics& g) override;

    void setImage (juce::Image newImage);
    void setCaption (juce::String newCaption);
    const juce::Image& getImage() const noexcept { return image; }
    const juce::String& getCaption() const noexcept { return caption; }

private:
    juce::Image image;
    juce::String caption;

public:
    // Kept for the editor's timer, which alone reads and writes them and repaints on change.
    float shownLevel = 0.0f;
    int frameIndex = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VUMeter)
};
