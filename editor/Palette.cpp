#include "editor/Palette.h"

juce::Font makeFont (float height, int styleFlags, float extraKerning)
{
    // This framework version has no font options; the height-and-style constructor names
    // the default sans-serif placeholder, which is what an empty typeface name resolves to.
    juce::Font font (height, styleFlags);
    font.setExtraKerningFactor (extraKerning);
    return font;
}

void drawGlowLine (juce::Graphics& g, float x1, float x2, float y)
{
    // Transparent ends keep the accent's RGB, so the line fades out without darkening.
    const auto clearAccent = Palette::accent.withAlpha ((juce::uint8)0x00);

    juce::ColourGradient core (clearAccent, x1, y, clearAccent, x2, y, false);
    core.addColour (0.5, Palette::highlight);
    g.setGradientFill (core);
    g.fillRect (juce::Rectangle<float> (x1, y, x2 - x1, 1.5f));

    juce::ColourGradient halo (clearAccent, x1, y, clearAccent, x2, y, false);
    halo.addColour (0.5, Palette::accent.withAlpha ((juce::uint8)0x40));
    g.setGradientFill (halo);
    g.fillRect (juce::Rectangle<float> (x1, y - 3.0f, x2 - x1, 7.0f));
}

void drawPanelBox (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8)0x26));
    g.fillRoundedRectangle (area, cornerSize);

    g.setGradientFill (juce::ColourGradient (Palette::textSoft.withAlpha ((juce::uint8)0x59), area.getTopLeft(),
        Palette::textDim.withAlpha ((juce::uint8)0x1A), area.getBottomRight(), false));
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (0.0f, area.getWidth() - 1.0f),
        juce::jmax (0.0f, area.getHeight() - 1.0f), cornerSize, 1.0f);

    g.setColour (Palette::textSoft.withAlpha ((juce::uint8)0x1A));
    g.drawLine (area.getX() + cornerSize, area.getY(), area.getRight() - cornerSize, area.getY(), 1.0f);
}
