#include "EditorImages.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
struct EmbeddedImage
{
    const char* name;
    const char* data;
    int size;
    int width;
    int height;
    juce::Image::PixelFormat format;
};

// Sizes and channel formats the editor's drawing relies on; the filmstrips hold 128 square frames.
const EmbeddedImage embeddedImages[] = {
    { "background", EditorImages::background_png, EditorImages::background_pngSize, 1344, 768, juce::Image::RGB },
    { "knob strip", EditorImages::knob_strip_png, EditorImages::knob_strip_pngSize, 70, 70 * 128, juce::Image::ARGB },
    { "logo", EditorImages::logo_png, EditorImages::logo_pngSize, 700, 108, juce::Image::ARGB },
    { "footer", EditorImages::footer_png, EditorImages::footer_pngSize, 320, 251, juce::Image::ARGB },
    { "meter strip", EditorImages::vu_strip_png, EditorImages::vu_strip_pngSize, 220, 220 * 128, juce::Image::ARGB },
    { "output knob strip", EditorImages::output_knob_strip_png, EditorImages::output_knob_strip_pngSize, 150, 150 * 128,
        juce::Image::ARGB },
};

bool isPng (const char* data, int size)
{
    static const unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    return size > 8 && std::memcmp (data, signature, sizeof (signature)) == 0;
}
} // namespace

TEST (EmbeddedImages, EachDecodesAsPngAtItsSizeAndChannelFormat)
{
    for (const auto& expected : embeddedImages)
    {
        SCOPED_TRACE (expected.name);
        EXPECT_TRUE (isPng (expected.data, expected.size));

        const auto image = juce::ImageFileFormat::loadFrom (expected.data, (size_t)expected.size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), expected.width);
        EXPECT_EQ (image.getHeight(), expected.height);
        EXPECT_EQ (image.getFormat(), expected.format);
    }
}

// The meter and knob frames are drawn over the panel; a frame without transparent
// corners would show as a square.
TEST (EmbeddedImages, FilmstripFramesHaveTransparentCorners)
{
    for (const auto& strip : embeddedImages)
    {
        if (strip.height <= strip.width)
            continue;

        SCOPED_TRACE (strip.name);
        const auto image = juce::ImageFileFormat::loadFrom (strip.data, (size_t)strip.size);
        ASSERT_TRUE (image.isValid());
        for (const int frame : { 0, 64, 127 })
            EXPECT_EQ (image.getPixelAt (0, frame * strip.width).getAlpha(), 0) << "frame " << frame;
    }
}

namespace
{
juce::Image decoded (const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, (size_t)size);
}

// Amber, yellow or red light: strong red, little blue, opaque.
bool isLit (juce::Colour c)
{
    return c.getAlpha() > 200 && c.getRed() > 200 && c.getBlue() < 90;
}
} // namespace

// The knob's pointer turns with the value arcs: 270 degrees clockwise from lower left
// (frame 0) through the top (frame 64) to lower right (frame 127).
TEST (EmbeddedImages, KnobPointersSweepTheRotaryRange)
{
    const struct
    {
        const char* name;
        juce::Image strip;
    } strips[] = {
        { "knob", decoded (EditorImages::knob_strip_png, EditorImages::knob_strip_pngSize) },
        { "output knob", decoded (EditorImages::output_knob_strip_png, EditorImages::output_knob_strip_pngSize) },
    };

    constexpr double pi = juce::MathConstants<double>::pi;
    for (const auto& s : strips)
    {
        SCOPED_TRACE (s.name);
        const int side = s.strip.getWidth();
        for (const int frame : { 0, 16, 32, 64, 96, 111, 127 })
        {
            double sumX = 0.0, sumY = 0.0;
            int count = 0;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    if (isLit (s.strip.getPixelAt (x, frame * side + y)))
                    {
                        sumX += x + 0.5 - side / 2.0;
                        sumY += y + 0.5 - side / 2.0;
                        ++count;
                    }
            ASSERT_GT (count, 0) << "no pointer in frame " << frame;

            // 0 at twelve o'clock, clockwise, as the slider's rotary angles
            const double angle = std::atan2 (sumX / count, -sumY / count);
            const double expected = 1.25 * pi + 1.5 * pi * frame / 127.0;
            const double off = std::remainder (angle - expected, 2.0 * pi);
            EXPECT_LT (std::abs (off), juce::degreesToRadians (6.0)) << "frame " << frame;
        }
    }
}

// The meter's frames light more and more of the ring around the readout, from none at rest to full.
TEST (EmbeddedImages, MeterFramesRiseFromRestToFull)
{
    const auto strip = decoded (EditorImages::vu_strip_png, EditorImages::vu_strip_pngSize);
    const int side = strip.getWidth();

    int previous = -1, first = 0, last = 0;
    for (int frame = 0; frame < 128; ++frame)
    {
        int lit = 0;
        for (int y = 0; y < side; y += 2)
            for (int x = 0; x < side; x += 2)
                if (juce::Point<int> (x, y).getDistanceFrom ({ side / 2, side / 2 })
                    > side * 3 / 10) // outside the readout
                    lit += isLit (strip.getPixelAt (x, frame * side + y)) ? 1 : 0;

        EXPECT_GE (lit, previous) << "frame " << frame << " shows less than frame " << frame - 1;
        previous = lit;
        (frame == 0 ? first : last) = lit;
    }
    EXPECT_EQ (first, 0) << "the resting meter is dark";
    EXPECT_GT (last, 500);
}
