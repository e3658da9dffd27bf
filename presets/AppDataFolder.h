#pragma once

#include <juce_core/juce_core.h>

// The user's application-data folder (the roaming one on Windows, ~/.config on Linux),
// under which the product keeps its preset and log folders.
juce::File getAppDataFolder();
