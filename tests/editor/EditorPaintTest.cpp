// The window's own painting, drawn into an offscreen image and read at fixed points, so
// that a step in the wrong order (a panel over a title, the background over the panels)
// or a missing step shows.

#include "tests/editor/EditorTestSupport.h"

namespace
{
using namespace EditorWindowTesting;
using Editor = SuperSawZQ7ProcessorEditor;

float brightness (juce::Colour c)
{
    return (c.getFloatRed() + c.getFloatGreen() + c.getFloatBlue()) / 3.0f;
}

class EditorPaintTest : public EditorWindowFixture
{
protected:
    // Only the editor's paint, without its children, which would cover the points looked at.
    juce::Image paintWindow (Editor& e)
    {
        juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
        juce::Graphics g (image);
        e.paint (g);
        return image;
    }

    // The most amber pixel of an area: strong red, less green, little blue.
    static juce::Colour mostAmberIn (const juce::Image& image, juce::Rectangle<int> area)
    {
        juce::Colour best;
        float bestScore = -1.0f;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                const float score = c.getFloatRed() - c.getFloatBlue();
                if (score > bestScore)
                {
                    bestScore = score;
                    best = c;
                }
            }
        return best;
    }

    static int countPixels (
        const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& wanted)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += wanted (image.getPixelAt (x, y)) ? 1 : 0;
        return n;
    }
};

TEST_F (EditorPaintTest, PanelEdgesAreDrawnOverTheBackgroundAndDarkenTheirInside)
{
    auto& e = openEditor();
    const auto image = paintWindow (e);

    // Left edge of OSCILLATOR at x 24 and top edge of LFO at y 544, each against both sides.
    const struct
    {
        juce::Point<int> outside, edge, inside;
    } probes[] = {
        { { 20, 300 }, { 24, 300 }, { 28, 300 } },
        { { 500, 540 }, { 500, 544 }, { 500, 549 } },
        { { 1120, 250 }, { 1115, 250 }, { 1110, 250 } },
    };
    for (const auto& p : probes)
    {
        SCOPED_TRACE (p.edge.toString());
        const float out = brightness (image.getPixelAt (p.outside.x, p.outside.y));
        const float edge = brightness (image.getPixelAt (p.edge.x, p.edge.y));
        const float in = brightness (image.getPixelAt (p.inside.x, p.inside.y));
        EXPECT_GT (edge, out + 0.02f) << "the edge is lighter than the window around the panel";
        EXPECT_GT (edge, in + 0.02f);
        EXPECT_LT (in, out) << "the panel darkens what lies under it";
    }
}

// Titles come after every panel: a panel drawn over a title would darken it by its 0x26
// black, and a background drawn late would hide it altogether.
TEST_F (EditorPaintTest, SectionTitlesShowInTheAccentColourOverThePanels)
{
    auto& e = openEditor();
    const auto image = paintWindow (e);

    for (const auto& area : Access::sectionAreas (e))
    {
        SCOPED_TRACE (area.toString());
        const auto c = mostAmberIn (image, { area.getX(), area.getY() + 6, area.getWidth(), 26 });
        // 0xF2B705 at 0.9 over a near-black panel, at the stroke's fully covered pixels
        EXPECT_GE (c.getRed(), 0xCC);
        EXPECT_NEAR (c.getFloatGreen() / c.getFloatRed(), 0xB7 / (float)0xF2, 0.08f);
        EXPECT_LT (c.getBlue(), 0x40);
    }
}

TEST_F (EditorPaintTest, FramesHeaderAndFooterTextsAreInPlace)
{
    auto& e = openEditor();
    const auto image = paintWindow (e);

    // outer light frame at 1.5, inner dark frame at 4.5
    EXPECT_GT (brightness (image.getPixelAt (1, 350)), brightness (image.getPixelAt (4, 350)));
    // the inner frame lays black at 0xCC over whatever is there: a fifth of the light is left
    for (const auto& [frame, inside] : { std::pair { juce::Point { 4, 350 }, juce::Point { 8, 350 } },
             std::pair { juce::Point { 570, 4 }, juce::Point { 570, 8 } },
             std::pair { juce::Point { 1135, 350 }, juce::Point { 1131, 350 } } })
    {
        const float f = brightness (image.getPixelAt (frame.x, frame.y));
        const float i = brightness (image.getPixelAt (inside.x, inside.y));
        EXPECT_LT (f, 0.5f * i) << frame.toString() << ": " << f << " against " << i;
    }

    // glow line along the header's bottom: yellow in the middle, fading at the ends
    const auto core = image.getPixelAt (570, 72);
    EXPECT_GE (core.getRed(), 0xE0);
    EXPECT_GE (core.getGreen(), 0xC8);
    EXPECT_LT (brightness (image.getPixelAt (30, 72)), brightness (core) - 0.3f);

    // title in light grey and subtitle in amber, right-aligned 24 px from the right edge
    const auto lightGrey
        = [] (juce::Colour c) { return c.getRed() > 0xB0 && std::abs (c.getRed() - c.getBlue()) < 0x18; };
    EXPECT_GT (countPixels (image, { 800, 20, 316, 30 }, lightGrey), 40) << "KELVO TRANCE SYNTH";
    EXPECT_EQ (countPixels (image, { 1117, 0, 23, 72 }, lightGrey), 0);
    const auto amber = [] (juce::Colour c) { return c.getRed() > 0xB0 && c.getBlue() < 0x50 && c.getGreen() > 0x60; };
    EXPECT_GT (countPixels (image, { 800, 52, 316, 12 }, amber), 20) << "the subtitle";

    // footer line in dim grey at its left, no diagnostic text while there is none
    const auto grey = [] (juce::Colour c) { return c.getRed() > 0x50 && std::abs (c.getRed() - c.getBlue()) < 0x18; };
    EXPECT_GT (countPixels (image, { 28, 664, 240, 36 }, grey), 40) << "ZUNO Q7 footer line";
    const auto orange = [] (juce::Colour c) { return c.getRed() > 0xC0 && c.getGreen() > 0x60 && c.getBlue() < 0x40; };
    EXPECT_EQ (countPixels (image, { 250, 664, 590, 36 }, orange), 0);
}

TEST_F (EditorPaintTest, DiagnosticTextShowsInOrangeInTheFootersMiddle)
{
    auto& e = openEditor();
    Access::diagnosticText (e) = "DIAG  NaN 0 | FX 2 | VOICE 0 | OVER 1 | PEAK 1.6   (doble clic = reset)";
    const auto image = paintWindow (e);

    const auto orange = [] (juce::Colour c)
    { return c.getRed() > 0xC0 && c.getGreen() > 0x60 && c.getGreen() < 0xC0 && c.getBlue() < 0x40; };
    EXPECT_GT (countPixels (image, { 250, 664, 590, 36 }, orange), 50);
    EXPECT_EQ (countPixels (image, { 0, 664, 240, 36 }, orange), 0) << "kept inside its 590 px box";
    EXPECT_EQ (countPixels (image, { 845, 664, 230, 36 }, orange), 0) << "nor reaches the footer picture";
}

TEST_F (EditorPaintTest, WithoutItsBackgroundTheWindowIsPlainBlackWithoutFrames)
{
    auto& e = openEditor();
    Access::backgroundImage (e) = {};
    Access::logoImage (e) = {};
    Access::footerImage (e) = {};
    const auto image = paintWindow (e);

    EXPECT_EQ (image.getPixelAt (1, 350), juce::Colour (0xFF000000)) << "no outer frame";
    EXPECT_EQ (image.getPixelAt (4, 350), juce::Colour (0xFF000000));
    EXPECT_EQ (image.getPixelAt (60, 30), juce::Colour (0xFF000000)) << "no logo";
    EXPECT_EQ (image.getPixelAt (1100, 682), juce::Colour (0xFF000000)) << "no footer picture";
    EXPECT_GT (brightness (image.getPixelAt (24, 300)), 0.05f) << "the panels are still drawn";
}

TEST_F (EditorPaintTest, LogoAndFooterPictureSitInTheirBoxes)
{
    auto& e = openEditor();
    const auto with = paintWindow (e);
    Access::logoImage (e) = {};
    Access::footerImage (e) = {};
    const auto without = paintWindow (e);

    const auto differs = [&] (juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += with.getPixelAt (x, y) != without.getPixelAt (x, y) ? 1 : 0;
        return n;
    };
    // logo (24, 17.03, 220, 33.94), footer picture (1080.30, 668, 35.70, 28)
    EXPECT_GT (differs ({ 24, 17, 220, 34 }), 0);
    EXPECT_EQ (differs ({ 0, 0, 23, 72 }), 0);
    EXPECT_EQ (differs ({ 24, 0, 220, 16 }), 0);
    EXPECT_EQ (differs ({ 24, 52, 220, 20 }), 0);
    EXPECT_EQ (differs ({ 245, 0, 40, 72 }), 0);
    EXPECT_GT (differs ({ 1080, 668, 36, 28 }), 0);
    EXPECT_EQ (differs ({ 1117, 664, 23, 36 }), 0);
    EXPECT_EQ (differs ({ 1040, 664, 39, 36 }), 0);
}
} // namespace
