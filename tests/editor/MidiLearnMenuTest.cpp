/*
 * Drives the editor's MIDI-learn context menu end to end through EditorFixture. A test
 * right-clicks a knob or model card, or feeds a menu result through Access::menuResult. It then
 * pushes a controller message through processBlock and calls tick() so the editor refreshes. The
 * processor's midiLearnManager holds the learn target and the mapping table, and the editor shows
 * them as slider outline halos, the learn button's text and toggle, and the MIDI status label.
 * moveController follows processBlock with the manager's timerCallback, and checks on the editor
 * come only after a tick.
 */
#include "tests/editor/EditorBehaviourFixture.h"

namespace
{
using namespace EditorTesting;

// Outline colour a slider carries while it is the learn target; halos are compared with EXPECT_EQ,
// so this must match the editor's value exactly.
const juce::Colour learnHalo { 0xFFFFE600 };
// Colour every slider that is not the learn target must carry.
const juce::Colour transparentHalo { 0x00000000 };

class MidiLearnMenuTest : public EditorFixture
{
protected:
    // Prepares at 48 kHz with 256-sample blocks, matching the 256-sample buffer moveController
    // hands to processBlock.
    MidiLearnMenuTest() { processor.prepareToPlay (48000.0, 256); }

    // A controller message on the audio path, then the manager's next tick.
    void moveController (int channel, int controller, int value)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        // The event sits at sample 10 inside the block; controllerEvent takes a 1-based channel.
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, controller, value), 10);
        processor.processBlock (buffer, midi);
        // Calling the timer directly makes the manager act on what the audio path saw without
        // waiting for a real timer; the editor still needs its own tick() afterwards.
        processor.midiLearnManager.timerCallback();
    }

    juce::Colour haloOf (const juce::String& id)
    {
        // The rotary outline colour is where the editor paints the learn halo.
        return Access::sliders (*editor).at (id)->findColour (juce::Slider::rotarySliderOutlineColourId);
    }

    // Every slider but the named one (none when empty) carries the transparent halo.
    void expectHaloOnlyOn (const juce::String& litId)
    {
        // Checks every slider by id, so with an empty litId no id matches and all must be
        // transparent; the streamed id names the failing slider.
        for (const auto& [id, slider] : Access::sliders (*editor))
            EXPECT_EQ (haloOf (id), id == litId ? learnHalo : transparentHalo) << id;
    }

    juce::String midiStatus() { return Access::midiStatus (*editor).getText(); }
    juce::TextButton& learnButton() { return Access::midiLearnButton (*editor); }

    // Mapping and learn calls on the manager take this index rather than the id.
    int indexOf (const juce::String& id) { return processor.midiLearnManager.getParameterIndex (id); }
};

TEST_F (MidiLearnMenuTest, RightClickLearnThenControllerGivesMappedKnobAndCount)
{
    auto& cutoff = *Access::sliders (*editor).at ("cutoff");
    const auto before = cutoff.getValue();

    // A right-button press goes to the slider's mouseDown; it must open the menu rather than move
    // the knob.
    cutoff.mouseDown (mouseEvent (cutoff, { 20.0f, 20.0f }, juce::ModifierKeys::rightButtonModifier));

    // The press opened the menu and did not move the knob.
    EXPECT_EQ (cutoff.getValue(), before);
    // A popup exists only with a display, so only there must dismissal report that a menu was
    // open.
    if (hasDisplay())
    {
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    }

    // Item 3 is "Learn MIDI CC...", as the listings below show; the result is fed in directly
    // rather than through the popup.
    Access::menuResult (editor.get(), 3, "cutoff");

    EXPECT_EQ (processor.midiLearnManager.getLearnTargetId(), "cutoff");
    EXPECT_EQ (midiStatus(), "Move a MIDI CC...");
    expectHaloOnlyOn ("cutoff");
    EXPECT_EQ (learnButton().getButtonText(), "CANCEL LEARN");
    EXPECT_TRUE (learnButton().getToggleState());

    // CC 74 at value 127 on channel 5 both completes the learn and moves cutoff, landing at
    // normalised 1.0.
    moveController (5, 74, 127);
    tick();

    EXPECT_EQ (processor.midiLearnManager.getMappedController (indexOf ("cutoff")), 74);
    EXPECT_FLOAT_EQ (parameter ("cutoff").getValue(), 1.0f);
    expectHaloOnlyOn ({});
    EXPECT_EQ (learnButton().getButtonText(), "MIDI LEARN");
    EXPECT_FALSE (learnButton().getToggleState());
    EXPECT_EQ (midiStatus(), "1 mapped");

    // Once mapped, the menu swaps Learn (3) for Clear mapping (1), naming the CC, plus Re-learn
    // (2); item ids stay fixed whichever entries show.
    EXPECT_EQ (linesOf (Access::menuFor (*editor, "cutoff")),
        (std::vector<std::string> {
            "# Cutoff", "1 Clear mapping (CC 74)", "2 Re-learn", "---", "4 Clear ALL mappings" }));
}

TEST_F (MidiLearnMenuTest, MenuOffersLearnForUnmappedAndUnknownIds)
{
    const std::vector<std::string> learnMenu { "# Cutoff", "3 Learn MIDI CC...", "---", "4 Clear ALL mappings" };
    EXPECT_EQ (linesOf (Access::menuFor (*editor, "cutoff")), learnMenu);

    // An id with no parameter still gets a menu, headed by the raw id.
    EXPECT_EQ (linesOf (Access::menuFor (*editor, "noSuchParameter")),
        (std::vector<std::string> { "# noSuchParameter", "3 Learn MIDI CC...", "---", "4 Clear ALL mappings" }));

    // Learning an id that names no parameter arms nothing and leaves the status alone.
    Access::menuResult (editor.get(), 3, "noSuchParameter");
    // -1 is the manager's value for no armed target.
    EXPECT_EQ (processor.midiLearnManager.getLearnTarget(), -1);
    EXPECT_EQ (midiStatus(), "");
}

TEST_F (MidiLearnMenuTest, ReLearnReplacesTheController)
{
    processor.midiLearnManager.assignMapping (74, indexOf ("cutoff"));

    // Item 2, Re-learn, arms cutoff again while its CC 74 mapping is still in place.
    Access::menuResult (editor.get(), 2, "cutoff");
    expectHaloOnlyOn ("cutoff");
    moveController (1, 20, 64);
    tick();

    // The new controller replaces CC 74 rather than adding a second mapping, so the count stays at
    // 1.
    EXPECT_EQ (processor.midiLearnManager.getMappedController (indexOf ("cutoff")), 20);
    EXPECT_EQ (midiStatus(), "1 mapped");
}

TEST_F (MidiLearnMenuTest, ClearMappingShowsItsTextForSixtyTicks)
{
    processor.midiLearnManager.assignMapping (74, indexOf ("cutoff"));
    processor.midiLearnManager.assignMapping (7, indexOf ("resonance"));

    // Item 1 clears only cutoff's mapping; resonance keeps CC 7.
    Access::menuResult (editor.get(), 1, "cutoff");

    EXPECT_EQ (processor.midiLearnManager.getMappedController (indexOf ("cutoff")), -1);
    EXPECT_EQ (processor.midiLearnManager.getMappedController (indexOf ("resonance")), 7);
    // "Mapping cleared" survives 59 ticks and goes on the 60th, leaving the status blank rather
    // than restoring the count.
    tick (59);
    EXPECT_EQ (midiStatus(), "Mapping cleared");
    tick();
    EXPECT_EQ (midiStatus(), "");

    // The count comes back only with the next refresh that finds no countdown.
    tick (5);
    EXPECT_EQ (midiStatus(), "");
    // Result 0 matches no item, yet handling it refreshes the status, and with no countdown
    // running the one remaining mapping is counted.
    Access::menuResult (editor.get(), 0, "cutoff");
    EXPECT_EQ (midiStatus(), "1 mapped");
}

TEST_F (MidiLearnMenuTest, ClearAllKeepsAnArmedLearn)
{
    processor.midiLearnManager.assignMapping (74, indexOf ("cutoff"));
    processor.midiLearnManager.assignMapping (7, indexOf ("gain"));
    // Arming resonance first makes the clear-all below run while a learn is pending.
    Access::menuResult (editor.get(), 3, "resonance");

    // Item 4 clears every mapping, whichever parameter's menu it came from.
    Access::menuResult (editor.get(), 4, "cutoff");

    EXPECT_EQ (processor.midiLearnManager.getMappedController (indexOf ("cutoff")), -1);
    EXPECT_EQ (processor.midiLearnManager.getMappedController (indexOf ("gain")), -1);
    EXPECT_EQ (processor.midiLearnManager.getLearnTargetId(), "resonance");
    expectHaloOnlyOn ("resonance");
    EXPECT_EQ (learnButton().getButtonText(), "CANCEL LEARN");
    EXPECT_EQ (midiStatus(), "All mappings cleared");
    // The clear-all message lasts 60 ticks, like "Mapping cleared".
    tick (60);
    EXPECT_EQ (midiStatus(), "");
}

TEST_F (MidiLearnMenuTest, ModelCardLearnShowsNoHaloAndIsNotCounted)
{
    processor.midiLearnManager.assignMapping (1, indexOf ("drive"));
    auto& card = Access::card (*editor, 2);
    // The card's own right-click menu is opened and dismissed, then the learn result is fed in for
    // oscModel.
    card.mouseDown (mouseEvent (card, { 10.0f, 10.0f }, juce::ModifierKeys::rightButtonModifier));
    juce::PopupMenu::dismissAllActiveMenus();

    Access::menuResult (editor.get(), 3, "oscModel");
    EXPECT_EQ (processor.midiLearnManager.getLearnTargetId(), "oscModel");
    // Even armed, no slider shows the halo for the card's parameter.
    expectHaloOnlyOn ({});
    EXPECT_EQ (learnButton().getButtonText(), "CANCEL LEARN");

    moveController (1, 30, 127);
    tick();

    EXPECT_EQ (processor.midiLearnManager.getMappedController (indexOf ("oscModel")), 30);
    EXPECT_EQ (learnButton().getButtonText(), "MIDI LEARN");
    // Both drive and oscModel are now mapped, yet the status reads 1: only slider mappings are
    // counted.
    EXPECT_EQ (midiStatus(), "1 mapped");
}

TEST_F (MidiLearnMenuTest, ButtonCancelsALearnOrShowsTheHint)
{
    // With nothing armed, a click shows the hint for 90 ticks and leaves the button untoggled.
    learnButton().triggerClick();
    // triggerClick posts the click as a message, so it must be dispatched before checking.
    dispatchPendingMessages();
    EXPECT_EQ (midiStatus(), "Right-click a knob to learn");
    EXPECT_FALSE (learnButton().getToggleState());
    tick (89);
    EXPECT_EQ (midiStatus(), "Right-click a knob to learn");
    tick();
    EXPECT_EQ (midiStatus(), "");

    // With no slider mapped the cancel takes the prompt away and shows no count.
    Access::menuResult (editor.get(), 3, "cutoff");
    learnButton().triggerClick();
    dispatchPendingMessages();
    EXPECT_EQ (processor.midiLearnManager.getLearnTarget(), -1);
    expectHaloOnlyOn ({});
    EXPECT_EQ (learnButton().getButtonText(), "MIDI LEARN");
    EXPECT_FALSE (learnButton().getToggleState());
    EXPECT_EQ (midiStatus(), "");

    // With two sliders mapped, cancelling the learn shows the count instead of a blank.
    processor.midiLearnManager.assignMapping (1, indexOf ("drive"));
    processor.midiLearnManager.assignMapping (2, indexOf ("attack"));
    Access::menuResult (editor.get(), 3, "cutoff");
    learnButton().triggerClick();
    dispatchPendingMessages();
    EXPECT_EQ (midiStatus(), "2 mapped");
}

// However a learn ends, its prompt goes with it; the count follows only when a slider is mapped.
TEST_F (MidiLearnMenuTest, LearnPromptEndsWhenTheLearnEnds)
{
    // Each case pairs a parameter kind, card or knob, with how the learn ends; statusAfter is what
    // the status must show right after the learn ends and still 100 ticks later.
    const struct
    {
        const char* name;
        const char* paramId;
        bool byController;
        const char* statusAfter;
    } cases[] = {
        { "model card learn finished by a controller", "oscModel", true, "" },
        { "model card learn cancelled by the button", "oscModel", false, "" },
        { "knob learn cancelled by the button", "cutoff", false, "" },
        { "knob learn finished by a controller", "cutoff", true, "1 mapped" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts with no mappings and waits out the 60-tick clear-all message, so the
        // status is blank before arming.
        processor.midiLearnManager.clearAllMappings();
        tick (60);

        Access::menuResult (editor.get(), 3, c.paramId);
        // One tick lets the editor show the prompt for the freshly armed learn.
        tick();
        EXPECT_EQ (midiStatus(), "Move a MIDI CC...");

        if (c.byController)
        {
            moveController (1, 30, 127);
            EXPECT_EQ (processor.midiLearnManager.getMappedController (indexOf (c.paramId)), 30);
        }
        else
        {
            learnButton().triggerClick();
            dispatchPendingMessages();
        }

        // The tick after the learn ends must drop the prompt; only the knob learn ended by a
        // controller leaves a counted mapping.
        tick();
        EXPECT_EQ (processor.midiLearnManager.getLearnTarget(), -1);
        EXPECT_EQ (midiStatus(), c.statusAfter);
        // A hundred more ticks show that no countdown brings other text back.
        tick (100);
        EXPECT_EQ (midiStatus(), c.statusAfter);
    }
}

// The menu is a desktop window of its own, so it shows the editor's palette only when it is
// given the editor's look. A right-click on a card leaves the model as it was.
TEST_F (MidiLearnMenuTest, RightClickOpensTheMenuInTheEditorsLookAndChangesNothingElse)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs a display";

    // With oscModel at 0 card 0 is selected, so the checks below can see that a right-click on
    // card 2 selects nothing.
    parameter ("oscModel").setValueNotifyingHost (0.0f);
    dispatchPendingMessages();
    auto& cutoff = *Access::sliders (*editor).at ("cutoff");
    const auto cutoffBefore = cutoff.getValue();

    // The popup is found as a top-level desktop component named "menu".
    const auto menuWindows = []
    {
        std::vector<juce::Component*> menus;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (desktop.getComponent (i)->getName() == "menu")
                menus.push_back (desktop.getComponent (i));
        return menus;
    };

    for (auto* target : std::initializer_list<juce::Component*> { &cutoff, &Access::card (*editor, 2) })
    {
        SCOPED_TRACE (target == &cutoff ? "CUTOFF knob" : "VELVET card");
        // Both press and release are sent, so neither half of the click may change the value, the
        // selection or the learn state.
        target->mouseDown (mouseEvent (*target, { 10.0f, 10.0f }, juce::ModifierKeys::rightButtonModifier));
        target->mouseUp (mouseEvent (*target, { 10.0f, 10.0f }, juce::ModifierKeys::rightButtonModifier));

        const auto menus = menuWindows();
        ASSERT_EQ (menus.size(), 1u) << "one menu opened";
        EXPECT_EQ (&menus[0]->getLookAndFeel(), &editor->getLookAndFeel());
        // Checking the colour as well as the look pointer shows the palette actually reaches the
        // menu.
        EXPECT_EQ (menus[0]->findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xFF111111));

        // The menu is closed without a choice, so nothing may be armed afterwards.
        juce::PopupMenu::dismissAllActiveMenus();
        dispatchPendingMessages();

        EXPECT_EQ (plain ("oscModel"), 0.0f);
        EXPECT_TRUE (Access::card (*editor, 0).isSelected());
        EXPECT_FALSE (Access::card (*editor, 2).isSelected());
        EXPECT_EQ (cutoff.getValue(), cutoffBefore);
        EXPECT_EQ (processor.midiLearnManager.getLearnTarget(), -1);
    }
}

TEST_F (MidiLearnMenuTest, LearnArmedBeforeTheEditorOpenedShowsOnItsFirstTick)
{
    // The editor is closed, drive is armed in the manager alone, then a new editor opens and must
    // pick the learn up from the manager.
    editor.reset();
    processor.midiLearnManager.startLearning (indexOf ("drive"));
    openEditor();

    // Right after opening nothing is lit; the halo appears with the first tick.
    expectHaloOnlyOn ({});
    tick();
    expectHaloOnlyOn ("drive");
    EXPECT_EQ (learnButton().getButtonText(), "CANCEL LEARN");
}

TEST_F (MidiLearnMenuTest, ResultAfterTheEditorClosedIsIgnored)
{
    processor.midiLearnManager.assignMapping (74, indexOf ("cutoff"));
    auto& cutoff = *Access::sliders (*editor).at ("cutoff");
    // The menu opens for this editor, which is then destroyed before any result arrives.
    cutoff.mouseDown (mouseEvent (cutoff, { 20.0f, 20.0f }, juce::ModifierKeys::rightButtonModifier));

    editor.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    dispatchPendingMessages();

    // A null editor stands for a result arriving after the editor closed; neither the learn item
    // nor clear-all may touch the manager.
    Access::menuResult (nullptr, 3, "cutoff");
    Access::menuResult (nullptr, 4, "cutoff");
    EXPECT_EQ (processor.midiLearnManager.getLearnTarget(), -1);
    EXPECT_EQ (processor.midiLearnManager.getMappedController (indexOf ("cutoff")), 74);
}
} // namespace
