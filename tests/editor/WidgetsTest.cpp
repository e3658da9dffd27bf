/*
 * Tests for the editor's widgets, each of which builds a component at a fixed size, drives it with
 * direct mouseDown and mouseUp calls or by setting its state, then checks callback counts or
 * pixels from snapshot. Most tests are table-driven: a local cases array is looped over, with
 * SCOPED_TRACE or a streamed message naming the failing row. Expected colours are worked out from
 * the Palette constants with the same overlays the widget is expected to paint, then compared with
 * near, using a tolerance that allows for blending and antialiasing.
 */
#include "PixelTools.h"

#include "editor/Palette.h"
#include "editor/SliderWithRightClick.h"
#include "editor/TypeCard.h"
#include "editor/VUMeter.h"
#include "editor/VoiceMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

using editortest::near;

namespace
{
// Paints the component and its children at their current size into an image; tests that pass a
// colour for under also build their expected pixels as overlays on that same colour.
juce::Image snapshot (juce::Component& component, juce::Colour under = juce::Colours::transparentBlack)
{
    return editortest::render (
        component.getWidth(), component.getHeight(),
        [&] (juce::Graphics& g) { component.paintEntireComponent (g, false); }, under);
}

// Uses one position for the event and for the press, and the current time for both, with a single
// click; the event and originating components are both target, so x and y are in target's own
// coordinates.
juce::MouseEvent mouseEvent (juce::Component& target, float x, float y, juce::ModifierKeys mods)
{
    const juce::Point<float> position (x, y);
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, juce::MouseInputSource::defaultPressure,
        juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
        juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &target, &target,
        juce::Time::getCurrentTime(), position, juce::Time::getCurrentTime(), 1, false };
}

const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);
} // namespace

//==============================================================================
// A linear slider sets its value from a press, so a press that reaches it shows.
TEST (SliderWithRightClick, RightPressCallsTheCallbackAndNeverReachesTheSlider)
{
    // Each row gives the button, whether onRightClick is set, how many times it must fire, and
    // whether the press must move the value.
    const struct
    {
        const char* name;
        juce::ModifierKeys mods;
        bool withCallback;
        int expectedCalls;
        bool valueMoves;
    } cases[] = {
        { "right press with callback", rightButton, true, 1, false },
        { "right press without callback", rightButton, false, 0, false },
        { "left press", leftButton, true, 0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SliderWithRightClick slider;
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (0.0, 1.0);
        // With the value at 0.5, a press at x = 190 of a 200-wide linear slider lands near the
        // right end, so a value above 0.8 shows that the press reached the slider, and an
        // unchanged 0.5 shows that it did not, even when no callback is set.
        slider.setValue (0.5, juce::dontSendNotification);
        slider.setBounds (0, 0, 200, 20);

        int calls = 0;
        if (c.withCallback)
            slider.onRightClick = [&calls] { ++calls; };

        // Calling the handlers directly runs only this component's own press logic, with no
        // desktop or peer involved.
        slider.mouseDown (mouseEvent (slider, 190.0f, 10.0f, c.mods));
        slider.mouseUp (mouseEvent (slider, 190.0f, 10.0f, c.mods));

        EXPECT_EQ (calls, c.expectedCalls);
        if (c.valueMoves)
            EXPECT_GT (slider.getValue(), 0.8);
        else
            EXPECT_DOUBLE_EQ (slider.getValue(), 0.5);
    }
}

//==============================================================================
TEST (TypeCard, PressAndReleaseRules)
{
    const struct
    {
        const char* name;
        juce::ModifierKeys mods;
        float releaseX, releaseY;
        int rightClicks, clicks;
    } cases[] = {
        { "left click inside", leftButton, 100.0f, 20.0f, 0, 1 },
        { "right click inside opens the menu and selects nothing", rightButton, 100.0f, 20.0f, 1, 0 },
        { "middle click inside", juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier), 100.0f, 20.0f, 0, 0 },
        { "left press released right of the card", leftButton, 273.0f, 20.0f, 0, 0 },
        { "left press released above the card", leftButton, 100.0f, -1.0f, 0, 0 },
        { "left press released on the last pixel", leftButton, 272.0f, 51.0f, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TypeCard card ("PRISM", "Spectral Brilliance");
        card.setSize (273, 52);
        int clicks = 0, rightClicks = 0;
        card.onClick = [&clicks] { ++clicks; };
        card.onRightClick = [&rightClicks] { ++rightClicks; };

        // The press always lands inside the card; only the button and the release point change, so
        // the outcome is decided at release.
        card.mouseDown (mouseEvent (card, 100.0f, 20.0f, c.mods));
        card.mouseUp (mouseEvent (card, c.releaseX, c.releaseY, c.mods));

        EXPECT_EQ (rightClicks, c.rightClicks);
        EXPECT_EQ (clicks, c.clicks);
    }

    // A right click on a card without callbacks must simply not crash; this part has no assertion.
    TypeCard withoutCallbacks ("AMBER", "Warm / Free-Run");
    withoutCallbacks.setSize (273, 52);
    withoutCallbacks.mouseDown (mouseEvent (withoutCallbacks, 10.0f, 10.0f, rightButton));
    withoutCallbacks.mouseUp (mouseEvent (withoutCallbacks, 10.0f, 10.0f, rightButton));
}

// Body sampled at (8, 26), left of the centred texts; the selected outline at (2, 26).
TEST (TypeCard, SelectedCardIsWashedYellow)
{
    const auto under = juce::Colours::black;
    // Two washes at alpha 0x26, accent and then highlight, laid over the black under the card.
    const auto selectedBody = under.overlaidWith (Palette::accent.withAlpha ((juce::uint8)0x26))
                                  .overlaidWith (Palette::highlight.withAlpha ((juce::uint8)0x26));

    TypeCard card ("PRISM", "Spectral Brilliance");
    card.setSize (273, 52);
    EXPECT_FALSE (card.isSelected());

    const auto idle = snapshot (card, under);
    // Unselected, the body sample is the plain panel colour.
    EXPECT_TRUE (near (idle.getPixelAt (8, 26), Palette::panel, 2));

    card.setSelected (true);
    EXPECT_TRUE (card.isSelected());
    const auto selected = snapshot (card, under);
    EXPECT_TRUE (near (selected.getPixelAt (8, 26), selectedBody, 3));
    EXPECT_TRUE (near (selected.getPixelAt (2, 26), Palette::highlight, 3));

    // Name text: yellow when selected, light grey otherwise (its brightest pixel's blue tells).
    const auto brightestInName = [] (const juce::Image& image)
    {
        // A default Colour has zero brightness, so the first pixel brighter than nothing replaces
        // it; the box x 100 to 172, y 8 to 23 is searched for the name's brightest pixel.
        juce::Colour best;
        for (int y = 8; y < 24; ++y)
            for (int x = 100; x < 173; ++x)
                if (image.getPixelAt (x, y).getPerceivedBrightness() > best.getPerceivedBrightness())
                    best = image.getPixelAt (x, y);
        return best;
    };
    // The tolerance of 40 covers glyph antialiasing, where even the brightest pixel seldom reaches
    // the full text colour.
    EXPECT_TRUE (near (brightestInName (idle), Palette::textSoft, 40));
    EXPECT_TRUE (near (brightestInName (selected), Palette::highlight, 40));
}

//==============================================================================
// Meter filmstrip frames are coloured by their index (red = index).
TEST (VUMeter, FrameIndexIsClampedToTheStrip)
{
    VUMeter meter;
    meter.setSize (20, 40);
    meter.setImage (editortest::indexedFilmstrip (20, 128, 0x40));

    const struct
    {
        int frameIndex;
        int drawn;
    } cases[] = { { -5, 0 }, { 0, 0 }, { 64, 64 }, { 127, 127 }, { 128, 127 }, { 500, 127 } };

    for (const auto& c : cases)
    {
        meter.frameIndex = c.frameIndex;
        const auto pixel = snapshot (meter).getPixelAt (10, 10);
        // Full alpha shows a frame was drawn at all; the red channel then tells which one.
        EXPECT_EQ (pixel.getAlpha(), 0xFF) << "frameIndex " << c.frameIndex << " drew no frame";
        EXPECT_EQ (pixel.getRed(), c.drawn) << "frameIndex " << c.frameIndex;
    }

    meter.setImage (editortest::indexedFilmstrip (20, 1, 0x40));
    meter.frameIndex = 5;
    // On a one-frame strip, index 5 clamps to frame 0.
    EXPECT_EQ (snapshot (meter).getPixelAt (10, 10).getRed(), 0) << "a one-frame strip";
}

TEST (VUMeter, PictureFillsTheWidthAndTheCaptionSitsUnderIt)
{
    VUMeter meter;
    meter.setSize (40, 60);
    meter.setCaption ("OUT");
    // Both flags start true, so only the getter can make them false: the meter passes clicks
    // through to whatever lies beneath it.
    bool clicksHere = true, clicksOnChildren = true;
    meter.getInterceptsMouseClicks (clicksHere, clicksOnChildren);
    EXPECT_FALSE (clicksHere);
    EXPECT_FALSE (clicksOnChildren);

    const auto isBlank = [] (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;
        return true;
    };
    EXPECT_TRUE (isBlank (snapshot (meter))) << "no image: not even the caption";

    meter.setImage (editortest::indexedFilmstrip (20, 128, 0x40));
    const auto image = snapshot (meter);
    // At 40 by 60, the picture is a 40 by 40 square, so (38, 38) lies inside it and it ends at y =
    // 40. Just below that, (20, 41) must be empty, while the strip from y = 40 to 59 must hold
    // more than ten mostly opaque caption pixels.
    EXPECT_GT (image.getPixelAt (38, 38).getAlpha(), 0xF0) << "square picture the meter's width";
    EXPECT_EQ (image.getPixelAt (20, 41).getAlpha(), 0) << "nothing between picture and caption strip";

    int captionPixels = 0;
    for (int y = 40; y < 60; ++y)
        for (int x = 0; x < 40; ++x)
            captionPixels += image.getPixelAt (x, y).getAlpha() > 0x80 ? 1 : 0;
    EXPECT_GT (captionPixels, 10);
}

//==============================================================================
// At the editor's size (134 by 18) segment i spans x = 2 + 8.25 i to 8.25 + 8.25 i; its centre
// pixel shows the segment colour over its own glow, both over the black under the meter.
TEST (VoiceMeter, LitSegmentsTakeTheColourClassOfTheCount)
{
    // A lit segment is its colour over its own glow, which is that colour at 0.35 of its alpha,
    // both over black; an unlit one is textDim at alpha 0x1F over black.
    const auto lit = [] (juce::Colour c)
    { return juce::Colours::black.overlaidWith (c.withMultipliedAlpha (0.35f)).overlaidWith (c); };
    const auto unlit = juce::Colours::black.overlaidWith (Palette::textDim.withAlpha ((juce::uint8)0x1F));
    const auto amber = [&] (int i)
    {
        // Amber's alpha runs from 0.35 to 1 as t = i / 15 goes from 0 to 1; for example, segment 8
        // gives t ≈ 0.533 and alpha ≈ 0.697, blended that far toward highlight.
        const float t = (float)i / 15.0f;
        return lit (Palette::accent.withMultipliedAlpha (0.35f + 0.65f * t).interpolatedWith (Palette::highlight, t));
    };
    const auto yellow = [&] (int i)
    { return lit (Palette::highlight.interpolatedWith (juce::Colours::orange, 0.6f * (float)i / 15.0f)); };
    const auto red = [&] (int i) { return lit (juce::Colours::red.withAlpha (0.55f + 0.45f * (float)i / 15.0f)); };

    // The count picks one colour class for every lit segment: amber below 10, yellow from 10 to
    // 13, red from 14 on. Segments whose index is at or above the count stay unlit, and a count of
    // 16 lights all sixteen.
    const struct
    {
        int count;
        int segment;
        juce::Colour expected;
    } cases[] = {
        { 0, 0, unlit },
        { 0, 15, unlit },
        { 9, 0, amber (0) },
        { 9, 8, amber (8) },
        { 9, 9, unlit },
        { 10, 0, yellow (0) },
        { 10, 9, yellow (9) },
        { 10, 10, unlit },
        { 13, 12, yellow (12) },
        { 14, 0, red (0) },
        { 14, 13, red (13) },
        { 14, 14, unlit },
        { 16, 15, red (15) },
    };

    VoiceMeter meter;
    meter.setSize (134, 18);
    for (const auto& c : cases)
    {
        meter.activeVoices = c.count;
        const auto image = snapshot (meter, juce::Colours::black);
        // A segment is 6.25 wide, so 3.125 is its centre; for segment 9 this gives x = 2 + 74.25 +
        // 3.125 = 79.375, read as pixel 79, at y = 9, the middle of the 18-pixel height.
        const int x = (int)(2.0f + 8.25f * (float)c.segment + 3.125f);
        EXPECT_TRUE (near (image.getPixelAt (x, 9), c.expected, 3)) << "count " << c.count << ", segment " << c.segment;
    }
}
