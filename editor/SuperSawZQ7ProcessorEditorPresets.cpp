#include "editor/SuperSawZQ7ProcessorEditor.h"

#include "processor/SuperSawZQ7Processor.h"

void SuperSawZQ7ProcessorEditor::refreshPresetList() { }

void SuperSawZQ7ProcessorEditor::selectCurrentPreset() { }

void SuperSawZQ7ProcessorEditor::stepPreset (int) { }

void SuperSawZQ7ProcessorEditor::saveUserPreset() { }

void SuperSawZQ7ProcessorEditor::hidePresetNameEditor() { }

void SuperSawZQ7ProcessorEditor::presetBoxChanged() { }

void SuperSawZQ7ProcessorEditor::savePresetClicked() { }

void SuperSawZQ7ProcessorEditor::deletePresetClicked() { }
