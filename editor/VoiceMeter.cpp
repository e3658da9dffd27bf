/*
 * Paints sixteen segments from left to right and lights the first activeVoices of them, colouring
 * each by the total count and by its own position.
 */
#include "editor/VoiceMeter.h"

#include "editor/Palette.h"

VoiceMeter::~VoiceMeter() = default;

namespace
{
// The class follows the total count, so all lit segments turn red together at 14 voices. t runs
// from 0 to 1 along the row.
juce::Colour litColour (int count, float t)
{
    if (count >= 14)
        return juce::Colours::red.withAlpha (0.55f + 0.45f * t);

    if (count >= 10)
        return Palette::highlight.interpolatedWith (juce::Colours::orange, 0.6f * t);

    return Palette::accent.withMultipliedAlpha (0.35f + 0.65f * t).interpolatedWith (Palette::highlight, t);
}
} // namespace

void VoiceMeter::paint (juce::Graphics& g)
{
    constexpr int segments = 16;
    // The 30 px taken off are the fifteen 2 px gaps, so the row ends 2 px from the right edge.
    const float sw = (juce::jmax (0.0f, (float)getWidth() - 4.0f) - 30.0f) / (float)segments;
    const float sh = juce::jmax (0.0f, (float)getHeight() - 4.0f);
    const int v = activeVoices;

    for (int i = 0; i < segments; ++i)
    {
        const float x = 2.0f + (float)i * (sw + 2.0f);

        if (i < v)
        {
            const auto c = litColour (v, (float)i / 15.0f);
            g.setColour (c.withMultipliedAlpha (0.35f));
            g.fillRoundedRectangle (x - 1.5f, 0.5f, juce::jmax (0.0f, sw + 3.0f), juce::jmax (0.0f, sh + 3.0f), 2.0f);
            g.setColour (c);
        }
        else
        {
            g.setColour (Palette::textDim.withAlpha ((juce::uint8)0x1F));
        }

        g.fillRoundedRectangle (x, 2.0f, sw, sh, 1.5f);
    }
}
