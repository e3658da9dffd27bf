#pragma once

#include "presets/PresetStore.h"
#include "tests/support/LayoutProcessor.h"
#include "tests/support/RoamingFolderRedirect.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

namespace PresetTesting
{

// The parameter state of the plug-in over a dummy processor.
struct ParameterHost
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    LayoutProcessor processor;
    juce::AudioProcessorValueTreeState& state = processor.state;

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = state.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    float plainValue (const juce::String& id) { return state.getRawParameterValue (id)->load(); }

    std::map<juce::String, float> allPlainValues()
    {
        std::map<juce::String, float> values;

        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                values[ranged->paramID] = plainValue (ranged->paramID);

        return values;
    }
};

// Points the user's application-data folder (through HOME on Linux, through the shell's folder setting
// on Windows) and the working directory at fresh temporary folders for the lifetime of the object, then
// restores both and removes the folders. The user's own folder may lie further down, in homeSubfolder.
class TemporaryHome
{
public:
    explicit TemporaryHome (const juce::String& homeSubfolder = {})
    {
        const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
        // Unique names: CTest runs the tests in parallel processes.
        const auto tag = juce::Uuid().toString();
        home = temp.getChildFile ("kelvo-presets-home-" + tag);
        workingDirectory = temp.getChildFile ("kelvo-presets-cwd-" + tag);
        const auto user = homeSubfolder.isEmpty() ? home : home.getChildFile (homeSubfolder);
        user.createDirectory();
        workingDirectory.createDirectory();

#if JUCE_WINDOWS
        // The path holds letters outside any ANSI code page, as a user name may. The shell reports no
        // folder that does not exist.
        roaming = user.getChildFile (juce::String::fromUTF8 ("Zo\xc3\xab \xc5\x81ukasz \xe6\x97\xa5\xe6\x9c\xac"))
                      .getChildFile ("AppData")
                      .getChildFile ("Roaming");
        roaming.createDirectory();
        redirect = std::make_unique<RoamingFolderRedirect> (roaming);
        EXPECT_TRUE (redirect->isInPlace());
#else
        roaming = user.getChildFile (".config");

        if (const char* old = std::getenv ("HOME"))
            oldHome = std::string (old);

        ::setenv ("HOME", user.getFullPathName().toRawUTF8(), 1);
#endif
        EXPECT_EQ (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory), roaming);
        oldWorkingDirectory = juce::File::getCurrentWorkingDirectory();
        workingDirectory.setAsCurrentWorkingDirectory();
    }

    ~TemporaryHome()
    {
        oldWorkingDirectory.setAsCurrentWorkingDirectory();

#if JUCE_WINDOWS
        redirect.reset();
#else
        if (oldHome.has_value())
            ::setenv ("HOME", oldHome->c_str(), 1);
        else
            ::unsetenv ("HOME");
#endif

        home.deleteRecursively();
        workingDirectory.deleteRecursively();
    }

    juce::File presetFolder() const { return roaming.getChildFile ("ZunoQ7").getChildFile ("Dunovek"); }

    // roaming: the application-data folder, ~/.config on Linux and the roaming folder on Windows
    juce::File home, workingDirectory, roaming;

private:
#if JUCE_WINDOWS
    std::unique_ptr<RoamingFolderRedirect> redirect;
#else
    std::optional<std::string> oldHome;
#endif
    juce::File oldWorkingDirectory;
};

// getChildFile would read a leading "~" as a home folder, so test files are placed by full path.
inline juce::File fileIn (const juce::File& folder, const juce::String& fileName)
{
    return juce::File (folder.getFullPathName() + "/" + fileName);
}

// Every file under a folder with its content, to show that an operation touched nothing else.
inline std::map<juce::String, juce::MemoryBlock> snapshotFiles (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> files;

    for (const auto& entry : juce::RangedDirectoryIterator (
             folder, true, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
    {
        juce::MemoryBlock content;

        if (!entry.isDirectory())
            entry.getFile().loadFileAsData (content);

        // Moved in: copying an empty block hands memcpy a null pointer.
        files[entry.getFile().getFullPathName()] = std::move (content);
    }

    return files;
}

// A preset store over the plug-in parameters, its files in a temporary home.
class PresetStoreFixture : public ::testing::Test
{
protected:
    TemporaryHome temporaryHome;
    ParameterHost host;
    PresetStore store { host.state, "Dunovek", ".q7ss" };

    juce::File presetFolder() const { return temporaryHome.presetFolder(); }
    juce::File presetFile (const juce::String& fileName) const { return fileIn (presetFolder(), fileName); }

    void writeFile (const juce::String& fileName, const juce::String& text) const
    {
        writeBytes (fileName, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    void writeBytes (const juce::String& fileName, const void* data, size_t size) const
    {
        ASSERT_TRUE (presetFile (fileName).replaceWithData (data, size)) << fileName;
    }

    static juce::String readText (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int)data.getSize());
    }
};
} // namespace PresetTesting
