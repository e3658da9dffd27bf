/*
 * Forwards the application-data folder lookup to the platform file helpers.
 */
#include "presets/AppDataFolder.h"

#include "state/PlatformFiles.h"

juce::File getAppDataFolder()
{
    return PlatformFiles::roamingAppDataFolder();
}
