/*
 * Checks ZQ7::LookAndFeel by drawing into images and reading back pixels. It covers the colours it
 * registers and the Palette values, which filmstrip frame a knob shows for a slider position, and
 * which strip the isOutput property picks. It also covers the halo drawn from the slider's outline
 * colour, the combo box outline under keyboard focus, the button's look in each state, and the
 * fixed fonts. PixelTools supplies render, which draws a callback into an image, near, which
 * compares colours within a tolerance, and indexedFilmstrip, whose frames carry their index in the
 * red channel and a given tag in the blue channel.
 */
#include "PixelTools.h"

#include "editor/Palette.h"
#include "editor/ZQ7LookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

using editortest::near;
using editortest::render;

namespace
{
// A 270-degree sweep with 0 at twelve o'clock, clockwise: from lower left (1.25π) through the top
// (2π) to lower right (2.75π).
constexpr float startAngle = 1.25f * juce::MathConstants<float>::pi;
constexpr float endAngle = 2.75f * juce::MathConstants<float>::pi;

struct RegisteredColour
{
    int id;
    const char* name;
    juce::uint32 argb;
};

// Each id the look-and-feel must set, with its exact ARGB. The entries with alpha 0 count too: the
// knob halo's 0x00000000 is the resting value that the halo tests treat as no halo.
const RegisteredColour registeredColours[] = {
    { juce::Slider::textBoxTextColourId, "slider text box text", 0xFFEAEAEA },
    { juce::Slider::textBoxOutlineColourId, "slider text box outline", 0x00000000 },
    { juce::Slider::textBoxBackgroundColourId, "slider text box background", 0x00000000 },
    { juce::Label::textColourId, "label text", 0xFFEAEAEA },
    { juce::ComboBox::backgroundColourId, "combo background", 0xFF0B0B0F },
    { juce::ComboBox::textColourId, "combo text", 0xFFEAEAEA },
    { juce::ComboBox::outlineColourId, "combo outline", 0x99B8B8B8 },
    { juce::ComboBox::arrowColourId, "combo arrow", 0xFFF2B705 },
    { juce::PopupMenu::backgroundColourId, "menu background", 0xFF111111 },
    { juce::PopupMenu::textColourId, "menu text", 0xFFEAEAEA },
    { juce::PopupMenu::highlightedBackgroundColourId, "menu highlighted background", 0xFFF2B705 },
    { juce::PopupMenu::highlightedTextColourId, "menu highlighted text", 0xFF0B0B0F },
    { juce::TextButton::buttonColourId, "button", 0xFF0B0B0F },
    { juce::TextButton::textColourOffId, "button text off", 0xFFEAEAEA },
    { juce::TextButton::textColourOnId, "button text on", 0xFF0B0B0F },
    { juce::TextEditor::backgroundColourId, "editor background", 0xFF0B0B0F },
    { juce::TextEditor::textColourId, "editor text", 0xFFEAEAEA },
    { juce::TextEditor::highlightColourId, "editor highlight", 0x80F2B705 },
    { juce::TextEditor::highlightedTextColourId, "editor highlighted text", 0xFFEAEAEA },
    { juce::TextEditor::outlineColourId, "editor outline", 0x99F2B705 },
    { juce::TextEditor::focusedOutlineColourId, "editor focused outline", 0xFFFFE600 },
    { juce::CaretComponent::caretColourId, "caret", 0xFFFFE600 },
    { juce::BubbleComponent::backgroundColourId, "bubble background", 0xFF111111 },
    { juce::BubbleComponent::outlineColourId, "bubble outline", 0xFFF2B705 },
    { juce::TooltipWindow::backgroundColourId, "tooltip background", 0xFF111111 },
    { juce::TooltipWindow::textColourId, "tooltip text", 0xFFEAEAEA },
    { juce::TooltipWindow::outlineColourId, "tooltip outline", 0xFFF2B705 },
    { juce::Slider::rotarySliderOutlineColourId, "knob halo", 0x00000000 },
};

juce::Colour pixelAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}
} // namespace

TEST (LookAndFeel, RegistersItsColours)
{
    ZQ7::LookAndFeel lookAndFeel;
    for (const auto& colour : registeredColours)
    {
        SCOPED_TRACE (colour.name);
        // isColourSpecified is checked along with the value, so an unset id cannot pass just
        // because a default value happens to match.
        EXPECT_TRUE (lookAndFeel.isColourSpecified (colour.id));
        EXPECT_EQ (lookAndFeel.findColour (colour.id).getARGB(), colour.argb);
    }
}

TEST (LookAndFeel, PaletteHoldsTheSevenColours)
{
    const std::pair<juce::Colour, juce::uint32> colours[] = {
        { Palette::accent, 0xFFF2B705 },
        { Palette::background, 0xFF0B0B0F },
        { Palette::textSoft, 0xFFD9D9D9 },
        { Palette::text, 0xFFEAEAEA },
        { Palette::textDim, 0xFFB8B8B8 },
        { Palette::panel, 0xFF111111 },
        { Palette::highlight, 0xFFFFE600 },
    };
    for (const auto& [colour, argb] : colours)
        EXPECT_EQ (colour.getARGB(), argb);
}

//==============================================================================
// Knob filmstrips are coloured by frame index (red = index); the knob's centre pixel
// names the frame drawn.
class KnobDrawing : public ::testing::Test
{
protected:
    static constexpr int size = 100; // knob square (10, 10, 79, 79), centre (50, 50)

    // Draws one knob and reads its centre pixel: red gives the frame drawn, and blue, kept in
    // lastBlue, gives the strip's tag. The alpha check makes sure a frame really covered the
    // centre, since an empty pixel would also read red 0, like frame 0.
    int drawnFrame (float position, bool isOutput = false)
    {
        juce::Slider slider;
        slider.getProperties().set ("isOutput", isOutput);
        const auto image = render (size, size,
            [&] (juce::Graphics& g)
            { lookAndFeel.drawRotarySlider (g, 0, 0, size, size, position, startAngle, endAngle, slider); });
        EXPECT_EQ (pixelAt (image, 50, 50).getAlpha(), 0xFF) << "no frame drawn at " << position;
        lastBlue = pixelAt (image, 50, 50).getBlue();
        return pixelAt (image, 50, 50).getRed();
    }

    ZQ7::LookAndFeel lookAndFeel;
    int lastBlue = -1;
};

TEST_F (KnobDrawing, PositionPicksTheRoundedFrame)
{
    // The frame is position × 127 rounded. For example, 0.5 gives 63.5, so 64; 0.25 gives 31.75,
    // so 32; 0.996 gives 126.49, so 126; 0.997 gives 126.62, so 127; 0.003 gives 0.38, so 0.
    lookAndFeel.setImages ({}, editortest::indexedFilmstrip (70, 128, 0x10), {});

    const struct
    {
        float position;
        int frame;
    } cases[]
        = { { 0.0f, 0 }, { 0.5f, 64 }, { 1.0f, 127 }, { 0.25f, 32 }, { 0.003f, 0 }, { 0.996f, 126 }, { 0.997f, 127 } };

    for (const auto& c : cases)
        EXPECT_EQ (drawnFrame (c.position), c.frame) << "position " << c.position;
}

TEST_F (KnobDrawing, StripShorterThanTwoFramesAlwaysShowsFrameZero)
{
    // With a single frame, every position must map to frame 0 instead of scaling by a frame count
    // below 1.
    lookAndFeel.setImages ({}, editortest::indexedFilmstrip (70, 1, 0x10), {});
    for (const float position : { 0.0f, 0.5f, 1.0f })
        EXPECT_EQ (drawnFrame (position), 0) << "position " << position;
}

TEST_F (KnobDrawing, OutputPropertyChoosesTheOutputStripWhenThereIsOne)
{
    // The two strips differ in width and in their blue tags, 0x10 and 0xF0, so lastBlue tells
    // which one was drawn.
    const auto knobStrip = editortest::indexedFilmstrip (70, 128, 0x10);
    const auto outputStrip = editortest::indexedFilmstrip (150, 128, 0xF0);

    const struct
    {
        bool isOutput;
        bool haveOutputStrip;
        int blue;
    } cases[] = { { false, true, 0x10 }, { true, true, 0xF0 }, { true, false, 0x10 }, { false, false, 0x10 } };

    // Only isOutput with an output strip present picks the 0xF0 strip; isOutput without one falls
    // back to the knob strip. Position 1.0 gives frame 127 in every case.
    for (const auto& c : cases)
    {
        lookAndFeel.setImages ({}, knobStrip, c.haveOutputStrip ? outputStrip : juce::Image());
        EXPECT_EQ (drawnFrame (1.0f, c.isOutput), 127);
        EXPECT_EQ (lastBlue, c.blue) << "isOutput " << c.isOutput << ", output strip " << c.haveOutputStrip;
    }
}

TEST_F (KnobDrawing, NullImagesRemoveThePictureButKeepTheArcs)
{
    lookAndFeel.setImages ({}, editortest::indexedFilmstrip (70, 128, 0x10), {});
    // Setting null images after a real strip checks that setImages replaces the strip instead of
    // keeping the old one.
    lookAndFeel.setImages ({}, {}, {});

    juce::Slider slider;
    const auto image = render (size, size,
        [&] (juce::Graphics& g)
        { lookAndFeel.drawRotarySlider (g, 0, 0, size, size, 1.0f, startAngle, endAngle, slider); });
    // Centre: only the shadow's black. Top of the value arc (radius 45): amber to yellow.
    EXPECT_EQ (pixelAt (image, 50, 50).getRed(), 0);
    // (50, 5) lies 45 px above the centre (50, 50), on the value arc. At position 1.0 the arc
    // covers the whole sweep, including the top.
    const auto arcTop = pixelAt (image, 50, 5);
    EXPECT_GT (arcTop.getRed(), 0xE0);
    EXPECT_GT (arcTop.getGreen(), 0xA0);
    EXPECT_LT (arcTop.getBlue(), 0x40);
}

//==============================================================================
// The halo lies under the shadow, which reaches 41 px above the knob's centre, and inside the
// arcs, which start 44 px above it: at 43.5 px (pixel (50, 6)) only the halo fill shows, at
// 41.5 px (pixel (50, 8)) the halo ring lies over it.
class KnobHalo : public ::testing::Test
{
protected:
    // Draws at position 0.0 into 100 × 100, using the fixture's look-and-feel and whatever halo
    // colour the caller set on the slider.
    juce::Image drawKnob (juce::Slider& slider)
    {
        return render (100, 100,
            [&] (juce::Graphics& g)
            { lookAndFeel.drawRotarySlider (g, 0, 0, 100, 100, 0.0f, startAngle, endAngle, slider); });
    }

    ZQ7::LookAndFeel lookAndFeel;
};

TEST_F (KnobHalo, DrawnForEveryColourButTransparentBlack)
{
    const struct
    {
        const char* name;
        juce::uint32 halo;
        juce::uint32 fill; // expected at (50, 6)
        juce::uint32 ring; // expected at (50, 8)
    } cases[] = {
        { "resting transparent black", 0x00000000, 0x00000000, 0x00000000 },
        // Not equal to 0x00000000: the fill shows at 0x4C of its RGB while the ring stays invisible.
        { "transparent white", 0x00FFFFFF, 0x4CFFFFFF, 0x4CFFFFFF },
        { "learn yellow", 0xFFFFE600, 0x4CFFE600, 0xFFFFE600 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Slider slider;
        slider.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (c.halo));
        const auto image = drawKnob (slider);
        // The fill is compared within 4. The ring gets 16 because the shadow's edge reaches under
        // it.
        EXPECT_TRUE (near (pixelAt (image, 50, 6), juce::Colour (c.fill), 4));
        EXPECT_TRUE (near (pixelAt (image, 50, 8), juce::Colour (c.ring), 16)); // the shadow's edge darkens it
    }
}

TEST_F (KnobHalo, ColourComesFromTheSliderOrTheLookAndFeelNotTheParent)
{
    juce::Component parent;
    juce::Slider slider;
    parent.addAndMakeVisible (slider);
    parent.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xFFFFE600));
    // The yellow is set only on the parent: alpha 0 at the fill point means the look-and-feel did
    // not take the halo colour from the parent.
    EXPECT_EQ (pixelAt (drawKnob (slider), 50, 6).getAlpha(), 0);

    lookAndFeel.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xFFFFE600));
    // The same yellow set on the look-and-feel does produce the halo fill: the yellow's RGB at
    // alpha 0x4C.
    EXPECT_TRUE (near (pixelAt (drawKnob (slider), 50, 6), juce::Colour (0x4CFFE600), 4));
}

//==============================================================================
// Keyboard focus needs a component on the desktop, so this test opens a small window.
TEST (LookAndFeelComboBox, FocusedBoxGetsTheAccentOutlineWhateverItsOutlineColour)
{
    // This test fails rather than skips when no display is present.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_FAIL() << "needs an X display: run under xvfb-run";

    ZQ7::LookAndFeel lookAndFeel;
    juce::Component window ("combo focus");
    juce::ComboBox box;
    window.setLookAndFeel (&lookAndFeel);
    window.setSize (200, 60);
    box.setBounds (10, 10, 120, 24);
    // Green outline, grey background and blue arrow are set on the box so the pixels show which of
    // the box's own colours the look-and-feel honours.
    box.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xFF00FF00));
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xFF202020));
    box.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xFF0000FF));
    window.addAndMakeVisible (box);
    window.addToDesktop (0);
    window.setVisible (true);

    // drawComboBox is called directly with the box itself, so the look-and-feel can ask the box
    // whether it has focus.
    const auto drawBox = [&]
    {
        return render (
            120, 24, [&] (juce::Graphics& g) { lookAndFeel.drawComboBox (g, 120, 24, false, 0, 0, 0, 0, box); });
    };

    const auto unfocused = drawBox();
    box.grabKeyboardFocus();
    // ASSERT so that the second image really shows the focused state.
    ASSERT_TRUE (box.hasKeyboardFocus (false));
    const auto focused = drawBox();
    window.removeFromDesktop();
    window.setLookAndFeel (nullptr);

    // (0, 12) is the left edge at mid-height. Unfocused, it shows the box's own outline colour;
    // focused, it shows Palette::accent.
    EXPECT_TRUE (near (pixelAt (unfocused, 0, 12), juce::Colour (0xFF00FF00), 2));
    EXPECT_TRUE (near (pixelAt (focused, 0, 12), Palette::accent, 2));
    for (const auto* image : { &unfocused, &focused })
    {
        EXPECT_TRUE (near (pixelAt (*image, 60, 12), juce::Colour (0xFF202020), 2)); // the box's background
        // In both images the arrow area is accent, never the blue set as the arrow colour.
        EXPECT_TRUE (near (pixelAt (*image, 104, 11), Palette::accent, 2)); // arrow, not the arrow colour
    }
}

//==============================================================================
// Button states over the window's dark: the fill is sampled at x = 6, clear of the text; the
// outline at (0, 12).
TEST (LookAndFeelButton, ToggledOnLooksPressedWithoutTheMouse)
{
    ZQ7::LookAndFeel lookAndFeel;
    const juce::Colour idleOutline (0x99B8B8B8);
    // The hover fill is accent at alpha 0x38, laid over the background.
    const auto hover = Palette::accent.withAlpha ((juce::uint8)0x38);
    // Row r of the pressed fill blends highlight toward accent by r / 23. Row 2 is about 9 % of
    // the way to accent, and row 21 about 91 %.
    const auto gradientAt = [] (int row) // pressed fill: highlight at y = 0.5 to accent at y = 23.5
    { return Palette::highlight.interpolatedWith (Palette::accent, (float)row / 23.0f); };

    const struct
    {
        const char* name;
        bool on, highlighted, down;
        juce::Colour fillTop, fillBottom, outline;
        bool darkText;
    } cases[] = {
        { "idle", false, false, false, Palette::background, Palette::background,
            Palette::background.overlaidWith (idleOutline), false },
        { "hover", false, true, false, Palette::background.overlaidWith (hover),
            Palette::background.overlaidWith (hover), Palette::accent, false },
        { "pressed", false, false, true, gradientAt (2), gradientAt (21), Palette::accent, true },
        { "toggled on", true, false, false, gradientAt (2), gradientAt (21), Palette::accent, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::TextButton button ("SYNC");
        button.setSize (80, 24);
        // The "toggled on" case has neither highlight nor press, yet it must draw the same
        // gradient and dark text as "pressed".
        button.setToggleState (c.on, juce::dontSendNotification);
        const auto image = render (
            80, 24,
            [&] (juce::Graphics& g)
            {
                // The green passed as the background colour appears in none of the expected
                // colours.
                lookAndFeel.drawButtonBackground (g, button, juce::Colours::green, c.highlighted, c.down);
                lookAndFeel.drawButtonText (g, button, c.highlighted, c.down);
            },
            Palette::background); // the window's dark under the button

        EXPECT_TRUE (near (pixelAt (image, 6, 2), c.fillTop, 6));
        EXPECT_TRUE (near (pixelAt (image, 6, 21), c.fillBottom, 6));
        EXPECT_TRUE (near (pixelAt (image, 0, 12), c.outline, 6));

        // The text's strongest pixel: dark on the pressed look, light otherwise.
        float darkest = 1.0f, lightest = 0.0f;
        // Scans x 24–55 and y 6–17, where the text lies, for its darkest and lightest pixel.
        for (int y = 6; y < 18; ++y)
            for (int x = 24; x < 56; ++x)
            {
                const auto p = pixelAt (image, x, y);
                darkest = juce::jmin (darkest, p.getBrightness());
                lightest = juce::jmax (lightest, p.getBrightness());
            }
        if (c.darkText)
            EXPECT_LT (darkest, 0.2f);
        else
            EXPECT_GT (lightest, 0.8f);
    }
}

//==============================================================================
TEST (LookAndFeelFonts, LabelsComboBoxesAndButtonsUseTheirFixedFonts)
{
    ZQ7::LookAndFeel lookAndFeel;
    juce::Label label;
    label.setFont (juce::Font (14.0f, juce::Font::bold)); // ignored: every label draws in the label font
    juce::ComboBox box;

    const struct
    {
        const char* name;
        juce::Font font;
        float height;
        bool bold;
        float kerning;
    } cases[] = {
        { "label", lookAndFeel.getLabelFont (label), 12.0f, true, 0.12f },
        { "combo box", lookAndFeel.getComboBoxFont (box), 14.0f, true, 0.0f },
        { "made plain", makeFont (10.0f, juce::Font::plain, 0.35f), 10.0f, false, 0.35f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height);
        EXPECT_EQ (c.font.isBold(), c.bold);
        EXPECT_FLOAT_EQ (c.font.getExtraKerningFactor(), c.kerning);
        // Every case uses the default sans-serif typeface.
        EXPECT_EQ (c.font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    }
}
