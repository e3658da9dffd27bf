#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A slider whose right-button press opens a menu instead of moving the control.
class SliderWithRightClick : public juce::Slider
{
public:
    SliderWithRightClick() = default;
    ~SliderWithRightClick() override;

    void mouseDown (const juce::MouseEvent& e) override;

    std::function<void()> onRightClick;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderWithRightClick)
};
