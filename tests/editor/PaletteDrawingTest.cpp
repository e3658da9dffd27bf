#include "PixelTools.h"

#include "editor/Palette.h"

#include <gtest/gtest.h>

using editortest::near;
using editortest::render;

// Line from x = 0 to 200 with its core on rows 10 and 11 (y = 10 to 11.5) and its halo on rows 7 to 16.
TEST (GlowLine, CoreIsYellowInTheMiddleAndFadesOutTowardsTheEnds)
{
    const auto image = render (200, 24, [] (juce::Graphics& g) { drawGlowLine (g, 0.0f, 200.0f, 10.0f); });

    const auto middleHalo = Palette::accent.withAlpha ((juce::uint8)0x40);
    EXPECT_TRUE (near (image.getPixelAt (100, 10), Palette::highlight.overlaidWith (middleHalo), 4));
    EXPECT_TRUE (near (image.getPixelAt (100, 8), middleHalo, 4)) << "halo only above the core";
    EXPECT_EQ (image.getPixelAt (100, 5).getAlpha(), 0) << "nothing above the halo";
    EXPECT_EQ (image.getPixelAt (100, 17).getAlpha(), 0) << "nothing below the halo";

    // A fifth of the way in, the core is a faint amber-yellow.
    const auto nearEnd = image.getPixelAt (20, 10);
    EXPECT_GT (nearEnd.getAlpha(), 0x10);
    EXPECT_LT (nearEnd.getAlpha(), 0x80);
    EXPECT_GT (nearEnd.getRed(), 0xE0);
    EXPECT_GT (nearEnd.getGreen(), 0xA8);
}

TEST (PanelBox, TranslucentBlackBodyWithALightEdge)
{
    const auto under = juce::Colour (0xFF808080);
    const auto image = render (
        100, 60,
        [] (juce::Graphics& g) {
            drawPanelBox (g, { 0.0f, 0.0f, 100.0f, 60.0f }, 8.0f);
        },
        under);

    EXPECT_TRUE (
        near (image.getPixelAt (50, 30), under.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8)0x26)), 2));
    // The edge is lighter than the body.
    EXPECT_GT (image.getPixelAt (0, 30).getBrightness(), image.getPixelAt (50, 30).getBrightness());
    EXPECT_EQ (image.getPixelAt (0, 0), under) << "corner outside the rounded box";
}
