// Every name a preset file is saved under must load again, whatever characters it holds.

#include "presets/PresetStore.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/support/SavedTextCases.h"

using PresetTesting::PresetStoreFixture;
using SavedTextCases::codePointsOf;

namespace
{
class PresetSavedText : public PresetStoreFixture, public ::testing::WithParamInterface<SavedTextCases::Case>
{
protected:
    // A file name free of the characters under test, so that only the text inside is tried.
    static constexpr const char* fileName = "Saved Text.q7ss";
};

// Windows file names hold no control characters and no halves of a surrogate pair.
bool fitsAFileName (const juce::String& name)
{
#if JUCE_WINDOWS
    for (auto c : name)
        if (c < 0x20 || (c >= 0xd800 && c <= 0xdfff))
            return false;
#endif
    return name.isNotEmpty();
}
} // namespace

TEST_P (PresetSavedText, SavedPresetLoadsAgain)
{
    const auto name = GetParam().writtenText();
    store.loadFactoryPreset (12);
    host.parameter ("cutoff").setValueNotifyingHost (host.parameter ("cutoff").convertTo0to1 (3500.0f));
    const auto saved = host.allPlainValues();

    // A name the platform's file names cannot hold fails cleanly: no file, and the name stays as it was.
    if (!fitsAFileName (name))
    {
        store.setCurrentPresetName ("Before");
        EXPECT_FALSE (store.saveUserPresetFile (name));
        EXPECT_EQ (store.getCurrentPresetName(), "Before");
        EXPECT_TRUE (store.listUserPresetNames().isEmpty());
        EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
        return;
    }

    ASSERT_TRUE (store.saveUserPresetFile (name));

    const auto file = store.getUserPresetFile (name);
    ASSERT_TRUE (file.existsAsFile());
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), GetParam().readBackText())
        << codePointsOf (xml->getStringAttribute ("presetName"));

    store.loadFactoryPreset (0);
    ASSERT_NE (host.allPlainValues(), saved);
    store.loadUserPresetFile (name);

    EXPECT_EQ (host.allPlainValues(), saved);
    EXPECT_EQ (store.getCurrentPresetName(), GetParam().readBackText()) << codePointsOf (store.getCurrentPresetName());
}

// Files saved before such names were cleaned hold the framework's numeric references to them.
TEST_P (PresetSavedText, FileWithTheFrameworksReferencesLoads)
{
    juce::XmlElement preset ("PARAMS");
    preset.setAttribute ("presetName", GetParam().writtenText());
    auto* cutoff = preset.createNewChildElement ("PARAM");
    cutoff->setAttribute ("id", "cutoff");
    cutoff->setAttribute ("value", 3500.0);
    ASSERT_TRUE (preset.writeTo (presetFile (fileName)));

    store.loadUserPresetFile ("Saved Text");

    EXPECT_EQ (store.getCurrentPresetName(), GetParam().readBackText()) << codePointsOf (store.getCurrentPresetName());
    EXPECT_FLOAT_EQ (host.plainValue ("cutoff"), 3500.0f);
}

INSTANTIATE_TEST_SUITE_P (PresetStore, PresetSavedText, ::testing::ValuesIn (SavedTextCases::all()),
    [] (const auto& info) { return std::string (info.param.label); });
