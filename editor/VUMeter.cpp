/*
 * Shows one square frame of a vertical filmstrip with an optional caption along the bottom. The
 * owner writes frameIndex to choose the frame, and setImage and setCaption each repaint.
 */
#include "editor/VUMeter.h"

#include "editor/Palette.h"

VUMeter::VUMeter()
{
    setInterceptsMouseClicks (false, false);
}

VUMeter::~VUMeter() = default;

void VUMeter::setImage (juce::Image newImage)
{
    image = std::move (newImage);
    repaint();
}

void VUMeter::setCaption (juce::String newCaption)
{
    caption = std::move (newCaption);
    repaint();
}

void VUMeter::paint (juce::Graphics& g)
{
    if (!image.isValid())
        return;

    const int w = getWidth();
    const int h = getHeight();
    const int s = image.getWidth();
    // Each frame is a square as wide as the strip. A strip 64 px wide and 4096 px tall has 64
    // frames, and a frameIndex of 80 draws frame 63.
    const int frames = juce::jmax (1, image.getHeight() / s);
    const int frame = juce::jlimit (0, frames - 1, frameIndex);

    // A meter taller than wide keeps a square picture at the top.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (image, 0, 0, w, juce::jmin (w, h), 0, frame * s, s, s, false);

    if (caption.isNotEmpty())
    {
        const auto captionHeight = (float)juce::jmin (h, 20);
        g.setColour (Palette::textSoft);
        g.setFont (makeFont (12.0f, juce::Font::bold, 0.2f));
        g.drawText (caption, juce::Rectangle<float> (0.0f, (float)h - captionHeight, (float)w, captionHeight),
            juce::Justification::centred, true);
    }
}
