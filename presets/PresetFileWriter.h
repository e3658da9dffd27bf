#pragma once

#include <juce_core/juce_core.h>

// Writes user preset files whole or not at all, through a hidden temporary beside the target, and
// clears away the temporaries that a save killed half way left behind.
namespace PresetFileWriter
{
// Writes the bytes to a temporary beside target, checks that all of them reached it and moves it over
// target. False when any step falls short: the temporary is removed and target stays as it was.
bool writeReplacing (const void* data, size_t size, const juce::File& target);

// Removes from folder the temporaries of writeReplacing for files with the extension that are older
// than a save can take: files of that naming only, never folders, links or anything else.
void removeStaleTemporaries (const juce::File& folder, const juce::String& extension);
} // namespace PresetFileWriter
