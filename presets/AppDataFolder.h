#pragma once

#include <juce_core/juce_core.h>

// The user's application-data folder (the roaming one on Windows, ~/.config on Linux), under which the
// product keeps its preset and log folders: the platform's one lookup, here where the editor reaches it too.
// An empty File when the platform has none.
juce::File getAppDataFolder();
