#pragma once

#include <juce_core/juce_core.h>

// The bundle under test: KELVO_VST3_BUNDLE from the environment when set,
// else the one this build produced (its shared object path is compiled in).
inline juce::File builtBundle()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("KELVO_VST3_BUNDLE", {});
    if (fromEnvironment.isNotEmpty())
        return juce::File (fromEnvironment);
    // <bundle>/Contents/x86_64-linux/<name>.so
    return juce::File (KELVO_VST3_MODULE_FILE).getParentDirectory().getParentDirectory().getParentDirectory();
}
