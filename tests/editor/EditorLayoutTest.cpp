// Where every child of the window sits at 1140 by 700, checked against the children the
// editor really has: each row names a child, and every child must have a row.

#include "tests/editor/EditorTestSupport.h"

#include <functional>
#include <set>

namespace
{
using namespace EditorWindowTesting;
using Editor = SuperSawZQ7ProcessorEditor;
using Rect = juce::Rectangle<int>;

// Pairs one editor child with the rectangle it must have at 1140 by 700, so the placement,
// duplicate and reverse-coverage checks can all walk the same table.
struct Placement
{
    const char* name;
    // A lookup rather than a stored pointer, because the children exist only once a test has
    // opened its editor; each test calls it on its own editor instance.
    std::function<juce::Component&(Editor&)> child;
    Rect bounds;
};

// Expands to two initializers, the stringized member name and a lambda calling the same-named
// Access accessor, so one macro fills both the name and child fields of a row.
#define CHILD(member)                                                                                                  \
#member, [](Editor & e) -> juce::Component& { return Access::member (e); }
// Same as CHILD, but dereferences element i of Access::typeCards, so typeCards must hold at least
// four entries for rows 0 to 3; the name comes out as "typeCards[2]" for CARD (2).
#define CARD(i)                                                                                                        \
    "typeCards[" #i "]", [] (Editor& e) -> juce::Component& { return *Access::typeCards (e)[i]; }

// Every rotary knob in the table is a 54 by 54 square at its top-left corner, e.g. knob (54, 223)
// is { 54, 223, 54, 54 }.
Rect knob (int x, int y)
{
    return { x, y, 54, 54 };
}

// Built once on first call as a function-local static and shared by every test that reads it.
// presetBox and presetNameEditor deliberately share { 180, 82, 502, 30 }; the duplicate check
// compares component pointers, not rectangles, so that passes.
const std::vector<Placement>& placements()
{
    static const std::vector<Placement> table = {
        // preset row
        { CHILD (prevPresetButton), { 24, 82, 34, 30 } },
        { CHILD (categoryBox), { 64, 82, 110, 30 } },
        { CHILD (presetBox), { 180, 82, 502, 30 } },
        { CHILD (presetNameEditor), { 180, 82, 502, 30 } },
        { CHILD (nextPresetButton), { 688, 82, 34, 30 } },
        { CHILD (savePresetButton), { 734, 82, 72, 30 } },
        { CHILD (deletePresetButton), { 812, 82, 92, 30 } },
        { CHILD (presetStatusLabel), { 922, 82, 188, 30 } },
        // cards
        { CARD (0), { 24, 120, 273, 52 } },
        { CARD (1), { 297, 120, 273, 52 } },
        { CARD (2), { 570, 120, 273, 52 } },
        { CARD (3), { 843, 120, 273, 52 } },
        // OSCILLATOR
        { CHILD (voiceCountLabel), { 34, 212, 94, 14 } },
        { CHILD (spreadLabel), { 128, 212, 94, 14 } },
        { CHILD (mixLabel), { 34, 274, 94, 14 } },
        { CHILD (widthLabel), { 128, 274, 94, 14 } },
        { CHILD (subLevelLabel), { 34, 336, 94, 14 } },
        { CHILD (noiseLevelLabel), { 128, 336, 94, 14 } },
        { CHILD (voiceCountSlider), knob (54, 223) },
        { CHILD (spreadSlider), knob (148, 223) },
        { CHILD (mixSlider), knob (54, 285) },
        { CHILD (widthSlider), knob (148, 285) },
        { CHILD (subLevelSlider), knob (54, 347) },
        { CHILD (noiseLevelSlider), knob (148, 347) },
        // FILTER
        { CHILD (cutoffLabel), { 254, 212, 94, 14 } },
        { CHILD (resonanceLabel), { 348, 212, 94, 14 } },
        { CHILD (driveLabel), { 254, 274, 94, 14 } },
        { CHILD (keytrackLabel), { 348, 274, 94, 14 } },
        { CHILD (envAmountLabel), { 254, 336, 94, 14 } },
        { CHILD (filterSlopeLabel), { 348, 336, 94, 14 } },
        { CHILD (cutoffSlider), knob (274, 223) },
        { CHILD (resonanceSlider), knob (368, 223) },
        { CHILD (driveSlider), knob (274, 285) },
        { CHILD (keytrackSlider), knob (368, 285) },
        { CHILD (envAmountSlider), knob (274, 347) },
        { CHILD (filterSlopeBox), { 352, 350, 86, 48 } },
        // FILTER ENV
        { CHILD (fAttackLabel), { 476, 222, 46, 14 } },
        { CHILD (fDecayLabel), { 522, 222, 46, 14 } },
        { CHILD (fSustainLabel), { 568, 222, 46, 14 } },
        { CHILD (fReleaseLabel), { 614, 222, 46, 14 } },
        { CHILD (fAttackSlider), { 480, 240, 38, 150 } },
        { CHILD (fDecaySlider), { 526, 240, 38, 150 } },
        { CHILD (fSustainSlider), { 572, 240, 38, 150 } },
        { CHILD (fReleaseSlider), { 618, 240, 38, 150 } },
        // AMP ENV
        { CHILD (attackLabel), { 696, 222, 46, 14 } },
        { CHILD (decayLabel), { 742, 222, 46, 14 } },
        { CHILD (sustainLabel), { 788, 222, 46, 14 } },
        { CHILD (releaseLabel), { 834, 222, 46, 14 } },
        { CHILD (attackSlider), { 700, 240, 38, 150 } },
        { CHILD (decaySlider), { 746, 240, 38, 150 } },
        { CHILD (sustainSlider), { 792, 240, 38, 150 } },
        { CHILD (releaseSlider), { 838, 240, 38, 150 } },
        // MASTER
        { CHILD (vuMeter), { 934, 222, 152, 172 } },
        // CHARACTER
        { CHILD (tightLabel), { 32, 448, 96, 14 } },
        { CHILD (driftLabel), { 128, 448, 96, 14 } },
        { CHILD (tightSlider), knob (53, 467) },
        { CHILD (driftSlider), knob (149, 467) },
        // TRANCE GATE
        { CHILD (gateButton), { 256, 448, 196, 26 } },
        { CHILD (gatePatternLabel), { 256, 480, 95, 14 } },
        { CHILD (gatePatternBox), { 256, 494, 95, 24 } },
        { CHILD (gateRateLabel), { 357, 480, 95, 14 } },
        { CHILD (gateRateBox), { 357, 494, 95, 24 } },
        { CHILD (gateDepthLabel), { 460, 448, 100, 14 } },
        { CHILD (gateSmoothLabel), { 560, 448, 100, 14 } },
        { CHILD (gateDepthSlider), knob (483, 467) },
        { CHILD (gateSmoothSlider), knob (583, 467) },
        // CHORUS
        { CHILD (chorusMixLabel), { 692, 448, 64, 14 } },
        { CHILD (chorusRateLabel), { 756, 448, 64, 14 } },
        { CHILD (chorusDepthLabel), { 820, 448, 64, 14 } },
        { CHILD (chorusMixSlider), knob (697, 467) },
        { CHILD (chorusRateSlider), knob (761, 467) },
        { CHILD (chorusDepthSlider), knob (825, 467) },
        // REVERB
        { CHILD (reverbMixLabel), { 912, 448, 98, 14 } },
        { CHILD (reverbSizeLabel), { 1010, 448, 98, 14 } },
        { CHILD (reverbMixSlider), knob (934, 467) },
        { CHILD (reverbSizeSlider), knob (1032, 467) },
        // VOICES
        { CHILD (voiceMeter), { 86, 588, 134, 18 } },
        { CHILD (midiLearnButton), { 108, 618, 90, 24 } },
        { CHILD (midiLearnStatusLabel), { 86, 642, 134, 14 } },
        // LFO
        { CHILD (lfoSyncButton), { 262, 576, 96, 24 } },
        { CHILD (lfoDivisionLabel), { 262, 604, 96, 12 } },
        { CHILD (lfoDivisionBox), { 262, 616, 96, 24 } },
        { CHILD (lfoRateLabel), { 370, 576, 101, 14 } },
        { CHILD (lfoShapeLabel), { 471, 576, 101, 14 } },
        { CHILD (lfoPitchLabel), { 572, 576, 101, 14 } },
        { CHILD (lfoFilterLabel), { 673, 576, 101, 14 } },
        { CHILD (lfoAmpLabel), { 774, 576, 101, 14 } },
        { CHILD (lfoRateSlider), knob (393, 597) },
        { CHILD (lfoShapeBox), { 476, 610, 91, 28 } },
        { CHILD (lfoPitchSlider), knob (595, 597) },
        { CHILD (lfoFilterSlider), knob (696, 597) },
        { CHILD (lfoAmpSlider), knob (797, 597) },
        // MASTER OUT
        { CHILD (gainLabel), { 920, 578, 184, 14 } },
        { CHILD (gainSlider), { 978, 589, 68, 68 } },
    };
    // The rows are only reached through this reference, so their order matters only for which
    // failure is reported first.
    return table;
}

#undef CHILD
#undef CARD

class EditorLayoutTest : public EditorWindowFixture
{
};

TEST_F (EditorLayoutTest, EveryChildSitsWhereTheLayoutPutsIt)
{
    // Each row's lambda is called on this editor, so the bounds checked are the ones left by its
    // layout at the default window size.
    auto& e = openEditor();
    std::set<juce::Component*> placed;

    for (const auto& row : placements())
    {
        auto& child = row.child (e);
        // Bounds are relative to the parent, so a child placed inside another component could
        // match its numbers and still be in the wrong place on screen; this line rules that out.
        EXPECT_EQ (child.getParentComponent(), &e) << row.name << " is not a child of the window";
        EXPECT_EQ (child.getBounds(), row.bounds) << row.name;
        // insert returns false for a component already seen, which catches two rows whose lambdas
        // reach the same child.
        EXPECT_TRUE (placed.insert (&child).second) << row.name << " is listed twice";
    }

    // The tooltip window sets its own bounds when it shows a tip.
    for (auto* child : e.getChildren())
    {
        // Skipped because its bounds follow the tip being shown, not the layout; every other child
        // must have been placed by a row above, exactly once.
        if (child == &Access::tooltipWindow (e))
            continue;
        EXPECT_EQ (placed.count (child), 1u)
            << "a child at " << child->getBounds().toString() << " has no place in the layout table";
    }
}

TEST_F (EditorLayoutTest, BandsAndSectionsCoverTheWindowAsDrawn)
{
    auto& e = openEditor();

    // The preset row is inset 24 on each side, 1140 - 48 = 1092 wide; the footer starts at 700 -
    // 36 = 664.
    EXPECT_EQ (Access::headerArea (e), Rect (0, 0, 1140, 72));
    EXPECT_EQ (Access::presetRowArea (e), Rect (24, 82, 1092, 30));
    EXPECT_EQ (Access::cardRowArea (e), Rect (24, 120, 1092, 52));
    EXPECT_EQ (Access::footerArea (e), Rect (0, 664, 1140, 36));

    // Columns step by 220, a 208 width plus a 12 gap: 24, 244, 464, 684, 904, with the last 212
    // wide so it ends at 1116, 24 short of the edge. Rows run 182 + 222 = 404, a 10 gap to 414,
    // 414 + 120 = 534, a gap to 544, and 544 + 120 = 664, where the footer begins. The 428-wide
    // section spans two columns (2 × 208 + 12).
    const Rect sections[] = {
        { 24, 182, 208, 222 },
        { 244, 182, 208, 222 },
        { 464, 182, 208, 222 },
        { 684, 182, 208, 222 },
        { 904, 182, 212, 222 },
        { 24, 414, 208, 120 },
        { 244, 414, 428, 120 },
        { 684, 414, 208, 120 },
        { 904, 414, 212, 120 },
        { 24, 544, 208, 120 },
        { 244, 544, 652, 120 },
        { 908, 544, 208, 120 },
    };
    // The count is fixed at 12, so sectionAreas must hold at least that many rectangles.
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ (Access::sectionAreas (e)[i], sections[i]) << "section " << i;
}

// A later layout pass (the framework may call resized again) puts everything back in place.
TEST_F (EditorLayoutTest, LayingOutAgainAfterAnotherSizeRestoresEveryRectangle)
{
    auto& e = openEditor();
    // The footer tracks the bottom edge at any size: 400 - 36 = 364 and the full 600 width.
    e.setSize (600, 400);
    EXPECT_EQ (Access::footerArea (e), Rect (0, 364, 600, 36));
    // Returning to the default size must reproduce every table rectangle, which fails if layout
    // keeps state from the smaller pass instead of recomputing from the current size.
    e.setSize (1140, 700);

    for (const auto& row : placements())
        EXPECT_EQ (row.child (e).getBounds(), row.bounds) << row.name;
    // Section 10 is the 652-wide one on the bottom row, rechecked as one sample of the section
    // areas after the round trip.
    EXPECT_EQ (Access::sectionAreas (e)[10], Rect (244, 544, 652, 120));
}

// Small sizes clamp every strip at 0 instead of producing negative sizes.
TEST_F (EditorLayoutTest, ATinyWindowGivesNoNegativeSizes)
{
    auto& e = openEditor();
    // At 40 by 30 the margins, header and footer alone exceed the window, so any strip computed by
    // subtraction would go negative without clamping.
    e.setSize (40, 30);
    for (auto* child : e.getChildren())
    {
        EXPECT_GE (child->getWidth(), 0);
        EXPECT_GE (child->getHeight(), 0);
    }
    // Every section area is checked here, not only the twelve tested at the default size.
    for (const auto& area : Access::sectionAreas (e))
    {
        EXPECT_GE (area.getWidth(), 0);
        EXPECT_GE (area.getHeight(), 0);
    }
}
} // namespace
