#include "editor/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// Without any installed font the framework draws no text at all; this fails on such a
// machine (install the build dependencies: `make deps`).
TEST (EditorFont, DefaultSansSerifHasGlyphs)
{
    const auto font = makeFont (12.0f, juce::Font::bold, 0.12f);
    ASSERT_NE (font.getTypefacePtr(), nullptr);
    EXPECT_GT (font.getStringWidthFloat ("KELVO"), 10.0f);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, "A", 0.0f, 20.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    EXPECT_FALSE (outline.isEmpty()) << "no outline for \"A\": no usable font is installed";

    juce::Image image (juce::Image::ARGB, 60, 20, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawText ("OUT", image.getBounds(), juce::Justification::centred, false);
    }
    int inked = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            inked += image.getPixelAt (x, y).getAlpha() > 0x80 ? 1 : 0;
    EXPECT_GT (inked, 10);
}
