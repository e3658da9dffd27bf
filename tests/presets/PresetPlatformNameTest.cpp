#include "presets/AppDataFolder.h"
#include "tests/presets/PresetTestSupport.h"

using PresetTesting::PresetStoreFixture;

namespace
{
class PresetPlatformTest : public PresetStoreFixture
{
protected:
    // Saves the current state under name after loading factory preset index, and returns its values.
    std::map<juce::String, float> saveFactoryPresetAs (int index, const juce::String& name)
    {
        store.loadFactoryPreset (index);
        EXPECT_TRUE (store.saveUserPresetFile (name)) << name;
        return host.allPlainValues();
    }

    void expectLoadsBack (const juce::String& name, const std::map<juce::String, float>& values)
    {
        store.loadFactoryPreset (0);
        store.loadUserPresetFile (name);
        EXPECT_EQ (store.getCurrentPresetName(), name);
        EXPECT_EQ (host.allPlainValues(), values) << name;
    }
};
} // namespace

// The log and the presets both take the one application-data lookup: it must find the user's roaming
// folder, also when its path holds letters outside the ANSI code page.
TEST_F (PresetPlatformTest, LogAndPresetsShareTheRoamingFolder)
{
    EXPECT_EQ (getAppDataFolder(), temporaryHome.roaming);
    EXPECT_EQ (store.getUserPresetFile ("Bass").getParentDirectory(), presetFolder());
    EXPECT_TRUE (presetFolder().isDirectory());

    const auto values = saveFactoryPresetAs (4, juce::String::fromUTF8 ("Zo\xc3\xab"));
    EXPECT_EQ (store.listUserPresetNames(), juce::StringArray (juce::String::fromUTF8 ("Zo\xc3\xab")));
    expectLoadsBack (juce::String::fromUTF8 ("Zo\xc3\xab"), values);
}

class DeviceName : public PresetPlatformTest, public ::testing::WithParamInterface<const char*>
{
};

// Windows opens a device for these names in any folder and with any extension, so the store refuses them
// before anything changes; elsewhere they are names like any other.
TEST_P (DeviceName, IsRefusedOnWindowsAndNeverReachesTheDevice)
{
    const auto name = juce::String::fromUTF8 (GetParam());
    const auto kept = saveFactoryPresetAs (3, "Keep");
    const auto filesBefore = PresetTesting::snapshotFiles (temporaryHome.home);
    store.setCurrentPresetName ("Before");

#if JUCE_WINDOWS
    EXPECT_FALSE (PresetStore::isSavableName (name));
    EXPECT_EQ (store.getUserPresetFile (name), juce::File());
    EXPECT_FALSE (store.saveUserPresetFile (name));
    EXPECT_EQ (store.getCurrentPresetName(), "Before");
    EXPECT_EQ (PresetTesting::snapshotFiles (temporaryHome.home), filesBefore);

    store.loadUserPresetFile (name);
    EXPECT_EQ (store.getCurrentPresetName(), "Before");
    EXPECT_EQ (host.allPlainValues(), kept);

    store.deleteUserPresetFile (name);
    EXPECT_EQ (PresetTesting::snapshotFiles (temporaryHome.home), filesBefore);
    EXPECT_EQ (store.listUserPresetNames(), juce::StringArray ("Keep"));
#else
    const auto values = saveFactoryPresetAs (7, name);
    expectLoadsBack (name, values);
    EXPECT_EQ (store.listUserPresetNames().size(), 2);
#endif

    expectLoadsBack ("Keep", kept);
}

INSTANTIATE_TEST_SUITE_P (PresetStore, DeviceName,
    ::testing::Values ("CON", "nul", "PRN", "AUX", "COM1", "LPT1", "Com1.txt", "LPT1 ", "CON.", "con.q7ss", "Aux. ",
        "lpt9.mid", "COM0", "COM\xc2\xb9"));

// The extension follows every name, so a name's own trailing dots or spaces never end the file name and
// Windows strips nothing: each of these is a file of its own and reads back under its own name.
TEST_F (PresetPlatformTest, TrailingDotsAndSpacesKeepTheirOwnFiles)
{
    const juce::StringArray names { "Lead.", "Pad ", "Bass. . ", "Pad", "Lead" };
    std::map<juce::String, std::map<juce::String, float>> saved;

    for (int i = 0; i < names.size(); ++i)
        saved[names[i]] = saveFactoryPresetAs (2 + 3 * i, names[i]);

    auto listed = store.listUserPresetNames();
    listed.sort (false);
    auto expected = names;
    expected.sort (false);
    EXPECT_EQ (listed, expected);

    for (const auto& [name, values] : saved)
        expectLoadsBack (name, values);

    store.deleteUserPresetFile ("Pad ");
    EXPECT_FALSE (store.isUserPreset ("Pad "));
    EXPECT_TRUE (store.isUserPreset ("Pad"));
}

// Windows file names ignore case: the second save replaces the first, and the one listed preset holds it.
TEST_F (PresetPlatformTest, NamesDifferingOnlyInCase)
{
    const auto first = saveFactoryPresetAs (5, "Lead");
    const auto second = saveFactoryPresetAs (9, "LEAD");
    ASSERT_NE (first, second);
    const auto listed = store.listUserPresetNames();

#if JUCE_WINDOWS
    ASSERT_EQ (listed.size(), 1);
    EXPECT_TRUE (listed[0].equalsIgnoreCase ("Lead")) << listed[0];
    store.loadFactoryPreset (0);
    store.loadUserPresetFile (listed[0]);
    EXPECT_EQ (host.allPlainValues(), second);
    EXPECT_EQ (store.getCurrentPresetName(), "LEAD");
#else
    EXPECT_EQ (listed.size(), 2);
    expectLoadsBack ("Lead", first);
    expectLoadsBack ("LEAD", second);
#endif
}

namespace
{
// About 100 characters of folders between the temporary folder and the user's own: the roaming folder
// stays within the shell's 260 characters, the preset's path runs well past them.
juce::String deepFolders()
{
    juce::StringArray parts;

    for (int i = 0; i < 3; ++i)
        parts.add ("folder-" + juce::String (i) + "-" + juce::String::repeatedString ("d", 25));

    return parts.joinIntoString (juce::File::getSeparatorString());
}

class DeepApplicationData : public ::testing::Test
{
protected:
    PresetTesting::TemporaryHome temporaryHome { deepFolders() };
    PresetTesting::ParameterHost host;
    PresetStore store { host.state, "Dunovek", ".q7ss" };
};
} // namespace

// The longest legal name below a deep folder: the save either works in full, or says it failed and
// changes nothing, least of all the other preset beside it.
TEST_F (DeepApplicationData, LongestNameSavesOrFailsCleanly)
{
    const auto longName = juce::String::repeatedString ("N", 140);
    const auto fileName = juce::File::createLegalFileName (longName) + ".q7ss";
    ASSERT_EQ (fileName.length(), 128 + 5);
    EXPECT_GT (temporaryHome.roaming.getFullPathName().length(), 150);
    EXPECT_EQ (store.getUserPresetFile ("Keep").getParentDirectory(), temporaryHome.presetFolder());
    EXPECT_GT (temporaryHome.presetFolder().getFullPathName().length() + 1 + fileName.length(), 260);

    store.loadFactoryPreset (6);
    const bool keepSaved = store.saveUserPresetFile ("Keep");
    const auto kept = host.allPlainValues();
    const auto filesBefore = PresetTesting::snapshotFiles (temporaryHome.home);

    store.loadFactoryPreset (11);
    const auto values = host.allPlainValues();
    store.setCurrentPresetName ("Before");
    const bool saved = store.saveUserPresetFile (longName);

    if (saved)
    {
        EXPECT_EQ (store.getCurrentPresetName(), longName);
        EXPECT_TRUE (store.isUserPreset (juce::File::createLegalFileName (longName)));
        store.loadFactoryPreset (0);
        store.loadUserPresetFile (longName);
        EXPECT_EQ (host.allPlainValues(), values);
        EXPECT_EQ (store.getCurrentPresetName(), longName);
    }
    else
    {
        EXPECT_EQ (store.getCurrentPresetName(), "Before");
        EXPECT_EQ (PresetTesting::snapshotFiles (temporaryHome.home), filesBefore);
    }

    if (keepSaved)
    {
        store.loadUserPresetFile ("Keep");
        EXPECT_EQ (host.allPlainValues(), kept);
    }

    std::cout << "[ RESULT   ] deep preset saved: " << (keepSaved ? "yes" : "no") << ", longest name saved: "
              << (saved ? "yes" : "no") << std::endl;
}
