#pragma once

#include <juce_core/juce_core.h>

// The user's roaming application-data folder as the Windows shell reports it; on Linux the user's
// configuration folder (~/.config) stands in for it. An empty File when the shell has none.
juce::File shellRoamingAppDataFolder();
