/*
 * Lets the user bind knobs to MIDI controllers through a right-click menu and keeps the editor's
 * learn display in step with the processor's learn manager. buildMidiLearnMenu offers a learn item
 * or clear and re-learn items, depending on whether the parameter already has a controller.
 * showMidiLearnMenu shows that menu asynchronously and hands the choice to
 * handleMidiLearnMenuResult, which changes the manager, sets the status text and its tick
 * countdown, then calls refreshMidiLearnUi. refreshMidiLearnUi outlines the target knob, sets the
 * button and shows the mapped count. It records lastLearnTargetId, which the timer compares with
 * the manager's target to decide when to refresh again.
 */
#include "editor/SuperSawZQ7ProcessorEditor.h"

#include "editor/Palette.h"
#include "processor/SuperSawZQ7Processor.h"

namespace
{
// Ids start at 1 because a dismissed popup menu reports 0, which lands in the default case and
// only refreshes the display.
enum MidiLearnMenuItem
{
    clearMappingItem = 1,
    relearnItem = 2,
    learnItem = 3,
    clearAllItem = 4
};

// Counted in timer callbacks; the timer decrements midiStatusTicks once per callback and clears
// the status text when it reaches zero.
constexpr int clearedStatusTicks = 60;
constexpr int learnHintTicks = 90;
const char* const learnPrompt = "Move a MIDI CC...";
} // namespace

juce::PopupMenu SuperSawZQ7ProcessorEditor::buildMidiLearnMenu (const juce::String& paramId) const
{
    auto& manager = processorRef.midiLearnManager;
    // A negative controller is treated as unmapped and selects the learn item below.
    const int controller = manager.getMappedController (manager.getParameterIndex (paramId));

    auto* parameter = processorRef.valueTreeState.getParameter (paramId);
    // The header falls back to the raw id when the tree has no such parameter; getName is limited
    // to 40 characters.
    const auto header = parameter != nullptr ? parameter->getName (40) : paramId;

    juce::PopupMenu menu;
    menu.addSectionHeader (header);

    if (controller < 0)
    {
        menu.addItem (learnItem, "Learn MIDI CC...");
    }
    else
    {
        menu.addItem (clearMappingItem, "Clear mapping (CC " + juce::String (controller) + ")");
        menu.addItem (relearnItem, "Re-learn");
    }

    menu.addSeparator();
    menu.addItem (clearAllItem, "Clear ALL mappings");
    return menu;
}

void SuperSawZQ7ProcessorEditor::showMidiLearnMenu (const juce::String& paramId)
{
    // A menu on the desktop does not inherit the window's look; it is given it here.
    auto menu = buildMidiLearnMenu (paramId);
    menu.setLookAndFeel (&lookAndFeel);

    // The menu may finish after the editor has closed; the safe pointer then reads null.
    menu.showMenuAsync (
        juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
        [editor = juce::Component::SafePointer<SuperSawZQ7ProcessorEditor> (this), paramId] (int result)
        { handleMidiLearnMenuResult (result, editor, paramId); });
}

// The editor comes in as a safe pointer, so the callback can check whether the window still exists
// before touching any member.
void SuperSawZQ7ProcessorEditor::handleMidiLearnMenuResult (
    int result, juce::Component::SafePointer<SuperSawZQ7ProcessorEditor> editor, const juce::String& paramId)
{
    if (editor == nullptr)
        return;

    auto& manager = editor->processorRef.midiLearnManager;

    switch (result)
    {
        case clearMappingItem:
        {
            const int index = manager.getParameterIndex (paramId);

            if (index != -1)
                manager.clearMapping (index);

            // The status text is shown even when the id has no index and nothing was cleared.
            editor->midiLearnStatusLabel.setText ("Mapping cleared", juce::dontSendNotification);
            editor->midiStatusTicks = clearedStatusTicks;
            break;
        }

        case relearnItem:
        case learnItem:
            if (auto* parameter = editor->processorRef.valueTreeState.getParameter (paramId))
            {
                const int index = manager.getParameterIndex (parameter->paramID);

                if (index != -1)
                    manager.startLearning (index);

                // The prompt stays until another text replaces it or the learn ends.
                editor->midiLearnStatusLabel.setText (learnPrompt, juce::dontSendNotification);
                // Zero means no countdown, so the timer never clears the prompt; it also keeps the
                // count text in refreshMidiLearnUi from replacing it.
                editor->midiStatusTicks = 0;
            }
            break;

        case clearAllItem:
            // An armed learn stays armed.
            manager.clearAllMappings();
            editor->midiLearnStatusLabel.setText ("All mappings cleared", juce::dontSendNotification);
            editor->midiStatusTicks = clearedStatusTicks;
            break;

        default:
            break;
    }

    // Runs for every result, including a dismissed menu, so the outline and the button always
    // match the manager.
    editor->refreshMidiLearnUi();
}

void SuperSawZQ7ProcessorEditor::refreshMidiLearnUi()
{
    auto& manager = processorRef.midiLearnManager;
    const auto targetId = manager.getLearnTargetId();
    // An empty target id means no learn is armed.
    const bool learning = targetId.isNotEmpty();

    // A learn that has ended, finished or cancelled, takes its prompt with it.
    if (lastLearnTargetId.isNotEmpty() && !learning && midiLearnStatusLabel.getText() == learnPrompt)
        midiLearnStatusLabel.setText ({}, juce::dontSendNotification);

    // Non-target knobs get a fully transparent outline, which removes the highlight from the
    // previous target.
    for (const auto& [id, slider] : slidersById)
        slider->setColour (juce::Slider::rotarySliderOutlineColourId,
            learning && id == targetId ? Palette::highlight : juce::Colour (0x00000000));

    midiLearnButton.setButtonText (learning ? "CANCEL LEARN" : "MIDI LEARN");
    midiLearnButton.setToggleState (learning, juce::dontSendNotification);

    // Only sliders count: a mapped model, choice or toggle has no knob to show it on.
    int mapped = 0;

    for (const auto& entry : slidersById)
    {
        const int index = manager.getParameterIndex (entry.first);

        if (index != -1 && manager.getMappedController (index) != -1)
            ++mapped;
    }

    // With two mapped sliders, no countdown running and no learn armed, the label reads "2
    // mapped"; a count of zero leaves whatever text was there.
    if (mapped > 0 && midiStatusTicks == 0 && !learning)
        midiLearnStatusLabel.setText (juce::String (mapped) + " mapped", juce::dontSendNotification);

    // The timer compares this with the manager's target to notice a learn that ended on the audio
    // side.
    lastLearnTargetId = targetId;
}

void SuperSawZQ7ProcessorEditor::midiLearnButtonClicked()
{
    auto& manager = processorRef.midiLearnManager;

    // A non-negative target means a learn is armed, so the button acts as cancel; otherwise it
    // arms nothing and only shows a hint.
    if (manager.getLearnTarget() >= 0)
    {
        manager.cancelLearning();
        refreshMidiLearnUi();
        return;
    }

    midiLearnStatusLabel.setText ("Right-click a knob to learn", juce::dontSendNotification);
    midiStatusTicks = learnHintTicks;
}
