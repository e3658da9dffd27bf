#pragma once

#include <juce_core/juce_core.h>

// A path as the test program sees it. The Windows build runs under Wine, whose Z: drive is the Unix root, so a
// Unix path (compiled in, or from the environment) is reached through it.
inline juce::File fileAt (juce::String path)
{
#if JUCE_WINDOWS
    if (path.startsWithChar ('/'))
        path = "Z:" + path.replaceCharacter ('/', '\\');
#endif
    return juce::File (path);
}

// The bundle under test: KELVO_VST3_BUNDLE from the environment when set,
// else the one this build produced (its module file's path is compiled in).
inline juce::File builtBundle()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("KELVO_VST3_BUNDLE", {});
    if (fromEnvironment.isNotEmpty())
        return fileAt (fromEnvironment);
    // <bundle>/Contents/<architecture>/<module file>
    return fileAt (KELVO_VST3_MODULE_FILE).getParentDirectory().getParentDirectory().getParentDirectory();
}
