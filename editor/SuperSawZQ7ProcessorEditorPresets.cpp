#include "editor/SuperSawZQ7ProcessorEditor.h"

#include "presets/FactoryPreset.h"
#include "processor/SuperSawZQ7Processor.h"

namespace
{
constexpr int firstUserPresetId = 1001;
constexpr int presetQuietTicks = 20;
constexpr int savedFeedbackTicks = 30;
constexpr int deleteConfirmLifetimeTicks = 90;
constexpr int userOnlyLifetimeTicks = 45;
} // namespace

void SuperSawZQ7ProcessorEditor::refreshPresetList()
{
    auto filter = categoryBox.getText();

    if (filter.isEmpty())
        filter = "All";

    presetBox.clear (juce::dontSendNotification);
    presetBox.addSectionHeading ("FACTORY");

    const auto& factory = getFactoryPresets();

    // Factory ids stay the table index + 1 whatever the filter hides.
    for (size_t j = 0; j < factory.size(); ++j)
        if (filter.equalsIgnoreCase ("All") || factory[j].category == filter)
            presetBox.addItem (factory[j].name, (int)j + 1);

    const auto names = processorRef.presetStore.listUserPresetNames();

    if (!names.isEmpty())
    {
        presetBox.addSeparator();
        presetBox.addSectionHeading ("USER");

        for (int k = 0; k < names.size(); ++k)
            presetBox.addItem (names[k], firstUserPresetId + k);
    }

    selectCurrentPreset();
}

void SuperSawZQ7ProcessorEditor::selectCurrentPreset()
{
    const auto current = processorRef.presetStore.getCurrentPresetName();
    int id = 0;

    for (int i = 0; i < presetBox.getNumItems(); ++i)
    {
        if (presetBox.getItemText (i) == current)
        {
            id = presetBox.getItemId (i);
            break;
        }
    }

    presetBox.setSelectedId (id, juce::dontSendNotification);
    syncedPresetName = current;

    // A confirmation belongs to the preset it was asked for.
    if (deleteArmed && presetBox.getText() != deleteArmedName)
        disarmDelete();
}

void SuperSawZQ7ProcessorEditor::stepPreset (int delta)
{
    const int n = presetBox.getNumItems();

    if (n == 0)
        return;

    juce::Array<int> ids;

    for (int i = 0; i < n; ++i)
        ids.add (presetBox.getItemId (i));

    const int pos = ids.indexOf (presetBox.getSelectedId());
    int newId = 0;

    if (pos >= 0)
        newId = ids[(n + pos + delta) % n];
    else
        newId = delta > 0 ? ids.getFirst() : ids.getLast();

    // Synchronous, so the preset is loaded before the button's click returns.
    presetBox.setSelectedId (newId, juce::sendNotificationSync);
}

void SuperSawZQ7ProcessorEditor::presetBoxChanged()
{
    const int id = presetBox.getSelectedId();

    if (id <= 0)
        return;

    disarmDelete();

    // The parameter changes of the load must not show up as value status texts.
    quietTicks = presetQuietTicks;
    presetStatusLabel.setText ({}, juce::dontSendNotification);

    auto& store = processorRef.presetStore;

    if (id < firstUserPresetId)
    {
        store.loadFactoryPreset (id - 1);
    }
    else
    {
        // By position in the folder as it is now, not as it was when the box was filled.
        const auto names = store.listUserPresetNames();
        const int k = id - firstUserPresetId;

        if (k < names.size())
            store.loadUserPresetFile (names[k]);
    }

    selectCurrentPreset();
    processorRef.updateHostDisplay();
}

void SuperSawZQ7ProcessorEditor::savePresetClicked()
{
    // The field's visibility alone decides, never the button's text.
    if (presetNameEditor.isVisible())
    {
        saveUserPreset();
        return;
    }

    auto& store = processorRef.presetStore;
    const auto current = store.getCurrentPresetName();

    presetNameEditor.setBounds (presetBox.getBounds());
    presetNameEditor.setText (store.isUserPreset (current) ? current : juce::String ("My Sound"), false);
    presetNameEditor.setVisible (true);
    presetNameEditor.toFront (false);
    presetNameEditor.grabKeyboardFocus();
    presetNameEditor.selectAll();
    // "OK" takes the place of a "SAVED!" still showing, whose countdown would otherwise put "SAVE" back.
    saveFeedbackTicks = 0;
    savePresetButton.setButtonText ("OK");
}

void SuperSawZQ7ProcessorEditor::saveUserPreset()
{
    auto name = juce::File::createLegalFileName (presetNameEditor.getText().trim());

    if (name.isEmpty())
    {
        hidePresetNameEditor();
        return;
    }

    for (const auto& preset : getFactoryPresets())
    {
        if (preset.name == name)
        {
            name << " (User)";
            break;
        }
    }

    // A failed save leaves the field open with what was typed, so that nothing is lost.
    if (!processorRef.presetStore.saveUserPresetFile (name))
    {
        presetNameEditor.grabKeyboardFocus();
        return;
    }

    hidePresetNameEditor();
    refreshPresetList();
    saveFeedbackTicks = savedFeedbackTicks;
    savePresetButton.setButtonText ("SAVED!");
    processorRef.updateHostDisplay();
    repaint (presetRowArea);
}

void SuperSawZQ7ProcessorEditor::hidePresetNameEditor()
{
    // Hiding the focused field makes it lose focus, and that loss arrives later as a posted
    // message that calls here again; by then "SAVED!" may be showing, which must stay.
    if (!presetNameEditor.isVisible())
        return;

    // A press on OK takes the focus before its click arrives, so the field would be gone when the
    // click asks it to save; it stays for that click.
    if (savePresetButton.isDown())
        return;

    presetNameEditor.setVisible (false);
    savePresetButton.setButtonText ("SAVE");
}

void SuperSawZQ7ProcessorEditor::deletePresetClicked()
{
    auto& store = processorRef.presetStore;

    // The user confirms what the box shows; a host restore can change the current name before the
    // box follows it.
    const auto shown = presetBox.getSelectedId() >= firstUserPresetId ? presetBox.getText() : juce::String();

    if (shown.isEmpty() || !store.isUserPreset (shown))
    {
        deletePresetButton.setButtonText ("USER ONLY");
        deleteArmed = false;
        deleteArmedName = {};
        deleteConfirmTicks = userOnlyLifetimeTicks;
        return;
    }

    if (deleteArmed && shown == deleteArmedName)
    {
        store.deleteUserPresetFile (shown);
        disarmDelete();
        refreshPresetList();
        processorRef.updateHostDisplay();
        return;
    }

    deleteArmed = true;
    deleteArmedName = shown;
    deleteConfirmTicks = deleteConfirmLifetimeTicks;
    deletePresetButton.setButtonText ("SURE?");
}

void SuperSawZQ7ProcessorEditor::disarmDelete()
{
    if (!deleteArmed)
        return;

    deleteArmed = false;
    deleteArmedName = {};
    deleteConfirmTicks = 0;
    deletePresetButton.setButtonText ("DELETE");
}
