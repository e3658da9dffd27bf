#include "editor/ShellRoamingAppDataFolder.h"

#if JUCE_WINDOWS
 #include "state/WindowsApi.h"

 #include <shlobj.h>

juce::File shellRoamingAppDataFolder()
{
    // Wide characters throughout, so that a user name outside the ANSI code page survives. No owner window
    // and no folder creation: whoever writes below it creates what it needs.
    WCHAR path[MAX_PATH + 1] {};

    if (!::SHGetSpecialFolderPathW (nullptr, path, CSIDL_APPDATA, FALSE))
        return {};

    const juce::String text (path);
    return juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File();
}
#else
juce::File shellRoamingAppDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}
#endif
