#pragma once

#include <juce_core/juce_core.h>

// What differs between the platforms in reaching the user's disk. Each platform has its own file in
// state/platform/, and the build compiles the one for its target.
namespace PlatformFiles
{
// The user's roaming application-data folder as the Windows shell reports it; on Linux the user's
// configuration folder (~/.config) stands in for it. An empty File when there is none.
juce::File roamingAppDataFolder();

// A regular file or a link to one: never a folder, a FIFO, a device or a dangling link. Nothing is read.
bool isRegularFile (const juce::File& file);

// True for a file name that the platform sends to a device wherever it stands (on Windows CON, PRN,
// AUX, NUL, COM0 to COM9 and LPT0 to LPT9, with any extension); never on Linux.
bool isDeviceFileName (const juce::String& fileName);

// Reads at most maxBytes + 1 bytes of a regular file (or a link to one) into data, so that an oversized
// one shows. False when it cannot be read to its end, and, before anything is read, when a folder, a
// FIFO, a pipe or a device stands in its place.
bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data);
} // namespace PlatformFiles
