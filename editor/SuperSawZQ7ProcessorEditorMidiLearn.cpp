#include "editor/SuperSawZQ7ProcessorEditor.h"

#include "processor/SuperSawZQ7Processor.h"

void SuperSawZQ7ProcessorEditor::showMidiLearnMenu (const juce::String&) { }

void SuperSawZQ7ProcessorEditor::handleMidiLearnMenuResult (
    int, juce::Component::SafePointer<SuperSawZQ7ProcessorEditor>, const juce::String&)
{
}

void SuperSawZQ7ProcessorEditor::refreshMidiLearnUi() { }

void SuperSawZQ7ProcessorEditor::midiLearnButtonClicked() { }
