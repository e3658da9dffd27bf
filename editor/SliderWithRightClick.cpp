#include "editor/SliderWithRightClick.h"

SliderWithRightClick::~SliderWithRightClick() = default;

void SliderWithRightClick::mouseDown (const juce::MouseEvent& e)
{
    // The press is not handed on, so it neither starts a drag nor sets a value.
    if (e.mods.isRightButtonDown())
    {
        if (onRightClick)
            onRightClick();
        return;
    }

    juce::Slider::mouseDown (e);
}
