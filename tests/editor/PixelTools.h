#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace editortest
{
// Draws into a fresh transparent ARGB image, optionally over an opaque fill.
inline juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& draw,
    juce::Colour under = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    if (!under.isTransparent())
        g.fillAll (under);
    draw (g);
    return image;
}

// A filmstrip whose frame i is filled with red = i, so a pixel tells which frame was drawn.
inline juce::Image indexedFilmstrip (int side, int frames, juce::uint8 blue)
{
    juce::Image strip (juce::Image::ARGB, side, side * frames, true);
    juce::Graphics g (strip);
    for (int i = 0; i < frames; ++i)
    {
        g.setColour (juce::Colour ((juce::uint8)i, (juce::uint8)0x80, blue, (juce::uint8)0xFF));
        g.fillRect (0, i * side, side, side);
    }
    return strip;
}

inline ::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance)
{
    const int diffs[] = { actual.getAlpha() - expected.getAlpha(), actual.getRed() - expected.getRed(),
        actual.getGreen() - expected.getGreen(), actual.getBlue() - expected.getBlue() };
    for (const int d : diffs)
        if (std::abs (d) > tolerance)
            return ::testing::AssertionFailure() << "pixel " << actual.toDisplayString (true) << ", expected "
                                                 << expected.toDisplayString (true) << " within " << tolerance;
    return ::testing::AssertionSuccess();
}
} // namespace editortest
