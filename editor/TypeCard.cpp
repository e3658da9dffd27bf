/*
 * Draws a rounded card, a name over a description, and turns mouse input into the owner's
 * callbacks: a right press fires onRightClick at once, and a left release inside the bounds fires
 * onClick. Selection only changes the paint.
 */
#include "editor/TypeCard.h"

#include "editor/Palette.h"

TypeCard::TypeCard (juce::String nameToShow, juce::String descriptionToShow)
    : name (std::move (nameToShow))
    , description (std::move (descriptionToShow))
{
}

TypeCard::~TypeCard() = default;

void TypeCard::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && onRightClick)
        onRightClick();
}

void TypeCard::mouseUp (const juce::MouseEvent& e)
{
    // Only the left button selects: a right press has opened the MIDI-learn menu, and its
    // release must not change the model behind that menu.
    if (!e.mods.isLeftButtonDown())
        return;

    // Releasing outside the card cancels the click, so dragging off it before letting go selects
    // nothing.
    if (e.x >= 0 && e.x < getWidth() && e.y >= 0 && e.y < getHeight() && onClick)
        onClick();
}

void TypeCard::setSelected (bool shouldBeSelected)
{
    if (selected == shouldBeSelected)
        return;

    selected = shouldBeSelected;
    repaint();
}

void TypeCard::paint (juce::Graphics& g)
{
    const float bw = juce::jmax (0.0f, (float)getWidth() - 4.0f);
    const float bh = juce::jmax (0.0f, (float)getHeight() - 4.0f);
    const juce::Rectangle<float> body (2.0f, 2.0f, bw, bh);

    g.setColour (selected ? Palette::accent.withAlpha ((juce::uint8)0x26) : Palette::panel);
    g.fillRoundedRectangle (body, 8.0f);

    if (selected)
    {
        g.setColour (Palette::highlight);
        g.drawRoundedRectangle (body, 8.0f, 2.0f);
        g.setColour (Palette::highlight.withAlpha ((juce::uint8)0x26));
        // The glow starts at -1 and is 6 px larger than the body, so it reaches 3 px past the body
        // on every side and lies over the outline just drawn.
        g.fillRoundedRectangle (-1.0f, -1.0f, juce::jmax (0.0f, bw + 6.0f), juce::jmax (0.0f, bh + 6.0f), 10.0f);
    }
    else
    {
        g.setColour (Palette::accent.withAlpha ((juce::uint8)0x4C));
        g.drawRoundedRectangle (body, 8.0f, 1.0f);
    }

    // The name gets at most 20 px of height, and the description fills what remains of the body
    // below it.
    const float nameHeight = juce::jmin (bh, 20.0f);

    g.setColour (selected ? Palette::highlight : Palette::textSoft);
    g.setFont (makeFont (14.0f, juce::Font::bold, 0.0f));
    g.drawText (name, juce::Rectangle<float> (2.0f, 6.0f, bw, nameHeight), juce::Justification::centred, true);

    g.setColour (selected ? Palette::accent : Palette::textDim);
    g.setFont (makeFont (10.0f, juce::Font::plain, 0.0f));
    g.drawText (description, juce::Rectangle<float> (2.0f, 2.0f + nameHeight, bw, bh - nameHeight),
        juce::Justification::centred, true);
}
