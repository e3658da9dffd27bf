#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// One clickable oscillator-model card: the model's name over a short description.
class TypeCard : public juce::Component
{
public:
    TypeCard (juce::String name, juce::String description);
    ~TypeCard() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // Repaints only when the flag changes.
    void setSelected (bool shouldBeSelected);
    bool isSelected() const noexcept { return selected; }

    std::function<void()> onClick;
    std::function<void()> onRightClick;
    const juce::String name;
    const juce::String description;

private:
    bool selected = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TypeCard)
};
