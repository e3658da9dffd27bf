/*
 * Lays out and paints the fixed window. resized cuts the bounds from top to bottom into header,
 * preset row, card row, three bands of section panels and footer. It stores those rectangles in
 * members and places every control inside its section. paint reads the same rectangles to draw the
 * background, logo, header texts, panels, titles and footer, so positions are only meaningful once
 * the constructor's setSize has run resized. The helpers place a label above a knob or a fader
 * within one column.
 */
#include "editor/SuperSawZQ7ProcessorEditor.h"

#include "editor/Palette.h"

namespace
{
// Every rotary knob is laid out at this size except GAIN, which gets 68 px.
constexpr int knobSize = 54;
constexpr int titleLabelHeight = 14;

// Title i belongs to sectionAreas[i]; MASTER (index 4) holds the VU meter.
const char* const sectionTitles[] = { "OSCILLATOR", "FILTER", "FILTER ENV", "AMP ENV", "MASTER", "CHARACTER",
    "TRANCE GATE", "CHORUS", "REVERB", "VOICES", "LFO", "MASTER OUT" };

// A title label over a 54 px knob centred in what the label leaves.
void placeKnobColumn (juce::Rectangle<int> column, juce::Component& knob, juce::Component& label)
{
    const int lh = juce::jmin (column.getHeight(), titleLabelHeight);
    label.setBounds (column.getX(), column.getY(), column.getWidth(), lh);
    // For a 100 by 80 column, the label is 14 high and the knob sits at x + 23 and y + 14 + 6 = y
    // + 20.
    knob.setBounds (column.getX() + (column.getWidth() - knobSize) / 2,
        column.getY() + lh + (column.getHeight() - lh - knobSize) / 2, knobSize, knobSize);
}

// A label over a fader inset by 4 on every side.
void placeFaderColumn (juce::Rectangle<int> column, juce::Component& fader, juce::Component& label)
{
    label.setBounds (column.removeFromTop (juce::jmin (column.getHeight(), titleLabelHeight)));
    // For a 40 by 80 column, the label takes 14 and the fader gets 32 by 58, starting 4 in from
    // each edge.
    fader.setBounds (column.getX() + 4, column.getY() + 4, juce::jmax (0, column.getWidth() - 8),
        juce::jmax (0, column.getHeight() - 8));
}

juce::Rectangle<int> narrowed (juce::Rectangle<int> r, int dx, int dy)
{
    // Insets by dx on the left and right and by dy on the top and bottom, clamping the size at 0;
    // for example, a width of 20 with dx 12 gives width 0.
    return { r.getX() + dx, r.getY() + dy, juce::jmax (0, r.getWidth() - 2 * dx),
        juce::jmax (0, r.getHeight() - 2 * dy) };
}
} // namespace

void SuperSawZQ7ProcessorEditor::paint (juce::Graphics& g)
{
    const auto W = static_cast<float> (getWidth());
    const auto H = static_cast<float> (getHeight());

    if (backgroundImage.isValid())
    {
        // The gradient base shows wherever the picture is transparent.
        g.setGradientFill (juce::ColourGradient (Palette::background, 0.0f, 0.0f, Palette::panel, 0.0f, H, false));
        g.fillRect (0.0f, 0.0f, W, H);

        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (backgroundImage, { 0.0f, 0.0f, W, H }, juce::RectanglePlacement::stretchToFit);

        // A radial vignette, clear at the centre and darkening outward. Its radius is the distance
        // from the centre to (W/2, -H/4), that is 3H/4, or 525 px at the fixed height of 700.
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, W / 2.0f, H / 2.0f,
            juce::Colours::black.withAlpha ((juce::uint8)0x8C), W / 2.0f, -H / 4.0f, true));
        g.fillRect (0.0f, 0.0f, W, H);

        g.setColour (Palette::textSoft.withAlpha ((juce::uint8)0x2E));
        g.drawRoundedRectangle (1.5f, 1.5f, juce::jmax (0.0f, W - 3.0f), juce::jmax (0.0f, H - 3.0f), 6.0f, 1.5f);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8)0xCC));
        g.drawRoundedRectangle (4.5f, 4.5f, juce::jmax (0.0f, W - 9.0f), juce::jmax (0.0f, H - 9.0f), 4.0f, 1.5f);
    }
    else
    {
        // Without a background picture there is no gradient, vignette or border, only black.
        g.fillAll (juce::Colours::black);
    }

    // Set again because the black branch never set it; the logo and footer pictures need it.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto hx = static_cast<float> (headerArea.getX());
    const auto hy = static_cast<float> (headerArea.getY());
    const auto hw = static_cast<float> (headerArea.getWidth());
    const auto hh = static_cast<float> (headerArea.getHeight());

    if (logoImage.isValid())
    {
        // The header is 72 high, so the logo gets 40 px of height and 40 × aspect of width. If
        // that exceeds 220, the width is capped and the height shrinks instead; an aspect of 8
        // gives 220 by 27.5.
        const int avail = juce::jmax (0, headerArea.getHeight() - 32);
        const float aspect = static_cast<float> (logoImage.getWidth()) / static_cast<float> (logoImage.getHeight());
        float lw = static_cast<float> (avail) * aspect;
        float lh = static_cast<float> (avail);
        if (lw > 220.0f)
        {
            lw = 220.0f;
            lh = 220.0f / aspect;
        }
        g.setOpacity (1.0f);
        g.drawImage (logoImage, { hx + 24.0f, hy + 14.0f + static_cast<float> (avail / 2) - lh / 2.0f, lw, lh },
            juce::RectanglePlacement::centred);
    }

    g.setColour (Palette::textSoft);
    g.setFont (makeFont (22.0f, juce::Font::bold, 0.3f));
    // Both texts are right-aligned to the bottom of boxes cut 22 and 8 px above the header's
    // bottom, so the subtitle sits under the title.
    g.drawText ("KELVO TRANCE SYNTH",
        juce::Rectangle<float> (hx, hy, juce::jmax (0.0f, hw - 24.0f), juce::jmax (0.0f, hh - 22.0f)),
        juce::Justification::bottomRight, true);

    g.setColour (Palette::accent);
    g.setFont (makeFont (10.0f, juce::Font::bold, 0.35f));
    g.drawText ("POLYPHONIC SUPER SAW / MULTI-MODEL ENGINE",
        juce::Rectangle<float> (hx, hy, juce::jmax (0.0f, hw - 24.0f), juce::jmax (0.0f, hh - 8.0f)),
        juce::Justification::bottomRight, true);

    // Drawn along the header's lower edge, y = 72.
    drawGlowLine (g, 24.0f, W - 24.0f, hy + hh);

    // Every panel before any title, so no panel covers a title.
    for (const auto& area : sectionAreas)
        drawPanelBox (g, area.toFloat(), 8.0f);
    for (size_t i = 0; i < sectionAreas.size(); ++i)
        drawSectionTitle (g, sectionAreas[i], sectionTitles[i]);

    const auto fx = static_cast<float> (footerArea.getX());
    const auto fy = static_cast<float> (footerArea.getY());
    const auto fw = static_cast<float> (footerArea.getWidth());
    const auto fh = static_cast<float> (footerArea.getHeight());

    g.setColour (Palette::textDim.withAlpha ((juce::uint8)0x99));
    g.setFont (makeFont (11.0f, juce::Font::bold, 0.2f));
    g.drawText ("ZUNO Q7  |  KELVO - TRANCE SYNTH  v1.11",
        juce::Rectangle<float> (fx + 28.0f, fy, juce::jmax (0.0f, fw - 28.0f), fh), juce::Justification::centredLeft,
        true);

    if (diagnosticText.isNotEmpty())
    {
        g.setColour (juce::Colours::orange);
        g.setFont (makeFont (11.0f, juce::Font::bold, 0.1f));
        // Starts 250 px in and stops 300 px before the right edge, clear of the footer picture; at
        // width 1140 it is 590 wide.
        g.drawText (diagnosticText,
            juce::Rectangle<float> (fx + 250.0f, fy, juce::jmax (0.0f, juce::jmax (0.0f, fw - 250.0f) - 300.0f), fh),
            juce::Justification::centred, true);
    }

    if (footerImage.isValid())
    {
        // Height is the footer height less 8 (28 px); the width follows the picture's aspect and
        // the right edge sits 24 px in.
        const float ph = juce::jmax (0.0f, fh - 8.0f);
        const float pw
            = static_cast<float> (footerImage.getWidth()) / static_cast<float> (footerImage.getHeight()) * ph;
        const float right = fx + juce::jmax (0.0f, fw - 24.0f);
        g.drawImage (footerImage, { right - pw, fy + 4.0f, pw, ph }, juce::RectanglePlacement::centred);
    }
}

void SuperSawZQ7ProcessorEditor::drawSectionTitle (
    juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title) const
{
    g.setFont (makeFont (12.0f, juce::Font::bold, 0.22f));
    g.setColour (Palette::accent.withAlpha ((juce::uint8)0xE6));
    // A 26 px band starting 6 px below the panel's top, which is why the section layouts skip 26
    // to 30 px at the top.
    g.drawText (title,
        juce::Rectangle<float> (static_cast<float> (area.getX()), static_cast<float> (area.getY() + 6),
            static_cast<float> (area.getWidth()), 26.0f),
        juce::Justification::centred, true);
}

void SuperSawZQ7ProcessorEditor::resized()
{
    const int W = getWidth();
    const int rowX = 24;
    // 1092 at the fixed width, spanning x 24 to 1116.
    const int rowW = juce::jmax (0, W - 48);

    auto area = getLocalBounds();
    // At height 700 the cuts give a header of 0 to 72, a footer of 664 to 700 and a preset strip
    // of 82 to 112. The card strip runs 120 to 172, the lower band 544 to 664, the upper band 414
    // to 534, and the top row 182 to 404 (222 high).
    headerArea = area.removeFromTop (72);
    footerArea = area.removeFromBottom (36);

    area.removeFromTop (10);
    const auto presetStrip = area.removeFromTop (30);
    presetRowArea = { rowX, presetStrip.getY(), rowW, presetStrip.getHeight() };

    area.removeFromTop (8);
    const auto cardStrip = area.removeFromTop (52);
    cardRowArea = { rowX, cardStrip.getY(), rowW, cardStrip.getHeight() };
    // Integer division; the few leftover pixels stay empty at the right end of the card row.
    const int cw = cardRowArea.getWidth() / static_cast<int> (typeCards.size());
    for (size_t i = 0; i < typeCards.size(); ++i)
        typeCards[i]->setBounds (
            cardRowArea.getX() + static_cast<int> (i) * cw, cardRowArea.getY(), cw, cardRowArea.getHeight());

    area.removeFromTop (10);
    const auto lowerBand = area.removeFromBottom (120);
    area.removeFromBottom (10);
    const auto upperBand = area.removeFromBottom (120);
    area.removeFromBottom (10);
    const auto topRow = area;

    // (1092 - 48) / 5 = 208, so columns start at 24, 244, 464, 684 and 904, with 12 px gaps
    // between them.
    const int colW = juce::jmax (0, (rowW - 48) / 5);
    const auto colX = [colW] (int column) { return 24 + column * (colW + 12); };
    const auto span = [] (juce::Rectangle<int> band, int left, int right)
    { return juce::Rectangle<int> (left, band.getY(), juce::jmax (0, right - left), band.getHeight()); };

    for (int i = 0; i < 4; ++i)
        sectionAreas[(size_t)i] = span (topRow, colX (i), colX (i) + colW);
    // The last column runs to the row's right edge (904 to 1116, 212 wide), taking the rounding
    // remainder.
    sectionAreas[4] = span (topRow, colX (4), rowX + rowW);

    sectionAreas[5] = span (upperBand, colX (0), colX (0) + colW);
    // Spans columns 1 and 2: x 244 to 672, 428 wide.
    sectionAreas[6] = span (upperBand, colX (1), colX (2) + colW);
    sectionAreas[7] = span (upperBand, colX (3), colX (3) + colW);
    // The same x and width as MASTER, moved into the upper band.
    sectionAreas[8] = sectionAreas[4].withY (upperBand.getY()).withHeight (upperBand.getHeight());

    sectionAreas[9] = span (lowerBand, colX (0), colX (0) + colW);
    // Computed before section 10, because section 10 ends 12 px short of it: 244 to 896.
    sectionAreas[11] = span (lowerBand, rowX + rowW - colW, rowX + rowW);
    sectionAreas[10] = span (lowerBand, colX (1), sectionAreas[11].getX() - 12);

    // Preset row: status and buttons from the right, then from the left; the preset box takes the rest.
    {
        auto row = presetRowArea;
        // At full width the status label takes the rightmost 200 px, less 6 on each side.
        const auto status = row.removeFromRight (juce::jmin (row.getWidth(), 200));
        presetStatusLabel.setBounds (
            status.getX() + 6, status.getY(), juce::jmax (0, status.getWidth() - 12), status.getHeight());
        row.removeFromRight (12);
        deletePresetButton.setBounds (row.removeFromRight (92));
        row.removeFromRight (6);
        savePresetButton.setBounds (row.removeFromRight (72));
        row.removeFromRight (12);
        nextPresetButton.setBounds (row.removeFromRight (34));
        row.removeFromRight (6);
        prevPresetButton.setBounds (row.removeFromLeft (34));
        row.removeFromLeft (6);
        categoryBox.setBounds (row.removeFromLeft (110));
        row.removeFromLeft (6);
        presetBox.setBounds (row);
        // Same bounds as the preset box, so the name editor covers it while it is shown.
        presetNameEditor.setBounds (presetBox.getBounds());
    }

    // Six controls each, so layoutSection makes three rows of two.
    layoutSection (sectionAreas[0],
        { &voiceCountSlider, &spreadSlider, &mixSlider, &widthSlider, &subLevelSlider, &noiseLevelSlider },
        { &voiceCountLabel, &spreadLabel, &mixLabel, &widthLabel, &subLevelLabel, &noiseLevelLabel });
    layoutSection (sectionAreas[1],
        { &cutoffSlider, &resonanceSlider, &driveSlider, &keytrackSlider, &envAmountSlider, &filterSlopeBox },
        { &cutoffLabel, &resonanceLabel, &driveLabel, &keytrackLabel, &envAmountLabel, &filterSlopeLabel });

    const auto layoutFaders = [] (juce::Rectangle<int> section, std::initializer_list<juce::Component*> faders,
                                  std::initializer_list<juce::Component*> labels)
    {
        auto inner = narrowed (section, 12, 10);
        inner.removeFromTop (30);
        // A section 208 wide leaves 184, giving columns of 46. The label list must be at least as
        // long as the fader list, since one label is taken per fader.
        const int fw = inner.getWidth() / 4;
        auto label = labels.begin();
        for (auto* fader : faders)
            placeFaderColumn (inner.removeFromLeft (fw), *fader, **label++);
    };
    layoutFaders (sectionAreas[2], { &fAttackSlider, &fDecaySlider, &fSustainSlider, &fReleaseSlider },
        { &fAttackLabel, &fDecayLabel, &fSustainLabel, &fReleaseLabel });
    layoutFaders (sectionAreas[3], { &attackSlider, &decaySlider, &sustainSlider, &releaseSlider },
        { &attackLabel, &decayLabel, &sustainLabel, &releaseLabel });

    {
        auto inner = narrowed (sectionAreas[4], 8, 10);
        inner.removeFromTop (30);
        // For MASTER the inner area is 196 by 172, so side = min(196, 152) = 152 and the meter is
        // 152 by 172, centred horizontally.
        const int side = juce::jmax (0, juce::jmin (inner.getWidth(), inner.getHeight() - 20));
        vuMeter.setBounds (inner.getX() + (inner.getWidth() - side) / 2,
            inner.getY() + (inner.getHeight() - side - 20) / 2, side, side + 20);
    }

    const auto layoutKnobRow
        = [] (juce::Rectangle<int> section, int columns, std::initializer_list<juce::Component*> knobs,
              std::initializer_list<juce::Component*> labels)
    {
        auto inner = narrowed (section, 8, 8);
        inner.removeFromTop (26);
        // Each label list must be at least as long as the knob list. In CHARACTER (208 wide) two
        // columns of 96 result, 78 high after the title band.
        const int width = inner.getWidth() / columns;
        auto label = labels.begin();
        for (auto* knob : knobs)
            placeKnobColumn (inner.removeFromLeft (width), *knob, **label++);
    };
    layoutKnobRow (sectionAreas[5], 2, { &tightSlider, &driftSlider }, { &tightLabel, &driftLabel });
    layoutKnobRow (sectionAreas[7], 3, { &chorusMixSlider, &chorusRateSlider, &chorusDepthSlider },
        { &chorusMixLabel, &chorusRateLabel, &chorusDepthLabel });
    layoutKnobRow (sectionAreas[8], 2, { &reverbMixSlider, &reverbSizeSlider }, { &reverbMixLabel, &reverbSizeLabel });

    {
        auto inner = narrowed (sectionAreas[6], 12, 8);
        inner.removeFromTop (26);
        // In the 428-wide gate section the inner area is 404 wide: 196 for the button and the two
        // boxes, 8 of gap, and 200 for the two knobs.
        auto left = inner.removeFromLeft (juce::jmin (inner.getWidth(), 196));
        inner.removeFromLeft (8);
        auto right = inner;

        gateButton.setBounds (left.removeFromTop (26));
        left.removeFromTop (6);
        // The two halves split what the gap leaves: (196 - 6) / 2 = 95 each.
        auto patternHalf = left.removeFromLeft ((left.getWidth() - 6) / 2);
        left.removeFromLeft (6);
        auto rateHalf = left;
        gatePatternLabel.setBounds (patternHalf.removeFromTop (14));
        gatePatternBox.setBounds (patternHalf.removeFromTop (24));
        gateRateLabel.setBounds (rateHalf.removeFromTop (14));
        gateRateBox.setBounds (rateHalf.removeFromTop (24));

        placeKnobColumn (right.removeFromLeft (right.getWidth() / 2), gateDepthSlider, gateDepthLabel);
        placeKnobColumn (right, gateSmoothSlider, gateSmoothLabel);
    }

    {
        auto inner = narrowed (sectionAreas[9], 12, 8);
        inner.removeFromTop (26);
        inner.removeFromTop (10);
        // In VOICES the inner height is 68 once the title and 10 more are removed, exactly 18 + 12
        // + 24 + 14 for the meter, the gap, the learn button and its status.
        auto part = inner.withTrimmedLeft (juce::jmin (inner.getWidth(), 50));
        voiceMeter.setBounds (part.removeFromTop (18));
        part.removeFromTop (12);
        midiLearnButton.setBounds (part.removeFromTop (24).withSizeKeepingCentre (90, 24));
        midiLearnStatusLabel.setBounds (part.removeFromTop (14));
    }

    {
        auto inner = narrowed (sectionAreas[10], 18, 6);
        inner.removeFromTop (26);
        auto left = inner.removeFromLeft (juce::jmin (inner.getWidth(), 96));
        lfoSyncButton.setBounds (left.removeFromTop (24));
        left.removeFromTop (4);
        lfoDivisionLabel.setBounds (left.removeFromTop (12));
        lfoDivisionBox.setBounds (left.removeFromTop (24));

        inner.removeFromLeft (12);
        // The LFO inner area is 616 wide; after the 96 px left column and a 12 px gap, 508 remain,
        // giving five columns of 101.
        const int width = inner.getWidth() / 5;
        placeKnobColumn (inner.removeFromLeft (width), lfoRateSlider, lfoRateLabel);

        auto shape = inner.removeFromLeft (width);
        lfoShapeLabel.setBounds (shape.removeFromTop (juce::jmin (shape.getHeight(), titleLabelHeight)));
        // The shape box is 28 high, centred in what its label leaves and inset 5 px on each side.
        lfoShapeBox.setBounds (
            shape.getX() + 5, shape.getY() + (shape.getHeight() - 28) / 2, juce::jmax (0, shape.getWidth() - 10), 28);

        placeKnobColumn (inner.removeFromLeft (width), lfoPitchSlider, lfoPitchLabel);
        placeKnobColumn (inner.removeFromLeft (width), lfoFilterSlider, lfoFilterLabel);
        placeKnobColumn (inner.removeFromLeft (width), lfoAmpSlider, lfoAmpLabel);
    }

    {
        auto inner = narrowed (sectionAreas[11], 12, 8);
        inner.removeFromTop (26);
        gainLabel.setBounds (inner.removeFromTop (14));
        // Removes half of the height that is left beyond 68 above the knob, centring the 68 by 68
        // GAIN knob in what the label leaves.
        inner.removeFromTop ((inner.getHeight() - 68) / 2);
        gainSlider.setBounds (inner.removeFromTop (68).withSizeKeepingCentre (68, 68));
    }
}

void SuperSawZQ7ProcessorEditor::layoutSection (
    juce::Rectangle<int> area, const std::vector<juce::Component*>& controls, const std::vector<juce::Label*>& labels)
{
    const int n = static_cast<int> (controls.size());
    if (n == 0)
        return;

    const int innerX = area.getX() + 10;
    const int innerTop = area.getY() + 6;
    const int iw = juce::jmax (0, area.getWidth() - 20);
    const int ih = juce::jmax (0, area.getHeight() - 12);
    // The title band is capped at the inner height, so a very short section gives its grid no
    // height.
    const int titleBand = juce::jmin (ih, 24);
    const int gridTop = innerTop + titleBand;
    const int gh = ih - titleBand;

    // Rows round up, so 6 controls give 3 rows and 5 give 3 as well. For section 0 (208 by 222),
    // rowH = 186 / 3 = 62 and colW2 = 188 / 2 = 94.
    const int rows = (n + 1) / 2;
    const int rowH = gh / rows;
    const int colW2 = iw / 2;

    for (int k = 0; k < n; ++k)
    {
        const int column = k % 2;
        const int cellLeft = innerX + column * colW2;
        const int cellTop = gridTop + (k / 2) * rowH;

        int lh = 0;
        // Missing labels are allowed: lh stays 0 and the control gets the whole row height.
        if (k < static_cast<int> (labels.size()))
        {
            lh = juce::jmin (rowH, titleLabelHeight);
            labels[(size_t)k]->setBounds (cellLeft, cellTop, colW2, lh);
        }

        const int rh = rowH - lh;
        auto* control = controls[(size_t)k];
        // A choice box fills its cell's width less 8, starting 14 in from the section's left edge,
        // and takes the full height under its label instead of a knob square.
        if (dynamic_cast<juce::ComboBox*> (control) != nullptr)
            control->setBounds (
                area.getX() + 14 + column * colW2, cellTop + lh, juce::jmax (0, colW2 - 8), juce::jmax (0, rh));
        else
            control->setBounds (
                cellLeft + (colW2 - knobSize) / 2, cellTop + lh + (rh - knobSize) / 2, knobSize, knobSize);
    }
}
