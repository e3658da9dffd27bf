#pragma once

#include <juce_core/juce_core.h>

// What the preset store needs to know of the file system beneath it, where the platforms differ.
namespace PresetFileSystem
{
// A regular file or a link to one: never a folder, a FIFO, a device or a dangling link.
bool isRegularFile (const juce::File& file);

// True for a file name that the platform sends to a device wherever it stands (on Windows CON, PRN,
// AUX, NUL, COM0 to COM9 and LPT0 to LPT9, with any extension); never on Linux.
bool isDeviceFileName (const juce::String& fileName);
} // namespace PresetFileSystem
