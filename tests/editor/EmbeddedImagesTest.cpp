#include "EditorImages.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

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
