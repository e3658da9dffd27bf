/*
 * Sets palette colours for the framework's controls in its constructor and overrides the drawing
 * of buttons, combo boxes and rotary knobs. A rotary knob is drawn in layers: first an optional
 * halo from the slider's own outline colour, then a drop shadow, then a frame from a filmstrip
 * picked by the slider's isOutput property, and last a faint full-range arc under a glowing value
 * arc. The filmstrips come from setImages. A knob drawn before that call, or with null images,
 * shows only the shadow and arcs.
 */
#include "editor/ZQ7LookAndFeel.h"

#include "editor/Palette.h"

namespace ZQ7
{

namespace
{
// Fully clear with zero colour channels. The halo test in drawRotarySlider compares against
// exactly this value.
const juce::Colour transparent { 0x00000000 };

juce::PathStrokeType roundStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}
} // namespace

LookAndFeel::LookAndFeel()
{
    setColour (juce::Slider::textBoxTextColourId, Palette::text);
    setColour (juce::Slider::textBoxOutlineColourId, transparent);
    setColour (juce::Slider::textBoxBackgroundColourId, transparent);
    setColour (juce::Label::textColourId, Palette::text);
    setColour (juce::ComboBox::backgroundColourId, Palette::background);
    setColour (juce::ComboBox::textColourId, Palette::text);
    setColour (juce::ComboBox::outlineColourId, Palette::textDim.withAlpha ((juce::uint8)0x99));
    setColour (juce::ComboBox::arrowColourId, Palette::accent);
    setColour (juce::PopupMenu::backgroundColourId, Palette::panel);
    setColour (juce::PopupMenu::textColourId, Palette::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::accent);
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::background);
    setColour (juce::TextButton::buttonColourId, Palette::background);
    setColour (juce::TextButton::textColourOffId, Palette::text);
    setColour (juce::TextButton::textColourOnId, Palette::background);
    setColour (juce::TextEditor::backgroundColourId, Palette::background);
    setColour (juce::TextEditor::textColourId, Palette::text);
    setColour (juce::TextEditor::highlightColourId, Palette::accent.withAlpha ((juce::uint8)0x80));
    setColour (juce::TextEditor::highlightedTextColourId, Palette::text);
    setColour (juce::TextEditor::outlineColourId, Palette::accent.withAlpha ((juce::uint8)0x99));
    setColour (juce::TextEditor::focusedOutlineColourId, Palette::highlight);
    setColour (juce::CaretComponent::caretColourId, Palette::highlight);
    setColour (juce::BubbleComponent::backgroundColourId, Palette::panel);
    setColour (juce::BubbleComponent::outlineColourId, Palette::accent);
    setColour (juce::TooltipWindow::backgroundColourId, Palette::panel);
    setColour (juce::TooltipWindow::textColourId, Palette::text);
    setColour (juce::TooltipWindow::outlineColourId, Palette::accent);
    // The knob halo's resting value: no halo until the MIDI-learn UI colours a slider.
    setColour (juce::Slider::rotarySliderOutlineColourId, transparent);
}

LookAndFeel::~LookAndFeel()
{
    outputKnobStripImage = {};
    knobStripImage = {};
    backgroundImage = {};
}

void LookAndFeel::setImages (juce::Image background, juce::Image knobStrip, juce::Image outputKnobStrip)
{
    backgroundImage = std::move (background);
    knobStripImage = std::move (knobStrip);
    outputKnobStripImage = std::move (outputKnobStrip);
}

// The colour argument is ignored, so the fill follows only the button's pressed, toggled and hover
// states.
void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
    bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto h = (float)button.getHeight();
    // The rectangle is inset by half a pixel so the 1 px outline falls on whole pixels instead of
    // straddling two.
    const juce::Rectangle<float> r (
        0.5f, 0.5f, juce::jmax (0.0f, (float)button.getWidth() - 1.0f), juce::jmax (0.0f, h - 1.0f));
    const bool on = button.getToggleState();
    constexpr float corner = 5.0f;

    // Pressed and toggled buttons get a vertical gradient from highlight at the top of r to accent
    // at its bottom edge.
    if (shouldDrawButtonAsDown || on)
        g.setGradientFill (juce::ColourGradient (
            Palette::highlight, 0.0f, 0.5f, Palette::accent, 0.0f, 0.5f + juce::jmax (0.0f, h - 1.0f), false));
    else if (shouldDrawButtonAsHighlighted)
        g.setColour (Palette::accent.withAlpha ((juce::uint8)0x38));
    else
        g.setColour (Palette::background);

    g.fillRoundedRectangle (r, corner);

    g.setColour (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown || on
            ? Palette::accent
            : Palette::textDim.withAlpha ((juce::uint8)0x99));
    g.drawRoundedRectangle (r, corner, 1.0f);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool shouldDrawButtonAsDown)
{
    g.setFont (makeFont (13.0f, juce::Font::bold, 0.05f));
    // Pressed or toggled text switches to the background colour so that it reads against the
    // gradient fill behind it.
    g.setColour (shouldDrawButtonAsDown || button.getToggleState() ? Palette::background : Palette::text);
    g.drawText (button.getButtonText(),
        juce::Rectangle<float> (0.0f, 0.0f, (float)button.getWidth(), (float)button.getHeight()),
        juce::Justification::centred, true);
}

void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto w = (float)width;
    const auto h = (float)height;
    constexpr float corner = 5.0f;

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, corner);

    // Only the box's own focus counts, not a focused child, and focus overrides the outline colour
    // set in the constructor.
    g.setColour (box.hasKeyboardFocus (false) ? Palette::accent : box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), corner, 1.0f);

    juce::Path arrow;
    // A downward triangle 8 px wide and 5 px tall, with its tip at w - 16, 3 px below the centre
    // line.
    arrow.addTriangle (w - 20.0f, h / 2.0f - 2.0f, w - 12.0f, h / 2.0f - 2.0f, w - 16.0f, h / 2.0f + 3.0f);
    g.setColour (Palette::accent);
    g.fillPath (arrow);
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return makeFont (14.0f, juce::Font::bold, 0.0f);
}

void LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
    float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    juce::LookAndFeel_V4::drawLinearSlider (
        g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
    float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const float bx = (float)x + 4.0f;
    const float by = (float)y + 4.0f;
    const float bw = juce::jmax (0.0f, (float)width - 8.0f);
    const float bh = juce::jmax (0.0f, (float)height - 8.0f);
    const float d = juce::jmin (bw, bh);

    // The knob is inset by 7% of d on each side and centred in the slot. For an 80 by 80 slider, d
    // is 72, dk is about 61.9, xk is about 9.04 and the centre is at 40.
    const float dk = juce::jmax (0.0f, d - 2.0f * 0.07f * d);
    const float xk = bx + bw / 2.0f - d / 2.0f + 0.07f * d;
    const float yk = by + bh / 2.0f - d / 2.0f + 0.07f * d;
    const float cx = xk + dk / 2.0f;
    const float cy = yk + dk / 2.0f;

    // Parents are not asked: a halo belongs to one slider only.
    const auto haloId = juce::Slider::rotarySliderOutlineColourId;
    const auto halo = slider.isColourSpecified (haloId) ? slider.findColour (haloId) : findColour (haloId);

    if (halo.getARGB() != 0x00000000)
    {
        g.setColour (halo.withAlpha ((juce::uint8)0x4C));
        g.fillEllipse (xk - 6.0f, yk - 6.0f, juce::jmax (0.0f, dk + 12.0f), juce::jmax (0.0f, dk + 12.0f));
        g.setColour (halo);
        g.drawEllipse (xk - 2.0f, yk - 2.0f, juce::jmax (0.0f, dk + 4.0f), juce::jmax (0.0f, dk + 4.0f), 2.0f);
    }

    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    // The shadow disc sits 3 px low while its gradient stays centred on the knob.
    const float ds = juce::jmax (0.0f, dk + 2.0f * 0.05f * d);
    g.setGradientFill (juce::ColourGradient (
        juce::Colours::black.withAlpha ((juce::uint8)0xA6), cx, cy, transparent, cx, cy + 0.6f * ds, true));
    g.fillEllipse (cx - ds / 2.0f, cy + 3.0f - ds / 2.0f, ds, ds);

    const bool isOutput = (bool)slider.getProperties().getWithDefault ("isOutput", false);
    // Output sliders fall back to the ordinary strip when no output strip was given.
    const auto& strip = isOutput && outputKnobStripImage.isValid() ? outputKnobStripImage : knobStripImage;

    if (strip.isValid())
    {
        const int s = strip.getWidth();
        const int frames = juce::jmax (1, strip.getHeight() / s);
        // The position picks the nearest frame. With 128 frames, 0.5 gives 127 times 0.5 plus 0.5,
        // which is 64; positions out of range are clamped to the first or last frame.
        const int frame = juce::jlimit (0, frames - 1, (int)((float)(frames - 1) * sliderPosProportional + 0.5f));
        // The destination is truncated to whole pixels, and the source is the chosen frame's s by
        // s block.
        g.drawImage (strip, (int)xk, (int)yk, (int)dk, (int)dk, 0, frame * s, s, s, false);
    }

    // The arcs run just inside the slot's square, outside the knob face, whose radius is 0.43 d.
    const float r = d / 2.0f - 1.0f;

    juce::Path track;
    track.addCentredArc (cx, cy, r, r, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (Palette::textDim.withAlpha ((juce::uint8)0x26));
    g.strokePath (track, roundStroke (2.0f));

    juce::Path value;
    value.addCentredArc (cx, cy, r, r, 0.0f, rotaryStartAngle, angle, true);
    g.setColour (Palette::accent.withAlpha ((juce::uint8)0x1F));
    // Three strokes of 6, 4 and 2 px, the widest and faintest first, build a glow under a sharp
    // centre line.
    g.strokePath (value, roundStroke (6.0f));
    g.setColour (Palette::accent.withAlpha ((juce::uint8)0x47));
    g.strokePath (value, roundStroke (4.0f));
    // The gradient runs diagonally from the knob's bottom-left corner in accent to its top-right
    // corner in highlight.
    g.setGradientFill (juce::ColourGradient (Palette::accent, xk, yk + dk, Palette::highlight, xk + dk, yk, false));
    g.strokePath (value, roundStroke (2.0f));
}

juce::Font LookAndFeel::getLabelFont (juce::Label&)
{
    return makeFont (12.0f, juce::Font::bold, 0.12f);
}

} // namespace ZQ7
