// Draws the editor's six pictures with the framework's own software renderer and writes
// them as PNG files, so the artwork can be reviewed and regenerated from code:
//   kelvo_artwork <output folder>
// Filmstrips are 128 square frames stacked vertically; frame i shows position i / 127.
// Random textures use fixed seeds, so every run writes the same pixels.

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdio>
#include <functional>

namespace
{
// The editor's palette, repeated here because this tool links no editor code.
const juce::Colour accent { 0xFFF2B705 };
const juce::Colour background { 0xFF0B0B0F };
const juce::Colour textSoft { 0xFFD9D9D9 };
const juce::Colour textDim { 0xFFB8B8B8 };
const juce::Colour panel { 0xFF111111 };
const juce::Colour highlight { 0xFFFFE600 };

constexpr int frameCount = 128;
constexpr float pi = juce::MathConstants<float>::pi;
// The knobs' rotary range: from lower left, through the top, to lower right.
constexpr float startAngle = 1.25f * pi;
constexpr float endAngle = 2.75f * pi;

juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    // Framework angles: 0 at twelve o'clock, clockwise.
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

juce::PathStrokeType roundStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

juce::Rectangle<float> circle (juce::Point<float> centre, float radius)
{
    return { centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius };
}

//==============================================================================
// One knob frame. The look-and-feel draws its value arcs just outside the frame, so the
// picture fills the frame: bezel, knurled skirt, brushed cap and an amber pointer.
void drawKnob (juce::Graphics& g, float size, float position, bool output, unsigned seed)
{
    const juce::Point<float> c (size / 2.0f, size / 2.0f);
    const float r = size * 0.48f;
    const float angle = startAngle + position * (endAngle - startAngle);

    // Soft contact shadow inside the frame, so the knob sits on the panel.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.55f), c.x, c.y + r * 0.10f,
        juce::Colours::transparentBlack, c.x, c.y + r * 1.05f, true));
    g.fillEllipse (circle (c.translated (0.0f, r * 0.04f), r));

    // Bezel: lit from above.
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xFF3A3A40), c.x, c.y - r, juce::Colour (0xFF050507), c.x, c.y + r, false));
    g.fillEllipse (circle (c, r * 0.97f));

    // Knurled skirt, turning with the knob.
    const int ridges = output ? 60 : 40;
    for (int i = 0; i < ridges; ++i)
    {
        const float a = angle + 2.0f * pi * (float)i / (float)ridges;
        const float light = 0.5f + 0.5f * std::cos (a); // brighter ridges face the light at the top
        g.setColour (juce::Colour (0xFF9A9AA2).withAlpha (0.05f + 0.20f * light));
        g.drawLine (juce::Line<float> (onCircle (c, r * 0.80f, a), onCircle (c, r * 0.94f, a)),
            juce::jmax (0.6f, size * 0.012f));
    }

    // Rim highlight at the top of the bezel.
    g.setGradientFill (juce::ColourGradient (
        textSoft.withAlpha (0.45f), c.x, c.y - r, textSoft.withAlpha (0.0f), c.x, c.y + r * 0.2f, false));
    g.drawEllipse (circle (c, r * 0.96f), juce::jmax (0.6f, size * 0.012f));

    // Output knob only: an amber ring between skirt and cap.
    if (output)
    {
        g.setColour (accent.withAlpha (0.55f));
        g.drawEllipse (circle (c, r * 0.79f), size * 0.012f);
    }

    // Cap: dark brushed metal with concentric grain.
    const float capR = r * (output ? 0.74f : 0.76f);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.fillEllipse (circle (c, capR + size * 0.012f));
    g.setGradientFill (juce::ColourGradient (
        juce::Colour (0xFF34343A), c.x, c.y - capR, juce::Colour (0xFF0C0C10), c.x, c.y + capR, false));
    g.fillEllipse (circle (c, capR));

    juce::Random grain ((juce::int64)seed);
    for (float gr = capR * 0.15f; gr < capR; gr += juce::jmax (0.5f, size * 0.008f))
    {
        g.setColour (juce::Colours::white.withAlpha (grain.nextFloat() * 0.035f));
        g.drawEllipse (circle (c, gr), 0.5f);
    }

    // Reflection on the cap: a soft light patch that does not turn.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.13f), c.x, c.y - capR,
        juce::Colours::white.withAlpha (0.0f), c.x, c.y + capR * 0.1f, false));
    g.fillEllipse (c.x - capR * 0.8f, c.y - capR * 0.95f, capR * 1.6f, capR * 1.0f);

    // Pointer: glow, then an amber-to-yellow core from the cap's centre area to its edge.
    const auto inner = onCircle (c, capR * 0.28f, angle);
    const auto tip = onCircle (c, capR * 0.92f, angle);
    juce::Path pointer;
    pointer.startNewSubPath (inner);
    pointer.lineTo (tip);

    g.setColour (accent.withAlpha (0.18f));
    g.strokePath (pointer, roundStroke (size * 0.11f));
    g.setColour (accent.withAlpha (0.35f));
    g.strokePath (pointer, roundStroke (size * 0.07f));
    g.setGradientFill (juce::ColourGradient (accent, inner.x, inner.y, highlight, tip.x, tip.y, false));
    g.strokePath (pointer, roundStroke (size * 0.04f));
    g.setColour (juce::Colours::white.withAlpha (0.85f));
    g.fillEllipse (circle (tip, size * 0.012f));

    // Centre dimple.
    g.setGradientFill (juce::ColourGradient (
        juce::Colour (0xFF060608), c.x, c.y - capR * 0.12f, juce::Colour (0xFF2A2A30), c.x, c.y + capR * 0.12f, false));
    g.fillEllipse (circle (c, capR * 0.12f));
}

//==============================================================================
// One output-meter frame: a 270 degree ring of LED segments around a dark well with the
// level in dB; level 0 is the resting meter, level 1 is full scale.
void drawMeter (juce::Graphics& g, float size, int frame)
{
    const float level = (float)frame / (float)(frameCount - 1);
    const juce::Point<float> c (size / 2.0f, size / 2.0f);
    const float r = size * 0.47f;

    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xFF2C2C32), c.x, c.y - r, juce::Colour (0xFF050507), c.x, c.y + r, false));
    g.fillEllipse (circle (c, r));
    g.setGradientFill (juce::ColourGradient (
        textSoft.withAlpha (0.35f), c.x, c.y - r, textSoft.withAlpha (0.0f), c.x, c.y + r * 0.3f, false));
    g.drawEllipse (circle (c, r - 0.75f), 1.5f);

    g.setColour (juce::Colour (0xFF07070A));
    g.fillEllipse (circle (c, r * 0.88f));

    // The well glows with the level.
    g.setGradientFill (juce::ColourGradient (
        accent.withAlpha (0.04f + 0.22f * level), c.x, c.y, accent.withAlpha (0.0f), c.x, c.y + r * 0.62f, true));
    g.fillEllipse (circle (c, r * 0.62f));

    constexpr int segments = 36;
    const float ringR = r * 0.74f;
    const float span = (endAngle - startAngle) / (float)segments;
    const int lit = juce::roundToInt (level * (float)segments);

    for (int i = 0; i < segments; ++i)
    {
        const float a0 = startAngle + span * ((float)i + 0.14f);
        const float a1 = startAngle + span * ((float)i + 0.86f);
        const float t = (float)i / (float)(segments - 1);

        juce::Path seg;
        seg.addCentredArc (c.x, c.y, ringR, ringR, 0.0f, a0, a1, true);

        if (i < lit)
        {
            // Amber low, yellow high, hot orange-red over the last segments.
            const auto colour = t < 0.75f
                ? accent.interpolatedWith (highlight, t / 0.75f)
                : juce::Colour (0xFFFF7A00).interpolatedWith (juce::Colours::red, (t - 0.75f) / 0.25f);
            g.setColour (colour.withAlpha (0.25f));
            g.strokePath (
                seg, juce::PathStrokeType (size * 0.10f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
            g.setColour (colour);
            g.strokePath (
                seg, juce::PathStrokeType (size * 0.055f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
        }
        else
        {
            g.setColour (textDim.withAlpha (0.10f));
            g.strokePath (
                seg, juce::PathStrokeType (size * 0.055f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
        }
    }

    // Scale ticks every 10 dB (the meter spans -40 to 0 dB).
    for (int k = 0; k <= 4; ++k)
    {
        const float a = startAngle + (endAngle - startAngle) * (float)k / 4.0f;
        g.setColour (textDim.withAlpha (0.55f));
        g.drawLine (juce::Line<float> (onCircle (c, r * 0.86f, a), onCircle (c, r * 0.93f, a)), size * 0.01f);
    }

    const float dB = -40.0f + 40.0f * level;
    const juce::String reading = frame == 0 ? juce::String ("-inf") : juce::String (dB, 1);
    g.setColour (frame == 0 ? textDim.withAlpha (0.6f) : textSoft);
    g.setFont (juce::Font (size * 0.15f, juce::Font::bold));
    g.drawText (reading, circle (c, r * 0.5f).translated (0.0f, -size * 0.03f), juce::Justification::centred, false);
    g.setColour (accent.withAlpha (0.8f));
    g.setFont (juce::Font (size * 0.075f, juce::Font::bold).withExtraKerningFactor (0.2f));
    g.drawText ("dB", juce::Rectangle<float> (c.x - r * 0.4f, c.y + size * 0.07f, r * 0.8f, size * 0.09f),
        juce::Justification::centred, false);
}

juce::Image filmstrip (int size, const std::function<void (juce::Graphics&, int)>& drawFrame)
{
    juce::Image strip (juce::Image::ARGB, size, size * frameCount, true);
    juce::Graphics g (strip);

    for (int i = 0; i < frameCount; ++i)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (0, i * size, size, size);
        g.setOrigin (0, i * size);
        drawFrame (g, i);
    }

    return strip;
}

//==============================================================================
// Brushed dark panel: horizontal grain over a near-black gradient, a warm glow behind the
// header and a vignette.
juce::Image makeBackground()
{
    constexpr int w = 1344;
    constexpr int h = 768;
    juce::Image image (juce::Image::RGB, w, h, true);
    juce::Graphics g (image);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF141418), 0.0f, 0.0f, background, 0.0f, (float)h, false));
    g.fillAll();

    juce::Random random (0x5eed1);
    for (int y = 0; y < h; ++y)
    {
        for (int strokes = 0; strokes < 6; ++strokes)
        {
            const float x0 = random.nextFloat() * (float)w;
            const float length = 80.0f + random.nextFloat() * 500.0f;
            const bool light = random.nextBool();
            g.setColour ((light ? juce::Colours::white : juce::Colours::black)
                             .withAlpha (0.012f + random.nextFloat() * (light ? 0.022f : 0.06f)));
            g.fillRect (juce::Rectangle<float> (x0, (float)y, length, 1.0f));
        }
    }

    g.setGradientFill (juce::ColourGradient (
        accent.withAlpha (0.10f), w * 0.5f, -40.0f, accent.withAlpha (0.0f), w * 0.5f, h * 0.55f, true));
    g.fillAll();

    // Fine horizontal scan of the header zone, where the logo sits.
    for (int y = 0; y < 96; y += 3)
    {
        g.setColour (juce::Colours::white.withAlpha (0.012f));
        g.fillRect (0, y, w, 1);
    }

    juce::ColourGradient vignette (
        juce::Colours::transparentBlack, w * 0.5f, h * 0.45f, juce::Colours::black.withAlpha (0.55f), 0.0f, 0.0f, true);
    vignette.addColour (0.55, juce::Colours::transparentBlack);
    g.setGradientFill (vignette);
    g.fillAll();

    return image;
}

//==============================================================================
// A stylised super-saw: three detuned saw teeth drawn as one glowing zigzag.
void drawSawMark (juce::Graphics& g, juce::Rectangle<float> area, float thickness)
{
    juce::Path saw;
    const int teeth = 3;
    const float tw = area.getWidth() / (float)teeth;
    saw.startNewSubPath (area.getX(), area.getBottom());
    for (int i = 0; i < teeth; ++i)
    {
        const float x = area.getX() + tw * (float)i;
        saw.lineTo (x + tw, area.getY());
        saw.lineTo (x + tw, area.getBottom());
    }

    g.setColour (accent.withAlpha (0.20f));
    g.strokePath (
        saw, juce::PathStrokeType (thickness * 2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setGradientFill (
        juce::ColourGradient (accent, area.getX(), area.getBottom(), highlight, area.getRight(), area.getY(), false));
    g.strokePath (saw, juce::PathStrokeType (thickness, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded));
}

juce::Image makeLogo()
{
    constexpr int w = 700;
    constexpr int h = 108;
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);

    // Emblem: a rounded badge with the saw mark.
    const juce::Rectangle<float> badge (6.0f, 10.0f, 88.0f, 88.0f);
    g.setGradientFill (juce::ColourGradient (
        juce::Colour (0xFF26262C), 0.0f, badge.getY(), juce::Colour (0xFF08080B), 0.0f, badge.getBottom(), false));
    g.fillRoundedRectangle (badge, 18.0f);
    g.setGradientFill (juce::ColourGradient (
        highlight, badge.getX(), badge.getY(), accent.withAlpha (0.5f), badge.getRight(), badge.getBottom(), false));
    g.drawRoundedRectangle (badge.reduced (1.5f), 16.5f, 3.0f);
    drawSawMark (g, badge.reduced (20.0f, 26.0f), 6.0f);

    // Product name: the maker's yellow on "Kelvo", the rest in light grey.
    const float textX = 116.0f;
    juce::GlyphArrangement name;
    const auto bold = juce::Font (62.0f, juce::Font::bold).withExtraKerningFactor (0.02f);
    const auto light = juce::Font (62.0f, juce::Font::plain).withExtraKerningFactor (0.02f);
    name.addLineOfText (bold, "Kelvo", textX, 66.0f);
    const float afterKelvo = name.getBoundingBox (0, -1, true).getRight() + 16.0f;

    juce::Path kelvo;
    name.createPath (kelvo);
    g.setColour (accent.withAlpha (0.25f));
    g.strokePath (kelvo, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setGradientFill (juce::ColourGradient (highlight, 0.0f, 14.0f, accent, 0.0f, 70.0f, false));
    g.fillPath (kelvo);

    juce::GlyphArrangement rest;
    rest.addLineOfText (light, "Trance Synth", afterKelvo, 66.0f);
    juce::Path restPath;
    rest.createPath (restPath);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white, 0.0f, 14.0f, textDim, 0.0f, 70.0f, false));
    g.fillPath (restPath);

    // The maker, spaced out under a thin amber rule.
    const float ruleRight = rest.getBoundingBox (0, -1, true).getRight();
    g.setGradientFill (juce::ColourGradient (accent, textX, 0.0f, accent.withAlpha (0.0f), ruleRight, 0.0f, false));
    g.fillRect (juce::Rectangle<float> (textX, 78.0f, ruleRight - textX, 2.0f));
    g.setColour (textSoft.withAlpha (0.85f));
    g.setFont (juce::Font (19.0f, juce::Font::bold).withExtraKerningFactor (0.45f));
    g.drawText (
        "ZUNO Q7", juce::Rectangle<float> (textX, 84.0f, 300.0f, 22.0f), juce::Justification::centredLeft, false);

    return image;
}

//==============================================================================
// Footer emblem: the maker's mark, shown small in the footer's right corner.
juce::Image makeFooter()
{
    constexpr int w = 320;
    constexpr int h = 251;
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);

    const juce::Point<float> c (w / 2.0f, h / 2.0f);
    const float r = 118.0f;

    // Hexagonal plate.
    juce::Path hex;
    hex.addPolygon (c, 6, r, pi / 6.0f);
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xFF2A2A30), c.x, c.y - r, juce::Colour (0xFF060608), c.x, c.y + r, false));
    g.fillPath (hex);
    g.setGradientFill (
        juce::ColourGradient (highlight, c.x - r, c.y - r, accent.withAlpha (0.6f), c.x + r, c.y + r, false));
    g.strokePath (hex, juce::PathStrokeType (10.0f, juce::PathStrokeType::curved));

    drawSawMark (g, juce::Rectangle<float> (c.x - 62.0f, c.y - 66.0f, 124.0f, 54.0f), 12.0f);

    juce::GlyphArrangement q7;
    q7.addLineOfText (juce::Font (84.0f, juce::Font::bold), "Q7", 0.0f, 0.0f);
    const auto box = q7.getBoundingBox (0, -1, true);
    q7.moveRangeOfGlyphs (0, -1, c.x - box.getCentreX(), c.y + 46.0f - box.getCentreY());
    juce::Path q7Path;
    q7.createPath (q7Path);
    g.setColour (panel);
    g.strokePath (q7Path, juce::PathStrokeType (6.0f));
    g.setGradientFill (
        juce::ColourGradient (juce::Colours::white, 0.0f, c.y + 20.0f, textDim, 0.0f, c.y + 110.0f, false));
    g.fillPath (q7Path);

    return image;
}

// A review sheet: frames 0, 32, 64, 96 and 127 of each filmstrip and the two pictures, on
// the background, at twice the knob's and once the meter's size.
juce::Image makePreview (const juce::Image& back, const juce::Image& knob, const juce::Image& outputKnob,
    const juce::Image& meter, const juce::Image& logo, const juce::Image& footer)
{
    juce::Image sheet (juce::Image::RGB, 1344, 768, true);
    juce::Graphics g (sheet);
    g.drawImageAt (back, 0, 0);
    g.drawImageAt (logo, 20, 10);
    g.drawImage (footer, 760, 10, 140, 110, 0, 0, footer.getWidth(), footer.getHeight());
    g.drawImage (footer, 920, 40, 36, 28, 0, 0, footer.getWidth(), footer.getHeight());

    const int shown[] = { 0, 32, 64, 96, 127 };
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    for (int k = 0; k < 5; ++k)
    {
        const int f = shown[k];
        g.drawImage (knob, 20 + k * 150, 140, 140, 140, 0, f * 70, 70, 70);
        g.drawImage (knob, 780 + k * 60, 160, 52, 52, 0, f * 70, 70, 70);
        g.drawImage (outputKnob, 20 + k * 160, 300, 150, 150, 0, f * 150, 150, 150);
        g.drawImage (meter, 20 + k * 230, 480, 220, 220, 0, f * 220, 220, 220);
    }
    return sheet;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    const bool ok = out.openedOk() && png.writeImageToStream (image, out);
    std::printf ("%s %s (%d x %d)\n", ok ? "wrote" : "FAILED", file.getFullPathName().toRawUTF8(), image.getWidth(),
        image.getHeight());
    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2 && !(argc == 4 && juce::String (argv[2]) == "--preview"))
    {
        std::fprintf (stderr, "usage: %s <output folder> [--preview <sheet.png>]\n", argv[0]);
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const juce::File folder = cwd.getChildFile (argv[1]);
    if (!folder.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    const auto back = makeBackground();
    const auto knob = filmstrip (
        70, [] (juce::Graphics& g, int i) { drawKnob (g, 70.0f, (float)i / (float)(frameCount - 1), false, 0x4b1); });
    const auto logo = makeLogo();
    const auto footer = makeFooter();
    const auto meter = filmstrip (220, [] (juce::Graphics& g, int i) { drawMeter (g, 220.0f, i); });
    const auto outputKnob = filmstrip (
        150, [] (juce::Graphics& g, int i) { drawKnob (g, 150.0f, (float)i / (float)(frameCount - 1), true, 0x0e7); });

    bool ok = true;
    ok &= writePng (back, folder.getChildFile ("background.png"));
    ok &= writePng (knob, folder.getChildFile ("knob_strip.png"));
    ok &= writePng (logo, folder.getChildFile ("logo.png"));
    ok &= writePng (footer, folder.getChildFile ("footer.png"));
    ok &= writePng (meter, folder.getChildFile ("vu_strip.png"));
    ok &= writePng (outputKnob, folder.getChildFile ("output_knob_strip.png"));

    if (argc == 4)
        ok &= writePng (makePreview (back, knob, outputKnob, meter, logo, footer), cwd.getChildFile (argv[3]));

    return ok ? 0 : 1;
}
