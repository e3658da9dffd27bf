#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

// Applies factory presets, keeps the current preset name in the parameter state ("presetName")
// and saves, lists, loads and deletes the user's preset files. Message thread and host thread
// only: everything here touches the state tree or the disk.
class PresetStore
{
public:
    using PresetValues = std::vector<std::pair<juce::String, float>>;

    // Creates <application data>/ZunoQ7/<productFolderName> for the user preset files.
    PresetStore (juce::AudioProcessorValueTreeState& valueTreeState, const juce::String& productFolderName,
        const juce::String& fileExtension);

    // Applies the factory preset at index and makes its name current; other indices do nothing.
    void loadFactoryPreset (int index);

    // Sets every parameter from the list (plain values, snapped to the parameter's range) or to
    // its default, each inside its own host gesture.
    void applyPresetValues (const PresetValues& values);

    // The state's "presetName", or "Custom" when it has none.
    juce::String getCurrentPresetName() const;
    void setCurrentPresetName (const juce::String& name);

    // The file a preset of this name is saved to: its legal file name plus the extension,
    // always directly inside the preset folder.
    juce::File getUserPresetFile (const juce::String& name) const;

    // Writes the current state under name and makes name current; false when the whole file could not
    // be written, and then an earlier file of that name and the current name stay as they were. A name
    // that is not savable is refused before anything changes.
    bool saveUserPresetFile (const juce::String& name);

    // False for a name whose legal file name is empty (only characters a file name cannot hold), or
    // is one the platform reserves for a device (CON, NUL, COM1 ... on Windows).
    static bool isSavableName (const juce::String& name);

    // Names of the preset files in the folder, in natural order: regular files and links to
    // them, never FIFOs, devices, folders or dangling links. Listing and saving also clear away the
    // temporaries of saves that were killed half way.
    juce::StringArray listUserPresetNames() const;
    bool isUserPreset (const juce::String& name) const;

    // Replaces the state with the file's; a missing, unreadable or foreign file, or one that is no
    // regular file, changes nothing.
    void loadUserPresetFile (const juce::String& name);

    // Deletes the preset's file and sets the current name to "Custom".
    void deleteUserPresetFile (const juce::String& name);

private:
    juce::File fileInFolder (const juce::String& fileName) const;
    juce::File existingPresetFile (const juce::String& name) const;

    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::File userPresetFolder;
    juce::String fileExtension;

    JUCE_DECLARE_NON_COPYABLE (PresetStore)
};
