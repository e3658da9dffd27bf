/*
 * Fixes the exact bytes that saveUserPresetFile writes and checks that the saved name reads back.
 * The expected file is the XML declaration, a blank line, the root tag, one PARAM line per
 * parameter sorted by id and the closing tag, each ending in CRLF. The root-tag cases vary the
 * name and the live root's midiLearnMap property to cover escaping and line wrapping. Each case
 * then reloads the file to show that the name round-trips.
 */
#include "tests/presets/PresetTestSupport.h"

using PresetTesting::PresetStoreFixture;

class PresetFileFormat : public PresetStoreFixture
{
};

namespace
{
// Reads each literal as UTF-8 and ends every line, including the last, with CRLF.
juce::String crlfLines (std::initializer_list<const char*> lines)
{
    juce::String text;

    for (auto* line : lines)
        text << juce::String (juce::CharPointer_UTF8 (line)) << "\r\n";

    return text;
}

// The state the plug-in starts in: factory preset 0 over the framework's child order.
const char* const paramLinesAfterInit[] = {
    "  <PARAM id=\"attack\" value=\"0.005000000819563866\"/>",
    "  <PARAM id=\"chorusDepth\" value=\"0.5\"/>",
    "  <PARAM id=\"chorusMix\" value=\"0.0\"/>",
    "  <PARAM id=\"chorusRate\" value=\"0.6000000238418579\"/>",
    "  <PARAM id=\"cutoff\" value=\"7999.9990234375\"/>",
    "  <PARAM id=\"decay\" value=\"0.2499999850988388\"/>",
    "  <PARAM id=\"drift\" value=\"0.300000011920929\"/>",
    "  <PARAM id=\"drive\" value=\"0.1000000014901161\"/>",
    "  <PARAM id=\"envAmount\" value=\"0.3499999940395355\"/>",
    "  <PARAM id=\"fAttack\" value=\"0.005000000819563866\"/>",
    "  <PARAM id=\"fDecay\" value=\"0.3499999642372131\"/>",
    "  <PARAM id=\"fRelease\" value=\"0.3999999165534973\"/>",
    "  <PARAM id=\"fSustain\" value=\"0.300000011920929\"/>",
    "  <PARAM id=\"filterSlope\" value=\"1.0\"/>",
    "  <PARAM id=\"gain\" value=\"0.699999988079071\"/>",
    "  <PARAM id=\"gateDepth\" value=\"0.8999999761581421\"/>",
    "  <PARAM id=\"gateOn\" value=\"0.0\"/>",
    "  <PARAM id=\"gatePattern\" value=\"1.0\"/>",
    "  <PARAM id=\"gateRate\" value=\"1.0\"/>",
    "  <PARAM id=\"gateSmooth\" value=\"0.25\"/>",
    "  <PARAM id=\"keytrack\" value=\"0.5\"/>",
    "  <PARAM id=\"lfoAmp\" value=\"0.0\"/>",
    "  <PARAM id=\"lfoDivision\" value=\"3.0\"/>",
    "  <PARAM id=\"lfoFilter\" value=\"0.0\"/>",
    "  <PARAM id=\"lfoPitch\" value=\"0.0\"/>",
    "  <PARAM id=\"lfoRate\" value=\"5.0\"/>",
    "  <PARAM id=\"lfoShape\" value=\"0.0\"/>",
    "  <PARAM id=\"lfoSync\" value=\"1.0\"/>",
    "  <PARAM id=\"mix\" value=\"0.550000011920929\"/>",
    "  <PARAM id=\"noiseLevel\" value=\"0.0\"/>",
    "  <PARAM id=\"oscModel\" value=\"0.0\"/>",
    "  <PARAM id=\"release\" value=\"0.3999999165534973\"/>",
    "  <PARAM id=\"resonance\" value=\"0.25\"/>",
    "  <PARAM id=\"reverbMix\" value=\"0.0\"/>",
    "  <PARAM id=\"reverbSize\" value=\"0.699999988079071\"/>",
    "  <PARAM id=\"spread\" value=\"0.6000000238418579\"/>",
    "  <PARAM id=\"subLevel\" value=\"0.25\"/>",
    "  <PARAM id=\"sustain\" value=\"0.699999988079071\"/>",
    "  <PARAM id=\"tight\" value=\"0.5\"/>",
    "  <PARAM id=\"voiceCount\" value=\"7.0\"/>",
    "  <PARAM id=\"width\" value=\"1.0\"/>",
};

// Only the root tag varies between cases; the declaration, blank line, PARAM lines and closing tag
// are fixed.
juce::String fileWithRootTag (const std::vector<const char*>& rootTagLines)
{
    juce::String text = crlfLines ({ "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "" });

    for (auto* line : rootTagLines)
        text << juce::String (juce::CharPointer_UTF8 (line)) << "\r\n";

    // The values are float parameter values printed at double precision, which is why a float 0.3
    // appears as 0.300000011920929.
    for (auto* line : paramLinesAfterInit)
        text << line << "\r\n";

    return text + "</PARAMS>\r\n";
}
} // namespace

TEST_F (PresetFileFormat, SavedFileMatchesTheFormatByteForByte)
{
    store.loadFactoryPreset (0);
    ASSERT_TRUE (store.saveUserPresetFile ("My Sound"));

    juce::MemoryBlock written;
    ASSERT_TRUE (presetFile ("My Sound.q7ss").loadFileAsData (written));

    const auto expected = fileWithRootTag ({ "<PARAMS presetName=\"My Sound\">" });
    const juce::MemoryBlock expectedBytes (expected.toRawUTF8(), expected.getNumBytesAsUTF8());
    // Compares whole byte blocks, so line ends, spacing and number formatting all count; the
    // failure message shows the text actually written.
    EXPECT_TRUE (written == expectedBytes) << readText (presetFile ("My Sound.q7ss"));
    EXPECT_EQ (store.getCurrentPresetName(), "My Sound");
    // Exactly one entry in the folder means the save left no temporary or extra file behind.
    EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// The root tag carries the live root's properties; names are escaped and long tags wrap. A
// wrapped attribute starts after the tag's indent of 7 spaces and the separating space.
struct RootTagCase
{
    const char* label;
    const char* name;
    const char* midiLearnMap; // nullptr: the live state has no such property
    std::vector<const char*> rootTagLines;
};

class SavedRootTag : public PresetStoreFixture, public ::testing::WithParamInterface<RootTagCase>
{
};

TEST_P (SavedRootTag, IsWrittenAndReadsBack)
{
    const auto& c = GetParam();
    store.loadFactoryPreset (0);

    // Sets the property on the live root; the root tag copies the root's properties, so an empty
    // value still appears as midiLearnMap="".
    if (c.midiLearnMap != nullptr)
        host.state.state.setProperty ("midiLearnMap", c.midiLearnMap, nullptr);

    const auto name = juce::String (juce::CharPointer_UTF8 (c.name));
    ASSERT_TRUE (store.saveUserPresetFile (name));

    const auto file = store.getUserPresetFile (name);
    EXPECT_EQ (readText (file), fileWithRootTag (c.rootTagLines));

    // Changing the name first proves that the reload, not leftover state, restores it, including
    // escaped and wrapped forms.
    store.setCurrentPresetName ("Other");
    store.loadUserPresetFile (file.getFileNameWithoutExtension());
    EXPECT_EQ (store.getCurrentPresetName(), name);
}

// A 47-byte name wraps midiLearnMap onto a second line indented 8 spaces, while a 46-byte name
// keeps one line. A long name alone never wraps, since wrapping happens only before a following
// attribute. &, ", <, > become entities, and ^, ` and é become numeric references.
INSTANTIATE_TEST_SUITE_P (PresetFiles, SavedRootTag,
    ::testing::Values (
        RootTagCase { "AfterHostRestore", "My Sound", "", { "<PARAMS presetName=\"My Sound\" midiLearnMap=\"\">" } },
        RootTagCase { "NonAscii", "Caf\xc3\xa9", nullptr, { "<PARAMS presetName=\"Caf&#233;\">" } },
        RootTagCase { "EscapedCharacters", "R&B \"<x>\" ^`", nullptr,
            { "<PARAMS presetName=\"R&amp;B &quot;&lt;x&gt;&quot; &#94;&#96;\">" } },
        RootTagCase { "LongNameWrapsBeforeTheNextAttribute", "Extremely Long Preset Name For A Big Trance Lead",
            "1=cutoff",
            { "<PARAMS presetName=\"Extremely Long Preset Name For A Big Trance Lead\"",
                "        midiLearnMap=\"1=cutoff\">" } },
        RootTagCase { "NameOf47BytesWraps", "Long Preset Name For A Big Uplifting Trance Ldx", "",
            { "<PARAMS presetName=\"Long Preset Name For A Big Uplifting Trance Ldx\"",
                "        midiLearnMap=\"\">" } },
        RootTagCase { "NameOf46BytesStaysOnOneLine", "Long Preset Name For A Big Uplifting Trance Ld", "",
            { "<PARAMS presetName=\"Long Preset Name For A Big Uplifting Trance Ld\" midiLearnMap=\"\">" } },
        RootTagCase { "LongNameAloneDoesNotWrap", "Extremely Long Preset Name For A Big Trance Lead", nullptr,
            { "<PARAMS presetName=\"Extremely Long Preset Name For A Big Trance Lead\">" } }),
    [] (const auto& info) { return std::string (info.param.label); });
