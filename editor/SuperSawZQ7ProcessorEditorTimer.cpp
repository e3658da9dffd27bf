#include "editor/SuperSawZQ7ProcessorEditor.h"

#include "processor/SuperSawZQ7Processor.h"

void SuperSawZQ7ProcessorEditor::timerCallback() { }

void SuperSawZQ7ProcessorEditor::mouseDoubleClick (const juce::MouseEvent&) { }

void SuperSawZQ7ProcessorEditor::showValueStatus (const juce::String&, const juce::String&) { }

void SuperSawZQ7ProcessorEditor::updateLfoSyncDimming() { }

void SuperSawZQ7ProcessorEditor::updateGateDimming() { }

juce::File SuperSawZQ7ProcessorEditor::diagnosticLogLocation()
{
    return {};
}
