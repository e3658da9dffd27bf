// DELETE removes a user's file with no undo, so it may only ever remove the preset the box shows
// and the user confirmed there; and a save that fails must not leave the box naming a preset that
// was never written.

#include "tests/editor/EditorBehaviourFixture.h"
#include "tests/editor/RealWindowFixture.h"

#include <functional>

namespace
{
using namespace EditorTesting;

constexpr int alphaId = 1001;
constexpr int betaId = 1002;

// User presets "Alpha" and "Beta", the editor opened on Alpha.
class PresetDeleteTest : public EditorFixture
{
protected:
    PresetDeleteTest()
    {
        saveUserPreset ("Alpha", 300.0f);
        saveUserPreset ("Beta", 600.0f);
        processor.presetStore.loadFactoryPreset (0);
        factoryState = stateOfProcessor();
        processor.presetStore.loadUserPresetFile ("Beta");
        betaState = stateOfProcessor();
        processor.presetStore.loadUserPresetFile ("Alpha");
        editor.reset();
        openEditor();
    }

    void saveUserPreset (const juce::String& name, float cutoffHz)
    {
        parameter ("cutoff").setValueNotifyingHost (parameter ("cutoff").convertTo0to1 (cutoffHz));
        ASSERT_TRUE (processor.presetStore.saveUserPresetFile (name));
    }

    juce::MemoryBlock stateOfProcessor()
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        return blob;
    }

    // As a host does for undo, an A/B compare or a project reload, with the window open.
    void hostRestores (const juce::MemoryBlock& blob)
    {
        processor.setStateInformation (blob.getData(), (int)blob.getSize());
    }

    juce::ComboBox& box() { return Access::presetBox (*editor); }
    juce::TextButton& deleteButton() { return Access::deleteButton (*editor); }
    juce::String currentName() { return processor.presetStore.getCurrentPresetName(); }
    bool fileExists (const juce::String& name) { return processor.presetStore.getUserPresetFile (name).existsAsFile(); }

    juce::MemoryBlock factoryState, betaState;
};

TEST_F (PresetDeleteTest, AnyChangeOfTheSelectedPresetDisarmsDelete)
{
    struct Case
    {
        const char* how;
        int armedOn;
        std::function<void()> change;
        const char* shownAfter;
    };

    const Case cases[] {
        { "next button", alphaId, [this] { Access::nextButton (*editor).onClick(); }, "Beta" },
        { "previous button", betaId, [this] { Access::prevButton (*editor).onClick(); }, "Alpha" },
        { "picked in the box", alphaId, [this] { box().setSelectedId (betaId, juce::sendNotificationSync); }, "Beta" },
        { "host restore", alphaId,
            [this]
            {
                hostRestores (betaState);
                tick();
            },
            "Beta" },
        // The pick loads nothing and the box goes back to Alpha: the user still saw it move.
        { "picked in the box, unreadable", alphaId,
            [this]
            {
                ASSERT_TRUE (processor.presetStore.getUserPresetFile ("Beta").replaceWithText ("not a preset"));
                box().setSelectedId (betaId, juce::sendNotificationSync);
            },
            "Alpha" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        box().setSelectedId (c.armedOn, juce::sendNotificationSync);
        deleteButton().onClick();
        ASSERT_EQ (deleteButton().getButtonText(), "SURE?");

        c.change();

        EXPECT_EQ (box().getText(), juce::String (c.shownAfter));
        EXPECT_EQ (deleteButton().getButtonText(), "DELETE");

        // The first press on the newly shown preset only asks.
        deleteButton().onClick();
        EXPECT_EQ (deleteButton().getButtonText(), "SURE?");
        EXPECT_TRUE (fileExists ("Alpha"));
        EXPECT_TRUE (fileExists ("Beta"));

        tick (90);
    }
}

TEST_F (PresetDeleteTest, TheTimerKeepsTheBoxOnTheRestoredPreset)
{
    struct Case
    {
        const char* restored;
        std::function<juce::MemoryBlock()> state;
        const char* shown;
        const char* afterTwoPresses;
        const char* deleted;
    };

    const Case cases[] {
        // The box moves to the restored user preset, and DELETE removes that one.
        { "a user preset", [this] { return betaState; }, "Beta", "DELETE", "Beta" },
        { "a factory preset", [this] { return factoryState; }, "Q7 Init", "USER ONLY", "" },
        // Saved by another instance after this window filled its list.
        { "a preset saved elsewhere",
            [this]
            {
                const auto before = stateOfProcessor();
                saveUserPreset ("Gamma", 900.0f);
                const auto gamma = stateOfProcessor();
                hostRestores (before);
                return gamma;
            },
            "Gamma", "DELETE", "Gamma" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.restored);
        box().setSelectedId (alphaId, juce::sendNotificationSync);
        const auto state = c.state();
        tick();
        ASSERT_EQ (box().getText(), "Alpha");

        hostRestores (state);
        tick();
        EXPECT_EQ (box().getText(), juce::String (c.shown));

        deleteButton().onClick();
        deleteButton().onClick();
        EXPECT_EQ (deleteButton().getButtonText(), juce::String (c.afterTwoPresses));

        for (const auto* name : { "Alpha", "Beta", c.deleted })
        {
            if (*name != 0)
            {
                EXPECT_EQ (fileExists (name), juce::String (name) != c.deleted) << name;
            }
        }

        tick (90);

        if (!fileExists ("Beta"))
            saveUserPreset ("Beta", 600.0f);
    }
}

TEST_F (PresetDeleteTest, DeleteActsOnTheShownPresetBeforeTheBoxCatchesUp)
{
    // The restore named Beta, but no tick has brought the box along: the user still sees the old item.
    struct Case
    {
        int shownId;
        const char* afterFirstPress;
        const char* deleted;
    };

    for (const auto& c : { Case { 1, "USER ONLY", "" }, Case { alphaId, "SURE?", "Alpha" } })
    {
        SCOPED_TRACE (c.shownId);
        box().setSelectedId (c.shownId, juce::sendNotificationSync);
        tick();
        hostRestores (betaState);
        ASSERT_EQ (currentName(), "Beta");

        deleteButton().onClick();
        EXPECT_EQ (deleteButton().getButtonText(), juce::String (c.afterFirstPress));
        deleteButton().onClick();

        EXPECT_TRUE (fileExists ("Beta"));
        EXPECT_EQ (fileExists ("Alpha"), *c.deleted == 0);
        tick (90);
    }
}

// A regular file where the preset folder should be: no write can succeed, not even as root.
class PresetSaveFailureTest : public EditorFixture
{
protected:
    PresetSaveFailureTest()
    {
        presetFolder().deleteRecursively();
        presetFolder().replaceWithText ("not a folder");
    }
};

TEST_F (PresetSaveFailureTest, AFailedSaveChangesNothingAndKeepsTheTypedName)
{
    auto& saveButton = Access::saveButton (*editor);
    auto& nameField = Access::nameEditor (*editor);
    auto& box = Access::presetBox (*editor);
    ASSERT_TRUE (presetFolder().existsAsFile());
    ASSERT_EQ (processor.presetStore.getCurrentPresetName(), "Q7 Init");

    for (const auto& press : std::initializer_list<std::function<void()>> { [&] { saveButton.onClick(); },
             [&] { nameField.onReturnKey(); } })
    {
        if (!nameField.isVisible())
            saveButton.onClick();

        nameField.setText ("Lost Sound", false);
        press();

        EXPECT_EQ (processor.presetStore.getCurrentPresetName(), "Q7 Init");
        EXPECT_EQ (box.getSelectedId(), 1);
        EXPECT_TRUE (nameField.isVisible());
        EXPECT_EQ (nameField.getText(), "Lost Sound");
        EXPECT_EQ (saveButton.getButtonText(), "OK");
    }

    // Nothing was named after the lost save, so DELETE has nothing of that name to remove.
    Access::deleteButton (*editor).onClick();
    EXPECT_EQ (Access::deleteButton (*editor).getButtonText(), "USER ONLY");
}

// In a real window the press on OK takes the keyboard focus from the field; after a failed save
// the field gets it back, so that the name can be changed or the field closed with Escape.
using PresetSaveFailureWindowTest = RealWindowFixture<PresetSaveFailureTest>;

TEST_F (PresetSaveFailureWindowTest, ClickingOkOnAFailedSaveGivesTheFieldItsFocusBack)
{
    auto& saveButton = Access::saveButton (*editor);
    auto& nameField = Access::nameEditor (*editor);

    click (saveButton);
    ASSERT_TRUE (nameField.hasKeyboardFocus (false));
    nameField.setText ("Lost Sound", false);
    click (saveButton);

    EXPECT_TRUE (nameField.isVisible());
    EXPECT_TRUE (nameField.hasKeyboardFocus (false));
    EXPECT_EQ (nameField.getText(), "Lost Sound");
    EXPECT_EQ (processor.presetStore.getCurrentPresetName(), "Q7 Init");

    EXPECT_TRUE (nameField.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    waitForMessages();
    EXPECT_FALSE (nameField.isVisible());
    EXPECT_EQ (saveButton.getButtonText(), "SAVE");
}
} // namespace
