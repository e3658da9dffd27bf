/*
 * Exercises the editor's preset browser: the preset box with its factory and user sections, the
 * category filter, previous and next stepping, SAVE with its inline name field, and DELETE with
 * its two-press confirmation. The fixture registers a processor listener that counts
 * program-change notices, so tests check that loads, saves and deletes tell the host once and
 * failed saves not at all. processor.presetStore owns the files and the current preset name; the
 * editor reflects them in the box, button texts and status label. tick() advances the editor's
 * countdowns, which several tests count to the exact tick.
 */
#include "tests/editor/EditorBehaviourFixture.h"
#include "tests/editor/RealWindowFixture.h"
#include "tests/editor/SuperSawZQ7ProcessorEditorTestAccess.h"
#include "tests/support/FileSizeLimit.h"

#include <vector>

namespace
{
using namespace EditorTesting;

// The full factory list as linesOf renders the box: a "# FACTORY" heading, then item id and name;
// factory index n has id n + 1.
const std::vector<std::string> factoryLines {
    "# FACTORY",
    "1 Q7 Init",
    "2 Q7 Uplifting Lead",
    "3 Q7 Psy Lead",
    "4 Q7 Hyper Saw",
    "5 Q7 Full-On Psy Lead",
    "6 Q7 Analog Lead",
    "7 Q7 Creamy Lead",
    "8 Q7 Vibrato Lead",
    "9 Q7 Trance Pluck",
    "10 Q7 Classic Pluck",
    "11 Q7 Hard Trance Stab",
    "12 Q7 Gated Trance Chords",
    "13 Q7 Warm Pad",
    "14 Q7 Ethereal Pad",
    "15 Q7 Vintage Strings",
    "16 Q7 Warm Chords",
    "17 Q7 Offbeat Pump Pad",
    "18 Q7 Wobble Pad",
    "19 Q7 Tremolo Pad",
    "20 Q7 Bass",
    "21 Q7 Canonic Bass",
    "22 Q7 Riser FX",
    "23 Q7 Noise Sweep",
};

// a is taken by value, so the factory list passed in is left untouched.
std::vector<std::string> concat (std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// Counts the program-change notices the host would get.
struct HostDisplayCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { }
    // Only notices flagged programChanged are counted; other change notices add nothing.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        programChanges += details.programChanged ? 1 : 0;
    }

    int programChanges = 0;
};

class PresetBrowserTest : public EditorFixture
{
protected:
    // hostDisplay is destroyed before the base fixture's processor, so the destructor must
    // unregister it first.
    PresetBrowserTest() { processor.addListener (&hostDisplay); }
    ~PresetBrowserTest() override { processor.removeListener (&hostDisplay); }

    juce::ComboBox& box() { return Access::presetBox (*editor); }
    juce::TextButton& saveButton() { return Access::saveButton (*editor); }
    juce::TextButton& deleteButton() { return Access::deleteButton (*editor); }
    juce::TextEditor& nameField() { return Access::nameEditor (*editor); }
    std::vector<std::string> boxLines() { return linesOf (*box().getRootMenu()); }
    juce::String currentName() { return processor.presetStore.getCurrentPresetName(); }

    // A user preset file saved by the store, the current preset put back to "Q7 Init" afterwards.
    void addUserPreset (const juce::String& name, float cutoffHz)
    {
        // Cutoff is set in Hz through the parameter's range, so each saved file carries a cutoff a
        // test can check after loading it.
        parameter ("cutoff").setValueNotifyingHost (parameter ("cutoff").convertTo0to1 (cutoffHz));
        ASSERT_TRUE (processor.presetStore.saveUserPresetFile (name));
        // Loading factory 0 makes Q7 Init current again, so the user file exists without being the
        // current preset.
        processor.presetStore.loadFactoryPreset (0);
    }

    void reopenEditor()
    {
        // Rebuilding the editor makes it list presets added through the store.
        editor.reset();
        openEditor();
    }

    void saveWithName (const juce::String& text)
    {
        // The first press opens the field; once it is open, the second press below saves what was
        // typed.
        if (!nameField().isVisible())
            saveButton().onClick();

        // A failing ASSERT here returns only from this helper; the calling test goes on.
        ASSERT_TRUE (nameField().isVisible());
        nameField().setText (text, false);
        saveButton().onClick();
    }

    HostDisplayCounter hostDisplay;
};

TEST_F (PresetBrowserTest, ListsTheFactoryPresetsAndSelectsTheCurrentOne)
{
    EXPECT_EQ (boxLines(), factoryLines);
    // Factory 0 is current at start, so id 1 is selected.
    EXPECT_EQ (box().getSelectedId(), 1);
    EXPECT_EQ (box().getText(), "Q7 Init");
}

TEST_F (PresetBrowserTest, CategoryFilterKeepsFactoryIdsAndTheUserSection)
{
    addUserPreset ("Bass Line", 500.0f);
    addUserPreset ("air", 900.0f);
    reopenEditor();

    auto& category = Access::categoryBox (*editor);
    ASSERT_EQ (category.getItemText (5), "Pad");
    // Index 5 is Pad; the synchronous notification refilters the box before the next line.
    category.setSelectedItemIndex (5, juce::sendNotificationSync);

    // Pads keep their factory ids 13 to 19, and the user section stays, ordered without regard to
    // case ("air" before "Bass Line"), with ids from 1001.
    EXPECT_EQ (boxLines(),
        (std::vector<std::string> { "# FACTORY", "13 Q7 Warm Pad", "14 Q7 Ethereal Pad", "15 Q7 Vintage Strings",
            "16 Q7 Warm Chords", "17 Q7 Offbeat Pump Pad", "18 Q7 Wobble Pad", "19 Q7 Tremolo Pad", "---", "# USER",
            "1001 air", "1002 Bass Line" }));
    // "Q7 Init" is hidden by the filter, so nothing is selected and the box shows "Custom".
    EXPECT_EQ (box().getSelectedId(), 0);
    EXPECT_EQ (box().getTextWhenNothingSelected(), "Custom");
    EXPECT_EQ (currentName(), "Q7 Init");

    // Index 0 shows every category again and reselects Q7 Init.
    category.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (boxLines(), concat (factoryLines, { "---", "# USER", "1001 air", "1002 Bass Line" }));
    EXPECT_EQ (box().getSelectedId(), 1);
}

TEST_F (PresetBrowserTest, SaveOpensTheNameFieldAndSavesUnderAUserSuffix)
{
    saveButton().onClick();

    // The field takes the box's bounds, starts as "My Sound" on a factory preset, and SAVE turns
    // into OK.
    EXPECT_TRUE (nameField().isVisible());
    EXPECT_EQ (nameField().getBounds(), box().getBounds());
    EXPECT_EQ (nameField().getText(), "My Sound");
    EXPECT_EQ (saveButton().getButtonText(), "OK");

    const int noticesBefore = hostDisplay.programChanges;
    // Surrounding spaces are trimmed and a name equal to a factory preset gets " (User)", giving
    // "Q7 Init (User).q7ss".
    saveWithName ("  Q7 Init  ");

    EXPECT_FALSE (nameField().isVisible());
    EXPECT_TRUE (juce::File (presetFolder().getFullPathName() + "/Q7 Init (User).q7ss").existsAsFile());
    EXPECT_EQ (currentName(), "Q7 Init (User)");
    EXPECT_EQ (boxLines(), concat (factoryLines, { "---", "# USER", "1001 Q7 Init (User)" }));
    EXPECT_EQ (box().getSelectedId(), 1001);
    EXPECT_EQ (hostDisplay.programChanges, noticesBefore + 1);

    EXPECT_EQ (saveButton().getButtonText(), "SAVED!");
    // "SAVED!" holds for 29 ticks and turns back to SAVE on the 30th.
    tick (29);
    EXPECT_EQ (saveButton().getButtonText(), "SAVED!");
    tick();
    EXPECT_EQ (saveButton().getButtonText(), "SAVE");

    // On a user preset the field offers the preset's own name.
    saveButton().onClick();
    EXPECT_EQ (nameField().getText(), "Q7 Init (User)");
    // Escape closes the field without saving and restores SAVE.
    nameField().onEscapeKey();
    EXPECT_FALSE (nameField().isVisible());
    EXPECT_EQ (saveButton().getButtonText(), "SAVE");
}

// The name the user ends up with is the one the file carries: the list, the box and DELETE all
// find the preset under it.
TEST_F (PresetBrowserTest, SaveNamesThePresetAfterItsLegalFileName)
{
    struct Case
    {
        const char* typed;
        const char* saved;
    };
    // Characters illegal in file names are dropped and spaces trimmed; a result equal to a factory
    // name, even after dropping, gets " (User)", and the match is case-sensitive, as "q7 init"
    // shows.
    const Case cases[] = {
        { "A:B", "AB" },
        { "  Night? Drive*  ", "Night Drive" },
        { " Q7 Init ", "Q7 Init (User)" },
        { "Q7 Init", "Q7 Init (User)" },
        { "Q7: Init", "Q7 Init (User)" },
        { "q7 init", "q7 init" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        saveWithName (c.typed);
        // Waiting 30 ticks lets "SAVED!" run out, so each case starts from SAVE.
        tick (30);

        EXPECT_EQ (currentName(), c.saved);
        EXPECT_TRUE (processor.presetStore.getUserPresetFile (c.saved).existsAsFile());
        EXPECT_TRUE (processor.presetStore.listUserPresetNames().contains (c.saved));
        EXPECT_EQ (box().getText(), c.saved) << "the box shows the saved preset, not Custom";
        EXPECT_GE (box().getSelectedId(), 1001);

        // First press arms, second deletes; the empty folder after each case keeps the cases
        // apart.
        deleteButton().onClick();
        EXPECT_EQ (deleteButton().getButtonText(), "SURE?") << "DELETE knows it as a user preset";
        deleteButton().onClick();
        EXPECT_FALSE (processor.presetStore.getUserPresetFile (c.saved).existsAsFile());
        EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFiles), 0) << "nothing left behind";
    }
}

TEST_F (PresetBrowserTest, SaveWithNothingLegalInTheNameWritesNothing)
{
    // Each text is empty or blank, or holds only characters the save drops.
    for (const auto* text : { "", "     ", " \t ", ":?*<>|", "  \"#@,;  ", "\\/^" })
    {
        SCOPED_TRACE (text);
        // A snapshot of every file under the test home catches a write anywhere, not only in the
        // preset folder.
        const auto before = PresetTesting::snapshotFiles (home.home);
        const int noticesBefore = hostDisplay.programChanges;

        saveWithName (text);

        EXPECT_FALSE (nameField().isVisible());
        EXPECT_EQ (saveButton().getButtonText(), "SAVE");
        EXPECT_EQ (PresetTesting::snapshotFiles (home.home), before);
        // Hidden files too: a name reduced to nothing would leave a bare ".q7ss".
        EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        EXPECT_EQ (currentName(), "Q7 Init");
        EXPECT_EQ (boxLines(), factoryLines);
        EXPECT_EQ (hostDisplay.programChanges, noticesBefore);
    }
}

TEST_F (PresetBrowserTest, ReturnKeySavesLikeThePress)
{
    saveButton().onClick();
    nameField().setText ("Sunrise", false);
    // Return in the field saves just as the OK press does.
    nameField().onReturnKey();

    EXPECT_FALSE (nameField().isVisible());
    EXPECT_EQ (currentName(), "Sunrise");
    EXPECT_EQ (saveButton().getButtonText(), "SAVED!");
}

// "SAVED!" shows for 30 ticks; a press on SAVE before they run out opens the field, and the button must
// read "OK" for as long as the field is open.
TEST_F (PresetBrowserTest, SaveRightAfterSavedShowsOkWhileTheFieldIsOpen)
{
    saveWithName ("Sunrise");
    ASSERT_EQ (saveButton().getButtonText(), "SAVED!");
    // Ten ticks into "SAVED!", twenty are left.
    tick (10);

    saveButton().onClick();
    ASSERT_TRUE (nameField().isVisible());
    EXPECT_EQ (saveButton().getButtonText(), "OK");
    // Forty ticks outlast the "SAVED!" countdown, whose end must not set SAVE while the field is
    // open.
    tick (40);
    EXPECT_TRUE (nameField().isVisible());
    EXPECT_EQ (saveButton().getButtonText(), "OK");

    nameField().setText ("Sunset", false);
    saveButton().onClick();
    EXPECT_EQ (saveButton().getButtonText(), "SAVED!");
    // The new save restarts the 30-tick countdown.
    tick (30);
    EXPECT_EQ (saveButton().getButtonText(), "SAVE");
}

#if !JUCE_WINDOWS
// A preset over 4 KiB (its state keeps parameters of a newer version) saved again onto a disk with one page
// free: the write comes up short, and the editor must report it as any failed save, with the old file whole.
TEST_F (PresetBrowserTest, ShortWriteOfALargePresetIsAFailedSave)
{
    // Ninety PARAM entries with ids the current parameters lack make the file large.
    juce::String text = "<PARAMS presetName=\"Big\">";
    for (int i = 0; i < 90; ++i)
        text << "<PARAM id=\"parameterOfALaterVersion" << i << "\" value=\"0.5\"/>";
    const auto file = processor.presetStore.getUserPresetFile ("Big");
    // Written straight to the user file, then loaded so Big is current.
    ASSERT_TRUE (file.replaceWithText (text + "</PARAMS>"));
    processor.presetStore.loadUserPresetFile ("Big");

    // Saving Big again rewrites the file through the store; that copy is what the failed save must
    // leave intact.
    saveWithName ("Big");
    ASSERT_EQ (saveButton().getButtonText(), "SAVED!");
    juce::MemoryBlock old;
    ASSERT_TRUE (file.loadFileAsData (old));
    // The file exceeds one 4096-byte page by a margin, so a write limited to one page must come up
    // short.
    ASSERT_GT (old.getSize(), 4096u + 512u);
    tick (30);

    // A changed cutoff makes the next save differ from the file on disk.
    parameter ("cutoff").setValueNotifyingHost (0.25f);
    {
        // Only one 4096-byte page is writable within this scope; the limit ends at the closing
        // brace, before the checks.
        FileSizeLimit onePageFree (4096);
        ASSERT_TRUE (onePageFree.isInPlace());
        saveWithName ("Big");
    }

    // A failed save keeps the field open with the typed name and OK, so the user can try again.
    EXPECT_TRUE (nameField().isVisible());
    EXPECT_EQ (nameField().getText(), "Big");
    EXPECT_EQ (saveButton().getButtonText(), "OK");
    juce::MemoryBlock now;
    ASSERT_TRUE (file.loadFileAsData (now));
    EXPECT_TRUE (now == old) << now.getSize() << " bytes where " << old.getSize() << " were";
    // One file only: the failed write leaves nothing beside the old file.
    EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}
#endif

TEST_F (PresetBrowserTest, StepWrapsAndLoadsBeforeTheClickReturns)
{
    addUserPreset ("Zed", 440.0f);
    // Factory 22 is the last factory item, id 23.
    processor.presetStore.loadFactoryPreset (22);
    reopenEditor();
    ASSERT_EQ (box().getSelectedId(), 23);

    // ">" from the last factory item reaches the first user item, and the preset is loaded by the
    // time onClick returns.
    Access::nextButton (*editor).onClick();
    EXPECT_EQ (box().getSelectedId(), 1001);
    EXPECT_EQ (currentName(), "Zed");
    EXPECT_NEAR (plain ("cutoff"), 440.0f, 0.5f);

    // From the last item ">" wraps to id 1.
    Access::nextButton (*editor).onClick();
    EXPECT_EQ (box().getSelectedId(), 1);
    EXPECT_EQ (currentName(), "Q7 Init");
    EXPECT_FLOAT_EQ (plain ("cutoff"), 8000.0f);

    Access::prevButton (*editor).onClick();
    EXPECT_EQ (box().getSelectedId(), 1001);
    EXPECT_EQ (currentName(), "Zed");

    // With nothing selected, "<" takes the last item and ">" the first.
    processor.presetStore.setCurrentPresetName ("Custom");
    reopenEditor();
    ASSERT_EQ (box().getSelectedId(), 0);
    Access::prevButton (*editor).onClick();
    EXPECT_EQ (box().getSelectedId(), 1001);
    EXPECT_EQ (currentName(), "Zed");

    processor.presetStore.setCurrentPresetName ("Custom");
    reopenEditor();
    Access::nextButton (*editor).onClick();
    EXPECT_EQ (box().getSelectedId(), 1);
    EXPECT_EQ (currentName(), "Q7 Init");
}

// Stepping walks the items the filter shows, so it never lands on a preset the box does not list.
TEST_F (PresetBrowserTest, StepWithACategoryFilterStaysInsideTheCategory)
{
    auto& category = Access::categoryBox (*editor);
    ASSERT_EQ (category.getItemText (5), "Pad");
    category.setSelectedItemIndex (5, juce::sendNotificationSync);
    ASSERT_EQ (box().getSelectedId(), 0) << "Q7 Init is not a pad";

    auto& next = Access::nextButton (*editor);
    auto& prev = Access::prevButton (*editor);

    // With nothing selected, ">" takes the first pad and "<" the last.
    next.onClick();
    // While the filter is on, stepping walks only pad ids 13 to 19.
    EXPECT_EQ (box().getSelectedId(), 13);
    EXPECT_EQ (currentName(), "Q7 Warm Pad");
    prev.onClick();
    EXPECT_EQ (box().getSelectedId(), 19);
    EXPECT_EQ (currentName(), "Q7 Tremolo Pad");

    next.onClick();
    EXPECT_EQ (box().getSelectedId(), 13) << "from the last pad round to the first";
    EXPECT_EQ (currentName(), "Q7 Warm Pad");
    prev.onClick();
    EXPECT_EQ (box().getSelectedId(), 19) << "and back";
    EXPECT_EQ (currentName(), "Q7 Tremolo Pad");

    // User presets follow the shown pads, and the wrap goes through them.
    addUserPreset ("Mine", 700.0f);
    processor.presetStore.loadFactoryPreset (18);
    // Refreshing the list without reopening keeps the Pad filter; factory 18 is id 19, the last
    // pad.
    SuperSawZQ7ProcessorEditorTestAccess::refreshPresetList (*editor);
    ASSERT_EQ (box().getSelectedId(), 19);
    next.onClick();
    EXPECT_EQ (box().getSelectedId(), 1001);
    EXPECT_EQ (currentName(), "Mine");
    next.onClick();
    EXPECT_EQ (box().getSelectedId(), 13);
    EXPECT_EQ (currentName(), "Q7 Warm Pad");
}

TEST_F (PresetBrowserTest, SelectionStartsAQuietPeriodAndTellsTheHost)
{
    // Twenty ticks first, so the status shows value readouts before the selection.
    tick (20);
    Access::showValueStatus (*editor, "CUTOFF", "1.0 kHz");
    ASSERT_EQ (Access::presetStatus (*editor).getText(), "CUTOFF: 1.0 kHz");

    const int noticesBefore = hostDisplay.programChanges;
    // Selecting id 14 loads factory 13 synchronously, clears the status and tells the host once.
    box().setSelectedId (14, juce::sendNotificationSync);

    EXPECT_EQ (currentName(), "Q7 Ethereal Pad");
    EXPECT_FLOAT_EQ (plain ("cutoff"), 10500.0f);
    EXPECT_EQ (Access::presetStatus (*editor).getText(), "");
    EXPECT_EQ (hostDisplay.programChanges, noticesBefore + 1);

    // For 19 ticks after the selection value readouts stay hidden; from the 20th they show again.
    tick (19);
    Access::showValueStatus (*editor, "RES", "10 %");
    EXPECT_EQ (Access::presetStatus (*editor).getText(), "");
    tick();
    Access::showValueStatus (*editor, "RES", "10 %");
    EXPECT_EQ (Access::presetStatus (*editor).getText(), "RES: 10 %");
}

TEST_F (PresetBrowserTest, UserItemsLoadByPositionInTheFolderAsItIsNow)
{
    addUserPreset ("Alpha", 300.0f);
    addUserPreset ("Beta", 600.0f);
    reopenEditor();
    // Beta is the last item, so Alpha is 1001 and Beta 1002.
    ASSERT_EQ (box().getItemText (box().getNumItems() - 1), "Beta");

    // "Alpha" went away outside the plug-in: the second user item has no file at its position now.
    ASSERT_TRUE (processor.presetStore.getUserPresetFile ("Alpha").deleteFile());
    // Id 1002 means the second file in the folder as it is now; with Alpha gone only one file
    // exists, so nothing loads and the box goes back to the current Q7 Init.
    box().setSelectedId (1002, juce::sendNotificationSync);
    EXPECT_EQ (currentName(), "Q7 Init");
    EXPECT_EQ (box().getSelectedId(), 1);

    // A new first file takes position 0: the item still reading "Alpha" loads it.
    addUserPreset ("0 First", 1200.0f);
    box().setSelectedId (1001, juce::sendNotificationSync);
    EXPECT_EQ (currentName(), "0 First");
    EXPECT_NEAR (plain ("cutoff"), 1200.0f, 0.5f);
    // The loaded name is not among the listed items, so nothing is selected.
    EXPECT_EQ (box().getSelectedId(), 0);
}

TEST_F (PresetBrowserTest, DeleteOnAFactoryPresetSaysUserOnly)
{
    deleteButton().onClick();
    // On a factory preset DELETE shows USER ONLY for 44 ticks, goes back on the 45th and changes
    // nothing.
    EXPECT_EQ (deleteButton().getButtonText(), "USER ONLY");
    tick (44);
    EXPECT_EQ (deleteButton().getButtonText(), "USER ONLY");
    tick();
    EXPECT_EQ (deleteButton().getButtonText(), "DELETE");
    EXPECT_EQ (currentName(), "Q7 Init");
}

// "USER ONLY" ends an armed confirmation: a later press on a user preset arms afresh instead of
// deleting a file the user never saw "SURE?" for.
TEST_F (PresetBrowserTest, UserOnlyDisarmsAConfirmationThatWasWaiting)
{
    saveWithName ("Armed Once");
    const auto file = processor.presetStore.getUserPresetFile ("Armed Once");
    ASSERT_TRUE (file.existsAsFile());
    tick (30);

    deleteButton().onClick();
    ASSERT_EQ (deleteButton().getButtonText(), "SURE?");

    // Switching to a factory preset while SURE? is still waiting.
    box().setSelectedId (1, juce::sendNotificationSync);
    ASSERT_EQ (currentName(), "Q7 Init");
    deleteButton().onClick();
    EXPECT_EQ (deleteButton().getButtonText(), "USER ONLY");
    // The armed flag is read directly, since the button text alone shows only USER ONLY.
    EXPECT_FALSE (SuperSawZQ7ProcessorEditorTestAccess::deleteArmed (*editor));

    box().setSelectedId (1001, juce::sendNotificationSync);
    ASSERT_EQ (currentName(), "Armed Once");
    // A few ticks pass, well short of the 90-tick confirmation, so only the disarm keeps this
    // press from deleting.
    tick (3);
    deleteButton().onClick();
    EXPECT_TRUE (file.existsAsFile()) << "the press after USER ONLY only arms";
    EXPECT_EQ (deleteButton().getButtonText(), "SURE?");

    deleteButton().onClick();
    EXPECT_FALSE (file.existsAsFile());
}

TEST_F (PresetBrowserTest, DeleteNeedsASecondPressWithinNinetyTicks)
{
    saveWithName ("Keep Me Not");
    const auto file = processor.presetStore.getUserPresetFile ("Keep Me Not");
    ASSERT_TRUE (file.existsAsFile());

    deleteButton().onClick();
    EXPECT_EQ (deleteButton().getButtonText(), "SURE?");
    // SURE? holds for 89 ticks and lapses on the 90th.
    tick (89);
    EXPECT_EQ (deleteButton().getButtonText(), "SURE?");
    tick();
    EXPECT_EQ (deleteButton().getButtonText(), "DELETE");

    // The confirmation ran out, so this press arms again instead of deleting.
    deleteButton().onClick();
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (deleteButton().getButtonText(), "SURE?");

    const int noticesBefore = hostDisplay.programChanges;
    // The second press in time deletes, leaves the current name Custom with nothing selected,
    // drops the user section and tells the host once.
    deleteButton().onClick();
    EXPECT_FALSE (file.existsAsFile());
    EXPECT_EQ (deleteButton().getButtonText(), "DELETE");
    EXPECT_EQ (currentName(), "Custom");
    EXPECT_EQ (box().getSelectedId(), 0);
    EXPECT_EQ (boxLines(), factoryLines);
    EXPECT_EQ (hostDisplay.programChanges, noticesBefore + 1);

    // Disarmed: a later countdown end must not matter, and a press on "Custom" is refused.
    deleteButton().onClick();
    EXPECT_EQ (deleteButton().getButtonText(), "USER ONLY");
}
// The field's Return, Escape and focus loss arrive as posted messages; in a real window hiding the
// focused field loses its focus, and that later message must not take "SAVED!" away.
using PresetBrowserWindowTest = RealWindowFixture<PresetBrowserTest>;

TEST_F (PresetBrowserWindowTest, ReturnKeySaveKeepsSavedAfterTheFocusMoves)
{
    saveButton().onClick();
    // Lets the posted focus change land before checking it.
    waitForMessages();
    ASSERT_TRUE (nameField().hasKeyboardFocus (false));

    nameField().setText ("Night Drive", false);
    // The key goes through the field's keyPressed, as in a real window.
    EXPECT_TRUE (nameField().keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    waitForMessages();

    EXPECT_FALSE (nameField().isVisible());
    EXPECT_EQ (currentName(), "Night Drive");
    EXPECT_EQ (saveButton().getButtonText(), "SAVED!");
}

TEST_F (PresetBrowserWindowTest, ClickingOkSavesTheTypedName)
{
    // The window fixture's click() with the field focused: the press on OK must still save the
    // typed name as focus leaves the field.
    click (saveButton());
    ASSERT_TRUE (nameField().isVisible());
    EXPECT_EQ (saveButton().getButtonText(), "OK");

    nameField().setText ("Clicked", false);
    click (saveButton());

    EXPECT_FALSE (nameField().isVisible());
    EXPECT_EQ (currentName(), "Clicked");
    EXPECT_EQ (saveButton().getButtonText(), "SAVED!");
}
} // namespace
