// The window's own painting, drawn into an offscreen image and read at fixed points, so
// that a step in the wrong order (a panel over a title, the background over the panels)
// or a missing step shows.

#include "editor/Palette.h"
#include "tests/editor/EditorTestSupport.h"

#include <sstream>
#include <vector>

namespace
{
using namespace EditorWindowTesting;
using Editor = SuperSawZQ7ProcessorEditor;

float brightness (juce::Colour c)
{
    return (c.getFloatRed() + c.getFloatGreen() + c.getFloatBlue()) / 3.0f;
}

// One glyph as paint handed it to the renderer.
struct DrawnGlyph
{
    int glyph;
    float x, y;
    juce::Colour colour;
    juce::Font font;
};

// Draws like the software renderer underneath and notes every glyph with the colour and font it
// was drawn in, so a test reads the texts themselves and not only the pixels they leave.
class GlyphRecorder : public juce::LowLevelGraphicsContext
{
public:
    explicit GlyphRecorder (const juce::Image& image)
        : renderer (image)
    {
    }

    std::vector<DrawnGlyph> glyphs;

    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int> o) override
    {
        origin += o.toFloat();
        renderer.setOrigin (o);
    }
    void addTransform (const juce::AffineTransform& t) override { renderer.addTransform (t); }
    float getPhysicalPixelScaleFactor() override { return renderer.getPhysicalPixelScaleFactor(); }
    bool clipToRectangle (const juce::Rectangle<int>& r) override { return renderer.clipToRectangle (r); }
    bool clipToRectangleList (const juce::RectangleList<int>& r) override { return renderer.clipToRectangleList (r); }
    void excludeClipRectangle (const juce::Rectangle<int>& r) override { renderer.excludeClipRectangle (r); }
    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override { renderer.clipToPath (p, t); }
    void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override
    {
        renderer.clipToImageAlpha (i, t);
    }
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override { return renderer.clipRegionIntersects (r); }
    juce::Rectangle<int> getClipBounds() const override { return renderer.getClipBounds(); }
    bool isClipEmpty() const override { return renderer.isClipEmpty(); }
    void saveState() override
    {
        saved.push_back ({ fill, opacity, origin });
        renderer.saveState();
    }
    void restoreState() override
    {
        if (!saved.empty())
        {
            fill = saved.back().fill;
            opacity = saved.back().opacity;
            origin = saved.back().origin;
            saved.pop_back();
        }
        renderer.restoreState();
    }
    void beginTransparencyLayer (float o) override { renderer.beginTransparencyLayer (o); }
    void endTransparencyLayer() override { renderer.endTransparencyLayer(); }
    void setFill (const juce::FillType& f) override
    {
        fill = f;
        renderer.setFill (f);
    }
    void setOpacity (float o) override
    {
        opacity = o;
        renderer.setOpacity (o);
    }
    void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override
    {
        renderer.setInterpolationQuality (q);
    }
    void fillRect (const juce::Rectangle<int>& r, bool replace) override { renderer.fillRect (r, replace); }
    void fillRect (const juce::Rectangle<float>& r) override { renderer.fillRect (r); }
    void fillRectList (const juce::RectangleList<float>& r) override { renderer.fillRectList (r); }
    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override { renderer.fillPath (p, t); }
    void drawImage (const juce::Image& i, const juce::AffineTransform& t) override { renderer.drawImage (i, t); }
    void drawLine (const juce::Line<float>& l) override { renderer.drawLine (l); }
    void setFont (const juce::Font& f) override { renderer.setFont (f); }
    const juce::Font& getFont() override { return renderer.getFont(); }
    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        const auto colour = fill.isColour() ? fill.colour.withMultipliedAlpha (opacity) : juce::Colour();
        glyphs.push_back (
            { glyph, t.getTranslationX() + origin.x, t.getTranslationY() + origin.y, colour, renderer.getFont() });
        renderer.drawGlyph (glyph, t);
    }

private:
    struct State
    {
        juce::FillType fill;
        float opacity;
        juce::Point<float> origin;
    };

    juce::LowLevelGraphicsSoftwareRenderer renderer;
    juce::FillType fill;
    float opacity = 1.0f;
    juce::Point<float> origin;
    std::vector<State> saved;
};

// A text as it should be drawn; the framework's own text drawing tells which glyphs go where.
struct ExpectedText
{
    juce::String text;
    juce::Font font;
    juce::Rectangle<float> box;
    juce::Justification justification;
    juce::Colour colour;
};

std::vector<DrawnGlyph> glyphsOf (const ExpectedText& t)
{
    juce::Image scratch (juce::Image::ARGB, 1140, 700, true);
    GlyphRecorder recorder (scratch);
    juce::Graphics g (recorder);
    g.setColour (t.colour);
    g.setFont (t.font);
    g.drawText (t.text, t.box, t.justification, true);
    return recorder.glyphs;
}

// The drawn glyphs back as characters, one line per run of one font and colour, for failure messages.
std::string decoded (const std::vector<DrawnGlyph>& drawn)
{
    std::ostringstream out;
    for (size_t i = 0; i < drawn.size(); ++i)
    {
        if (i == 0 || drawn[i].colour != drawn[i - 1].colour || drawn[i].font != drawn[i - 1].font
            || drawn[i].y != drawn[i - 1].y)
            out << "\n  [" << drawn[i].colour.toDisplayString (true) << " " << drawn[i].font.getHeight() << " at "
                << drawn[i].x << "," << drawn[i].y << "] ";

        char shown = '?';
        for (char c = 33; c < 127; ++c)
        {
            juce::Array<int> numbers;
            juce::Array<float> offsets;
            drawn[i].font.getGlyphPositions (juce::String::charToString (c), numbers, offsets);
            if (!numbers.isEmpty() && numbers[0] == drawn[i].glyph)
            {
                shown = c;
                break;
            }
        }
        out << shown;
    }
    return out.str();
}

::testing::AssertionResult wasDrawn (const std::vector<DrawnGlyph>& drawn, const ExpectedText& t)
{
    const auto wanted = glyphsOf (t);
    const auto same = [] (const DrawnGlyph& a, const DrawnGlyph& b)
    {
        return a.glyph == b.glyph && std::abs (a.x - b.x) < 0.01f && std::abs (a.y - b.y) < 0.01f
            && a.colour == b.colour && a.font == b.font;
    };

    for (size_t start = 0; !wanted.empty() && start + wanted.size() <= drawn.size(); ++start)
        if (std::equal (wanted.begin(), wanted.end(), drawn.begin() + (long)start, same))
            return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "\"" << t.text << "\" in " << t.box.toString()
                                         << " is not drawn; drawn:" << decoded (drawn);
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

// The texts themselves, each in its font, colour, box and alignment: a wrong word, a lost space or
// a title under another section shows here, where pixel counts would still pass.
TEST_F (EditorPaintTest, HeaderSectionTitlesAndFooterDrawTheirOwnTexts)
{
    auto& e = openEditor();
    juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    GlyphRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        e.paint (g);
    }

    std::vector<ExpectedText> texts = {
        { "KELVO TRANCE SYNTH", makeFont (22.0f, juce::Font::bold, 0.3f), { 0.0f, 0.0f, 1116.0f, 50.0f },
            juce::Justification::bottomRight, Palette::textSoft },
        { "POLYPHONIC SUPER SAW / MULTI-MODEL ENGINE", makeFont (10.0f, juce::Font::bold, 0.35f),
            { 0.0f, 0.0f, 1116.0f, 64.0f }, juce::Justification::bottomRight, Palette::accent },
        { "ZUNO Q7  |  KELVO - TRANCE SYNTH  v1.11", makeFont (11.0f, juce::Font::bold, 0.2f),
            { 28.0f, 664.0f, 1112.0f, 36.0f }, juce::Justification::centredLeft,
            Palette::textDim.withAlpha ((juce::uint8)0x99) },
    };

    // Each title over its own panel, at the rectangles of the fixed window.
    const struct
    {
        const char* title;
        juce::Rectangle<int> section;
    } sections[] = {
        { "OSCILLATOR", { 24, 182, 208, 222 } },
        { "FILTER", { 244, 182, 208, 222 } },
        { "FILTER ENV", { 464, 182, 208, 222 } },
        { "AMP ENV", { 684, 182, 208, 222 } },
        { "MASTER", { 904, 182, 212, 222 } },
        { "CHARACTER", { 24, 414, 208, 120 } },
        { "TRANCE GATE", { 244, 414, 428, 120 } },
        { "CHORUS", { 684, 414, 208, 120 } },
        { "REVERB", { 904, 414, 212, 120 } },
        { "VOICES", { 24, 544, 208, 120 } },
        { "LFO", { 244, 544, 652, 120 } },
        { "MASTER OUT", { 908, 544, 208, 120 } },
    };
    for (const auto& s : sections)
        texts.push_back ({ s.title, makeFont (12.0f, juce::Font::bold, 0.22f),
            { (float)s.section.getX(), (float)s.section.getY() + 6.0f, (float)s.section.getWidth(), 26.0f },
            juce::Justification::centred, Palette::accent.withAlpha ((juce::uint8)0xE6) });

    size_t glyphsExpected = 0;
    for (const auto& t : texts)
    {
        EXPECT_TRUE (wasDrawn (recorder.glyphs, t));
        glyphsExpected += glyphsOf (t).size();
    }
    EXPECT_EQ (recorder.glyphs.size(), glyphsExpected)
        << "no other text while there is no diagnostic text:" << decoded (recorder.glyphs);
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
