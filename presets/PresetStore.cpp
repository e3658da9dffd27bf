#include "presets/PresetStore.h"

#include "presets/AppDataFolder.h"
#include "presets/FactoryPreset.h"
#include "presets/PresetFileWriter.h"
#include "state/PlatformFiles.h"
#include "state/SavedTreeReader.h"
#include "state/SavedXmlReader.h"
#include "state/XmlCharacters.h"

#include <algorithm>

namespace
{
const juce::Identifier presetNameId ("presetName");
const char* const customPresetName = "Custom";

using PlatformFiles::isRegularFile;

juce::File presetFolderBelow (const juce::File& appData, const juce::String& productFolderName)
{
    // Without an application-data folder there is no preset folder: a path built on the empty one would
    // land at the root of the drive.
    return appData == juce::File() ? juce::File() : appData.getChildFile ("ZunoQ7").getChildFile (productFolderName);
}
} // namespace

PresetStore::PresetStore (
    juce::AudioProcessorValueTreeState& state, const juce::String& productFolderName, const juce::String& extension)
    : valueTreeState (state)
    , userPresetFolder (presetFolderBelow (getAppDataFolder(), productFolderName))
    , fileExtension (extension)
{
    userPresetFolder.createDirectory();
}

void PresetStore::loadFactoryPreset (int index)
{
    const auto& presets = getFactoryPresets();

    if ((size_t)(unsigned int)index >= presets.size())
        return;

    const auto& preset = presets[(size_t)index];
    applyPresetValues (preset.values);
    setCurrentPresetName (preset.name);
}

void PresetStore::applyPresetValues (const PresetValues& values)
{
    for (auto* parameter : valueTreeState.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            continue;

        auto normalised = ranged->getDefaultValue();
        const auto match = std::find_if (
            values.begin(), values.end(), [ranged] (const auto& pair) { return pair.first == ranged->paramID; });

        if (match != values.end())
            normalised = ranged->convertTo0to1 (match->second);

        ranged->beginChangeGesture();
        ranged->setValueNotifyingHost (normalised);
        ranged->endChangeGesture();
    }
}

juce::String PresetStore::getCurrentPresetName() const
{
    return valueTreeState.state.getProperty (presetNameId, customPresetName).toString();
}

void PresetStore::setCurrentPresetName (const juce::String& name)
{
    if (valueTreeState.state.isValid())
        valueTreeState.state.setProperty (presetNameId, name, nullptr);
}

juce::File PresetStore::fileInFolder (const juce::String& fileName) const
{
    // A name the platform sends to a device must never be opened, written or deleted.
    if (PlatformFiles::isDeviceFileName (fileName))
        return {};

    // getChildFile would take a name starting with "~" for a home folder and hand back a path
    // relative to the working directory, so the path is joined here and checked.
    const juce::File file (userPresetFolder.getFullPathName() + juce::File::getSeparatorString() + fileName);
    return file.getParentDirectory() == userPresetFolder ? file : juce::File();
}

juce::File PresetStore::getUserPresetFile (const juce::String& name) const
{
    return fileInFolder (juce::File::createLegalFileName (name) + fileExtension);
}

juce::File PresetStore::existingPresetFile (const juce::String& name) const
{
    // A file copied in by hand may carry characters that legal names drop (a comma, say). It is
    // listed under its own name, so that name has to reach it too.
    if (name.isNotEmpty() && !name.containsAnyOf ("/\\") && name != "." && name != "..")
    {
        const auto exact = fileInFolder (name + fileExtension);

        if (isRegularFile (exact))
            return exact;
    }

    return getUserPresetFile (name);
}

bool PresetStore::saveUserPresetFile (const juce::String& name)
{
    const auto file = getUserPresetFile (name);

    // A name with nothing legal in it would write a bare ".q7ss", listed under that text and then
    // neither loadable nor deletable by it; such a save is refused before anything changes.
    if (!isSavableName (name) || file == juce::File())
        return false;

    auto copy = valueTreeState.copyState();
    copy.setProperty (presetNameId, name, nullptr);
    const auto xml = copy.createXml();

    if (xml == nullptr)
        return false;

    XmlCharacters::replaceIllegal (*xml);

    // The whole document first, so that the file gets it in one checked write.
    juce::MemoryOutputStream document;
    xml->writeTo (document, {});

    PresetFileWriter::removeStaleTemporaries (userPresetFolder, fileExtension);

    // Only a written file may become current: a name without its file would let DELETE remove an
    // older file of that name.
    if (!PresetFileWriter::writeReplacing (document.getData(), document.getDataSize(), file))
        return false;

    setCurrentPresetName (name);
    return true;
}

bool PresetStore::isSavableName (const juce::String& name)
{
    const auto fileName = juce::File::createLegalFileName (name);
    return fileName.isNotEmpty() && !PlatformFiles::isDeviceFileName (fileName);
}

juce::StringArray PresetStore::listUserPresetNames() const
{
    PresetFileWriter::removeStaleTemporaries (userPresetFolder, fileExtension);

    juce::StringArray names;

    for (const auto& file : userPresetFolder.findChildFiles (juce::File::findFiles, false, "*" + fileExtension))
        if (isRegularFile (file))
            names.add (file.getFileNameWithoutExtension());

    names.sortNatural();
    return names;
}

bool PresetStore::isUserPreset (const juce::String& name) const
{
    return listUserPresetNames().contains (name);
}

void PresetStore::loadUserPresetFile (const juce::String& name)
{
    const auto file = existingPresetFile (name);

    if (!isRegularFile (file))
        return;

    const auto xml = SavedXmlReader::read (file);

    if (xml == nullptr)
        return;

    const auto tree = SavedTreeReader::treeFromXml (*xml);

    if (!tree.isValid() || tree.getType() != valueTreeState.state.getType())
        return;

    valueTreeState.replaceState (tree);
    setCurrentPresetName (tree.hasProperty (presetNameId) ? tree[presetNameId].toString() : name);
}

void PresetStore::deleteUserPresetFile (const juce::String& name)
{
    existingPresetFile (name).deleteFile();
    setCurrentPresetName (customPresetName);
}
