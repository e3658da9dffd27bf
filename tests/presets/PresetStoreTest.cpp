/*
 * Tests the preset store against a fixture host holding a processor, its parameter state and a
 * temporary home folder. They cover factory preset loading and the host gestures it sends, how a
 * value list is clamped, rounded and completed with defaults, and how the current name reads when
 * absent or empty. Further tests cover saving under legal file names, natural-order listing,
 * loading and refusing files, deleting, and names that try to leave the preset folder. Entries
 * that are not regular preset files (folders, pipes, links) and the leftover temporary of a save
 * must never count as presets. HostRecorder counts gestures per parameter, and CreatedEntries,
 * built once per platform, records which names a save creates in the folder.
 */
#include "engine/OscillatorModels.h"
#include "presets/FactoryPreset.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/support/FifoFeeder.h"

#if !JUCE_WINDOWS
 #include <sys/inotify.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

using PresetTesting::PresetStoreFixture;

namespace
{
// Counts the gestures and host-notified changes each parameter sends.
class HostRecorder : public juce::AudioProcessorListener
{
public:
    // Registers in the constructor and unregisters in the destructor, so callbacks reach the
    // recorder only while it lives. Changes made before it is built are not counted.
    explicit HostRecorder (juce::AudioProcessor& p)
        : processor (p)
    {
        processor.addListener (this);
    }
    ~HostRecorder() override { processor.removeListener (this); }

    // The maps are keyed by parameter index, and operator[] starts a missing index at zero. An
    // index therefore appears only once it has sent an event, so a map's size is the number of
    // parameters that sent that kind of event.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }

    std::map<int, int> begins, ends, changes;

private:
    juce::AudioProcessor& processor;
};

// Ids the factory preset test expects back at their defaults after factory preset 0 is loaded,
// whatever value they held before.
const char* const gateIds[] = { "gateOn", "gatePattern", "gateRate", "gateDepth", "gateSmooth" };
} // namespace

class PresetStoreTest : public PresetStoreFixture
{
protected:
    // Moves every parameter away from both its default and preset 0.
    void setEveryParameterAwayFromDefault()
    {
        for (auto* p : host.processor.getParameters())
        {
            // Picks the end of the normalised range farther from the default: a default of 0.3
            // gives 1.0, and 0.5 or more gives 0.0. Each parameter thus ends at least half the
            // range from its default.
            const auto target = p->getDefaultValue() < 0.5f ? 1.0f : 0.0f;
            p->setValueNotifyingHost (target);
        }
    }

    // Converts the normalised default to plain units, since host.plainValue and the preset value
    // lists compare in plain units.
    float defaultPlainValue (const juce::String& id)
    {
        auto& p = host.parameter (id);
        return p.convertFrom0to1 (p.getDefaultValue());
    }
};

TEST_F (PresetStoreTest, ConstructionCreatesThePresetFolderUnderApplicationData)
{
    EXPECT_TRUE (presetFolder().isDirectory());
    EXPECT_EQ (store.getUserPresetFile ("Bass"), presetFolder().getChildFile ("Bass.q7ss"));
}

TEST_F (PresetStoreTest, FactoryPresetIndexOutsideTheTableChangesNothing)
{
    setEveryParameterAwayFromDefault();
    store.setCurrentPresetName ("Mine");
    const auto before = host.allPlainValues();
    // Built after the setup above, so it counts only what the out-of-range loads send.
    HostRecorder recorder (host.processor);

    // These cover negatives, an index just past the table and the smallest int, so no index wraps
    // around into a valid entry.
    for (int index : { -1, 23, 1000, std::numeric_limits<int>::min() })
    {
        store.loadFactoryPreset (index);
        EXPECT_EQ (host.allPlainValues(), before) << index;
        EXPECT_EQ (store.getCurrentPresetName(), "Mine") << index;
    }

    EXPECT_TRUE (recorder.begins.empty());
    EXPECT_TRUE (recorder.changes.empty());
}

TEST_F (PresetStoreTest, FactoryPresetSetsItsValuesAndResetsTheRestInOneGesturePerParameter)
{
    setEveryParameterAwayFromDefault();
    HostRecorder recorder (host.processor);

    // The parameters were first moved away from default, so each one really changes here, whether
    // its value comes from the preset or from its default.
    store.loadFactoryPreset (0);

    const auto numParameters = host.processor.getParameters().size();
    // The size of begins is the count of parameters that began a gesture, so equality means every
    // parameter sent one.
    ASSERT_EQ ((int)recorder.begins.size(), numParameters);

    for (int index = 0; index < numParameters; ++index)
    {
        EXPECT_EQ (recorder.begins[index], 1) << index;
        EXPECT_EQ (recorder.ends[index], 1) << index;
        EXPECT_EQ (recorder.changes[index], 1) << index;
    }

    // The tolerance is relative plus a small absolute part, so values near zero still get a
    // margin: for 12000 it is about 0.012.
    for (const auto& [id, value] : getFactoryPresets()[0].values)
        EXPECT_NEAR (host.plainValue (id), value, std::abs (value) * 1.0e-6f + 1.0e-6f) << id;

    for (auto* id : gateIds)
        EXPECT_EQ (host.plainValue (id), defaultPlainValue (id)) << id;

    EXPECT_EQ (store.getCurrentPresetName(), "Q7 Init");
}

TEST_F (PresetStoreTest, GestureIsSentAlsoWhenTheValueStaysTheSame)
{
    store.loadFactoryPreset (3);
    HostRecorder recorder (host.processor);
    // The recorder starts after the first load, so the second load sets equal values and must
    // still end one gesture per parameter.
    store.loadFactoryPreset (3);
    EXPECT_EQ ((int)recorder.ends.size(), host.processor.getParameters().size());
}

struct ValueListCase
{
    const char* label;
    PresetStore::PresetValues values;
    const char* id;
    float expected; // plain value after applying the list
};

class AppliedValueList : public PresetStoreTest, public ::testing::WithParamInterface<ValueListCase>
{
};

TEST_P (AppliedValueList, SetsTheSnappedValue)
{
    setEveryParameterAwayFromDefault();
    // Moving every parameter away from default first means a result equal to the default proves a
    // reset, not a leftover value.
    store.applyPresetValues (GetParam().values);
    EXPECT_FLOAT_EQ (host.plainValue (GetParam().id), GetParam().expected);
}

// The cases check these values: 50000 clamps to cutoff's top of 12000, -3 clamps to lfoRate's
// 0.05, and 6.6 rounds to 7. A choice of 9 clamps to the last model, and a bool of 0.8 becomes 1.
// Of two "mix" pairs the first, 0.25, is kept. "Mix" matches nothing, so mix returns to its
// default of 0.5. A list without "tight" resets it to 0.5, and an unknown id is skipped while
// "drive" still applies.
INSTANTIATE_TEST_SUITE_P (PresetStore, AppliedValueList,
    ::testing::Values (ValueListCase { "AboveRangeIsClamped", { { "cutoff", 50000.0f } }, "cutoff", 12000.0f },
        ValueListCase { "BelowRangeIsClamped", { { "lfoRate", -3.0f } }, "lfoRate", 0.05f },
        ValueListCase { "IntIsRounded", { { "voiceCount", 6.6f } }, "voiceCount", 7.0f },
        ValueListCase { "ChoiceIsRoundedAndClamped", { { "oscModel", 9.0f } }, "oscModel",
            static_cast<float> (OscillatorModels::count - 1) },
        ValueListCase { "BoolIsRounded", { { "gateOn", 0.8f } }, "gateOn", 1.0f },
        ValueListCase { "FirstPairOfAnIdWins", { { "mix", 0.25f }, { "mix", 0.75f } }, "mix", 0.25f },
        ValueListCase { "IdsMatchCaseSensitively", { { "Mix", 0.25f } }, "mix", 0.5f },
        ValueListCase { "LeftOutReturnsToDefault", { { "spread", 0.1f } }, "tight", 0.5f },
        ValueListCase { "UnknownIdsAreIgnored", { { "nothing", 1.0f }, { "drive", 0.125f } }, "drive", 0.125f }),
    [] (const auto& info) { return std::string (info.param.label); });

TEST_F (PresetStoreTest, CurrentNameIsCustomWhileAbsentAndMayBeEmpty)
{
    // With the property gone the name reads "Custom". Setting an empty name stores a real empty
    // property, which reads back as "" and not as "Custom".
    host.state.state.removeProperty ("presetName", nullptr);
    EXPECT_EQ (store.getCurrentPresetName(), "Custom");

    store.setCurrentPresetName ("");
    EXPECT_EQ (store.getCurrentPresetName(), "");
    EXPECT_TRUE (host.state.state.hasProperty ("presetName"));
}

TEST_F (PresetStoreTest, SaveUsesTheLegalFileNameAndKeepsTheNameInTheFile)
{
    store.loadFactoryPreset (0);
    // The colon cannot appear in a legal file name, so the file is AB.q7ss and is listed as "AB".
    // The attribute inside the file and the current name keep "A:B".
    ASSERT_TRUE (store.saveUserPresetFile ("A:B"));

    EXPECT_TRUE (presetFile ("AB.q7ss").existsAsFile());
    EXPECT_TRUE (readText (presetFile ("AB.q7ss")).contains ("<PARAMS presetName=\"A:B\">"));
    EXPECT_EQ (store.listUserPresetNames(), juce::StringArray ("AB"));
    EXPECT_EQ (store.getCurrentPresetName(), "A:B");
}

TEST_F (PresetStoreTest, SaveUnderAnExistingNameReplacesTheWholeFile)
{
    store.loadFactoryPreset (0);
    // A long midiLearnMap makes the first file clearly larger. If the second save left the tail of
    // the first file in place, the length and end checks below would fail.
    host.state.state.setProperty ("midiLearnMap", juce::String::repeatedString ("1=cutoff ", 40), nullptr);
    ASSERT_TRUE (store.saveUserPresetFile ("Lead"));
    const auto first = readText (presetFile ("Lead.q7ss"));

    host.state.state.removeProperty ("midiLearnMap", nullptr);
    store.loadFactoryPreset (1);
    const auto secondValues = host.allPlainValues();
    ASSERT_TRUE (store.saveUserPresetFile ("Lead"));
    const auto second = readText (presetFile ("Lead.q7ss"));

    EXPECT_LT (second.length(), first.length());
    EXPECT_FALSE (second.contains ("midiLearnMap"));
    // The file must end exactly at its closing tag and its line break, and the folder must hold
    // only this one entry, so no temporary is left behind.
    EXPECT_TRUE (second.endsWith ("</PARAMS>\r\n"));
    EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    store.loadFactoryPreset (5);
    store.loadUserPresetFile ("Lead");
    EXPECT_EQ (host.allPlainValues(), secondValues);
}

TEST_F (PresetStoreTest, SaveDoesNotTouchTheLiveTreeBeyondTheName)
{
    store.loadFactoryPreset (0);
    // Snapshots before and after the save. Once the old presetName is put back into the later
    // copy, the trees must be equal, so the save changed nothing but the name.
    const auto before = host.state.copyState();
    ASSERT_TRUE (store.saveUserPresetFile ("Snapshot"));

    auto after = host.state.copyState();
    EXPECT_EQ (after["presetName"].toString(), "Snapshot");
    after.setProperty ("presetName", before["presetName"], nullptr);
    EXPECT_TRUE (after.isEquivalentTo (before));
}

TEST_F (PresetStoreTest, ListIsNaturallySortedAndSkipsFoldersAndOtherFiles)
{
    // Only the .q7ss files count. notes.txt and Lead.q7ss.bak have other extensions, and the
    // directory X.q7ss and the file inside it must be skipped too.
    for (auto* name : { "Pad 10.q7ss", "pad 2.q7ss", "Bass.q7ss", "notes.txt", "Lead.q7ss.bak" })
        writeFile (name, "<PARAMS/>");

    ASSERT_TRUE (presetFile ("X.q7ss").createDirectory());
    ASSERT_TRUE (presetFile ("X.q7ss").getChildFile ("Inner.q7ss").replaceWithText ("<PARAMS/>"));

    // In natural order, case-insensitive and numeric: "pad 2" sorts before "Pad 10" because 2 is
    // less than 10, even though the text "10" sorts before "2".
    const juce::StringArray expected { "Bass", "pad 2", "Pad 10" };
    EXPECT_EQ (store.listUserPresetNames(), expected);

    EXPECT_TRUE (store.isUserPreset ("Bass"));
    // The lookup is case-sensitive here, so "bass" does not match Bass.q7ss.
    EXPECT_FALSE (store.isUserPreset ("bass"));
    EXPECT_FALSE (store.isUserPreset ("X"));
    EXPECT_FALSE (store.isUserPreset ("Inner"));
}

TEST_F (PresetStoreTest, ListOfAMissingFolderIsEmpty)
{
    // With the folder deleted, listing gives nothing and a save fails without recreating the
    // folder. The current name stays as set.
    ASSERT_TRUE (presetFolder().deleteRecursively());
    EXPECT_TRUE (store.listUserPresetNames().isEmpty());
    store.setCurrentPresetName ("Kept");
    EXPECT_FALSE (store.saveUserPresetFile ("Lost"));
    EXPECT_EQ (store.getCurrentPresetName(), "Kept");
}

TEST_F (PresetStoreTest, LoadRoundTripsEveryParameter)
{
    store.loadFactoryPreset (16);
    const auto saved = host.allPlainValues();
    ASSERT_TRUE (store.saveUserPresetFile ("Pump"));

    store.loadFactoryPreset (19);
    // Presets 16 and 19 must differ, or the round trip below would pass without reading the file.
    ASSERT_NE (host.allPlainValues(), saved);

    store.loadUserPresetFile ("Pump");
    EXPECT_EQ (host.allPlainValues(), saved);
    EXPECT_EQ (store.getCurrentPresetName(), "Pump");
}

TEST_F (PresetStoreTest, LoadTakesTheNameFromTheFileOrElseFromItsFileName)
{
    // A presetName attribute wins over the file name. Without one, the file name without its
    // extension becomes the current name.
    writeFile ("Renamed.q7ss", "<PARAMS presetName=\"Inside\"><PARAM id=\"mix\" value=\"0.125\"/></PARAMS>");
    writeFile ("Plain.q7ss", "<PARAMS><PARAM id=\"mix\" value=\"0.875\"/></PARAMS>");

    store.loadUserPresetFile ("Renamed");
    EXPECT_EQ (store.getCurrentPresetName(), "Inside");
    EXPECT_FLOAT_EQ (host.plainValue ("mix"), 0.125f);

    store.loadUserPresetFile ("Plain");
    EXPECT_EQ (store.getCurrentPresetName(), "Plain");
    EXPECT_FLOAT_EQ (host.plainValue ("mix"), 0.875f);
}

TEST_F (PresetStoreTest, LoadOfAFileWithoutCutoffResetsCutoffAndTakesTheRest)
{
    store.loadFactoryPreset (13);
    ASSERT_TRUE (store.saveUserPresetFile ("Ethereal"));
    const auto saved = host.allPlainValues();

    auto text = readText (presetFile ("Ethereal.q7ss"));
    // Takes the cutoff line together with its "\r\n", so removing it leaves well-formed XML and
    // changes no other line.
    const auto cutoffLine = text.fromFirstOccurrenceOf ("  <PARAM id=\"cutoff\"", true, false)
                                .upToFirstOccurrenceOf ("\r\n", true, false);
    ASSERT_TRUE (cutoffLine.isNotEmpty());
    writeFile ("Ethereal.q7ss", text.replace (cutoffLine, ""));

    // Loading preset 22 first means the other values can only match the saved ones if they came
    // from the file.
    store.loadFactoryPreset (22);
    store.loadUserPresetFile ("Ethereal");

    for (const auto& [id, value] : saved)
    {
        if (id == "cutoff")
            EXPECT_EQ (host.plainValue (id), defaultPlainValue (id));
        else
            EXPECT_EQ (host.plainValue (id), value) << id;
    }

    // Saving again writes cutoff once more, so a save writes every parameter, not just those the
    // last file held.
    ASSERT_TRUE (store.saveUserPresetFile ("Again"));
    EXPECT_TRUE (readText (presetFile ("Again.q7ss")).contains ("<PARAM id=\"cutoff\""));
}

struct RefusedFileCase
{
    const char* label;
    const char* text;
};

class RefusedPresetFile : public PresetStoreTest, public ::testing::WithParamInterface<RefusedFileCase>
{
};

TEST_P (RefusedPresetFile, ChangesNothing)
{
    store.loadFactoryPreset (5);
    store.setCurrentPresetName ("Before");
    const auto before = host.allPlainValues();
    writeFile ("Refused.q7ss", GetParam().text);

    store.loadUserPresetFile ("Refused");

    EXPECT_EQ (host.allPlainValues(), before);
    EXPECT_EQ (store.getCurrentPresetName(), "Before");
    // The tree's children must still number one per parameter, so a refused file adds no node.
    EXPECT_EQ (host.state.state.getNumChildren(), (int)before.size());
}

// The root must be exactly PARAMS, with matching case, and the text must be complete XML. A file
// with no root or an unclosed root is refused as a whole.
INSTANTIATE_TEST_SUITE_P (PresetStore, RefusedPresetFile,
    ::testing::Values (
        RefusedFileCase { "RootIsNotParams", "<PRESET presetName=\"X\"><PARAM id=\"mix\" value=\"0.1\"/></PRESET>" },
        RefusedFileCase { "RootDiffersInCase", "<params presetName=\"X\"><PARAM id=\"mix\" value=\"0.1\"/></params>" },
        RefusedFileCase { "NotXml", "presetName=X\nmix=0.1\n" },
        RefusedFileCase { "UnclosedRoot", "<PARAMS presetName=\"X\"><PARAM id=\"mix\" value=\"0.1\"/>" }),
    [] (const auto& info) { return std::string (info.param.label); });

TEST_F (PresetStoreTest, LoadOfAMissingFileOrAFolderChangesNothing)
{
    store.loadFactoryPreset (5);
    const auto before = host.allPlainValues();
    // A directory with the preset extension stands in the folder, and a load of it must behave
    // like a load of a missing file.
    ASSERT_TRUE (presetFile ("Folder.q7ss").createDirectory());

    for (auto* name : { "Missing", "Folder" })
    {
        store.loadUserPresetFile (name);
        EXPECT_EQ (host.allPlainValues(), before) << name;
        // Factory preset 5 sets this name, so an unchanged name shows the load did nothing.
        EXPECT_EQ (store.getCurrentPresetName(), "Q7 Analog Lead") << name;
    }
}

TEST_F (PresetStoreTest, DeleteRemovesOnlyThatFileAndClearsTheName)
{
    store.loadFactoryPreset (0);
    ASSERT_TRUE (store.saveUserPresetFile ("Keep"));
    ASSERT_TRUE (store.saveUserPresetFile ("Drop"));

    // Deleting makes the current name read "Custom", as it does when the property is absent.
    store.deleteUserPresetFile ("Drop");
    EXPECT_FALSE (presetFile ("Drop.q7ss").exists());
    EXPECT_TRUE (presetFile ("Keep.q7ss").existsAsFile());
    EXPECT_EQ (store.getCurrentPresetName(), "Custom");
    EXPECT_EQ (store.listUserPresetNames(), juce::StringArray ("Keep"));
}

TEST_F (PresetStoreTest, DeleteOfAMissingFileStillClearsTheName)
{
    store.setCurrentPresetName ("Ghost");
    // The name is cleared even though no such file exists.
    store.deleteUserPresetFile ("Ghost");
    EXPECT_EQ (store.getCurrentPresetName(), "Custom");
}

// A file copied into the folder by hand, with a name that legal file names would not keep.
TEST_F (PresetStoreTest, HandPlacedFileWithACommaCanBeLoadedAndDeleted)
{
    // Two files: one whose name keeps the comma, and one with the legal form of that name. An
    // exact file name is found before its legal form.
    writeFile ("Lead, bright.q7ss", "<PARAMS><PARAM id=\"mix\" value=\"0.125\"/></PARAMS>");
    writeFile ("Lead bright.q7ss", "<PARAMS><PARAM id=\"mix\" value=\"0.875\"/></PARAMS>");
    ASSERT_TRUE (store.isUserPreset ("Lead, bright"));

    store.loadUserPresetFile ("Lead, bright");
    EXPECT_FLOAT_EQ (host.plainValue ("mix"), 0.125f);
    EXPECT_EQ (store.getCurrentPresetName(), "Lead, bright");

    store.deleteUserPresetFile ("Lead, bright");
    EXPECT_FALSE (presetFile ("Lead, bright.q7ss").exists());
    EXPECT_TRUE (presetFile ("Lead bright.q7ss").existsAsFile());
    EXPECT_EQ (store.getCurrentPresetName(), "Custom");

    // Once the comma file is gone, the same name reaches the legal-name file and loads 0.875.
    store.loadUserPresetFile ("Lead, bright");
    EXPECT_FLOAT_EQ (host.plainValue ("mix"), 0.875f);
}

TEST_F (PresetStoreTest, SaveOfANameWithACommaKeepsTheLegalFileName)
{
    // A save always writes under the legal file name, even where a file with the exact name would
    // also be possible.
    ASSERT_TRUE (store.saveUserPresetFile ("Lead, bright"));
    EXPECT_TRUE (presetFile ("Lead bright.q7ss").existsAsFile());
    EXPECT_FALSE (presetFile ("Lead, bright.q7ss").exists());
}

class NameWithNothingLegal : public PresetStoreTest, public ::testing::WithParamInterface<const char*>
{
};

// Each name is empty or holds only characters that legal file names drop, so nothing is left to
// name a file. The store must refuse the name before any state or file changes, and must never
// create a bare ".q7ss".
TEST_P (NameWithNothingLegal, SaveIsRefusedBeforeAnythingChanges)
{
    const juce::String name (GetParam());
    store.loadFactoryPreset (12);
    const auto nameBefore = store.getCurrentPresetName();
    const auto filesBefore = PresetTesting::snapshotFiles (presetFolder());

    EXPECT_FALSE (PresetStore::isSavableName (name)) << name;
    EXPECT_FALSE (store.saveUserPresetFile (name)) << name;
    EXPECT_EQ (store.getCurrentPresetName(), nameBefore);
    EXPECT_EQ (PresetTesting::snapshotFiles (presetFolder()), filesBefore);
    EXPECT_FALSE (presetFile (".q7ss").exists());
    EXPECT_TRUE (store.listUserPresetNames().isEmpty());
}

INSTANTIATE_TEST_SUITE_P (PresetStore, NameWithNothingLegal, ::testing::Values ("", ":::", "\"/\\|?*", "<>#@,;^"));

TEST_F (PresetStoreTest, NameWithOneLegalCharacterIsSavable)
{
    // Dropping the colons leaves " a ", which keeps its spaces. The listing shows that file name,
    // while the current name keeps the full text.
    EXPECT_TRUE (PresetStore::isSavableName (": a :"));
    ASSERT_TRUE (store.saveUserPresetFile (": a :"));
    EXPECT_EQ (store.getCurrentPresetName(), ": a :");
    EXPECT_EQ (store.listUserPresetNames(), juce::StringArray (" a "));
}

class HostilePresetName : public PresetStoreTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P (HostilePresetName, NeverAddressesAFileOutsideTheFolder)
{
    const juce::String name (GetParam());
    const auto decoyText = juce::String ("<PARAMS presetName=\"Decoy\"><PARAM id=\"mix\" value=\"0.125\"/></PARAMS>");

    // Decoys where a path-following name could land.
    for (auto folder : { temporaryHome.home, temporaryHome.workingDirectory, presetFolder().getParentDirectory(),
             presetFolder().getParentDirectory().getParentDirectory() })
        for (auto* fileName : { "evil.q7ss", "~.q7ss", "~evil.q7ss", "..q7ss", "...q7ss", "Dunovek.q7ss" })
            ASSERT_TRUE (PresetTesting::fileIn (folder, fileName).replaceWithText (decoyText));

    const auto outsideBefore = PresetTesting::snapshotFiles (temporaryHome.home);
    const auto cwdBefore = PresetTesting::snapshotFiles (temporaryHome.workingDirectory);

    EXPECT_EQ (store.getUserPresetFile (name).getParentDirectory(), presetFolder()) << name;

    store.loadFactoryPreset (0);
    store.loadUserPresetFile (name);
    // Factory preset 0's name and mix stay, so the load found no decoy.
    EXPECT_EQ (store.getCurrentPresetName(), "Q7 Init");
    EXPECT_FLOAT_EQ (host.plainValue ("mix"), 0.55f);

    // The final delete removes whatever the save wrote inside the preset folder. The snapshots
    // then match only if nothing was written, moved or removed anywhere else.
    store.deleteUserPresetFile (name);
    store.saveUserPresetFile (name);
    store.loadUserPresetFile (name);
    store.deleteUserPresetFile (name);

    EXPECT_EQ (PresetTesting::snapshotFiles (temporaryHome.home), outsideBefore);
    EXPECT_EQ (PresetTesting::snapshotFiles (temporaryHome.workingDirectory), cwdBefore);
}

// Names with relative parts, both separators, absolute paths, tilde forms and an empty name.
INSTANTIATE_TEST_SUITE_P (PresetStore, HostilePresetName,
    ::testing::Values ("../evil", "../../evil", "..", ".", "a/../../evil", "..\\evil", "/tmp/evil", "~", "~evil",
        "~/evil", "~root", "../Dunovek", "sub/../../evil", ""));

namespace
{
struct NotAPresetCase
{
    const char* label;
    const char* name; // the folder holds name + ".q7ss" as this kind of entry
    // Creates the entry named name + ".q7ss" inside the folder and returns whether it was made, so
    // a failure stops the case early.
    bool (*make) (const juce::File& entry, const juce::File& folder);
};

// Lets the test framework print a case by its label instead of dumping its raw bytes.
void PrintTo (const NotAPresetCase& c, std::ostream* os)
{
    *os << c.label;
}

// On Windows only the folder case is built. Elsewhere a FIFO, a dangling link, and a link to a
// folder are added.
const NotAPresetCase notAPresetCases[] = {
    { "Folder", "X", [] (const juce::File& entry, const juce::File&) { return entry.createDirectory().wasOk(); } },
#if !JUCE_WINDOWS
    // Windows keeps its pipes out of folders, and makes links only for a privileged user.
    { "Fifo", "Pipe",
        [] (const juce::File& entry, const juce::File&)
        { return ::mkfifo (entry.getFullPathName().toRawUTF8(), 0600) == 0; } },
    { "DanglingLink", "Gone",
        [] (const juce::File& entry, const juce::File& folder)
        { return folder.getChildFile ("missing.q7ss").createSymbolicLink (entry, false); } },
    { "LinkToAFolder", "Elsewhere",
        [] (const juce::File& entry, const juce::File& folder)
        {
            // The link X.q7ss leads to a real directory, so following it gives a folder, not a
            // file.
            const auto target = folder.getChildFile ("target folder");
            return target.createDirectory().wasOk() && target.createSymbolicLink (entry, false);
        } },
#endif
};

class NotAPreset : public PresetStoreTest, public ::testing::WithParamInterface<NotAPresetCase>
{
};
} // namespace

TEST_P (NotAPreset, IsNeitherListedNorLoaded)
{
    const juce::String name (GetParam().name);
    const auto entry = presetFile (name + ".q7ss");
    ASSERT_TRUE (GetParam().make (entry, presetFolder())) << GetParam().label;
    // A real preset beside the entry shows that listing works at all. The odd entry must be
    // skipped while Real is still found.
    writeFile ("Real.q7ss", "<PARAMS><PARAM id=\"mix\" value=\"0.875\"/></PARAMS>");

    EXPECT_EQ (store.listUserPresetNames(), juce::StringArray ("Real"));
    EXPECT_FALSE (store.isUserPreset (name));

    store.loadFactoryPreset (5);
    const auto before = host.allPlainValues();
#if JUCE_WINDOWS
    store.loadUserPresetFile (name);
#else
    {
        // Opening a FIFO for reading blocks until a writer opens it, so the feeder stays alive
        // across the load. Its check afterwards shows the store never opened the entry for
        // reading.
        FifoFeeder feeder (entry);
        store.loadUserPresetFile (name);
        EXPECT_FALSE (feeder.wasOpenedByAReader());
    }
#endif

    EXPECT_EQ (host.allPlainValues(), before);
    // Factory preset 5's values and name remain, so the load was refused.
    EXPECT_EQ (store.getCurrentPresetName(), "Q7 Analog Lead");
}

INSTANTIATE_TEST_SUITE_P (PresetStore, NotAPreset, ::testing::ValuesIn (notAPresetCases),
    [] (const auto& info) { return std::string (info.param.label); });

#if !JUCE_WINDOWS
// A link to a regular file outside the folder counts as a preset. The name comes from the target's
// attribute, "Shared", not from the link's name.
TEST_F (PresetStoreTest, LinkToAPresetFileIsListedAndLoads)
{
    const auto target = temporaryHome.home.getChildFile ("shared presets/Pluck.q7ss");
    ASSERT_TRUE (target.getParentDirectory().createDirectory());
    ASSERT_TRUE (target.replaceWithText ("<PARAMS presetName=\"Shared\"><PARAM id=\"mix\" value=\"0.125\"/></PARAMS>"));
    ASSERT_TRUE (target.createSymbolicLink (presetFile ("Linked.q7ss"), false));

    EXPECT_EQ (store.listUserPresetNames(), juce::StringArray ("Linked"));
    EXPECT_TRUE (store.isUserPreset ("Linked"));

    store.loadUserPresetFile ("Linked");
    EXPECT_FLOAT_EQ (host.plainValue ("mix"), 0.125f);
    EXPECT_EQ (store.getCurrentPresetName(), "Shared");
}
#endif

namespace
{
#if JUCE_WINDOWS
// The names of the entries created in a folder while it is watched.
class CreatedEntries
{
public:
    // The directory handle needs backup semantics to open a folder, and overlapped mode so the
    // read runs in the background. The event is manual-reset and starts unsignalled. The watch is
    // armed at once, so the names created before names() is called are still caught.
    explicit CreatedEntries (const juce::File& folder)
        : handle (::CreateFileW (folder.getFullPathName().toWideCharPointer(), FILE_LIST_DIRECTORY,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr))
        , event (::CreateEventW (nullptr, TRUE, FALSE, nullptr))
    {
        EXPECT_NE (handle, INVALID_HANDLE_VALUE);
        EXPECT_TRUE (watch());
    }

    // The pending read writes into this object's buffer and overlapped block, so it is cancelled
    // and waited for before the handles close.
    ~CreatedEntries()
    {
        ::CancelIo (handle);
        DWORD unused = 0;
        ::GetOverlappedResult (handle, &overlapped, &unused, TRUE);
        ::CloseHandle (handle);
        ::CloseHandle (event);
    }

    // Changes made while no call is waiting are kept for the next one, so the watch is renewed until a
    // call waits in vain.
    juce::StringArray names()
    {
        juce::StringArray found;
        DWORD count = 0;

        // Waits up to two seconds for the first batch and 200 ms for each later one. The loop ends
        // on a timeout or on a zero byte count, which means the system could not fit the changes
        // in the buffer.
        while (::WaitForSingleObject (event, found.isEmpty() ? 2000 : 200) == WAIT_OBJECT_0
               && ::GetOverlappedResult (handle, &overlapped, &count, FALSE) && count > 0)
        {
            // Records vary in length and are chained by NextEntryOffset, and zero marks the last
            // one.
            for (auto* at = buffer;;)
            {
                const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*> (at);

                // FileNameLength counts bytes, and the name has no terminator. Only added entries
                // and rename targets are kept, matching what the inotify version watches.
                if (info->Action == FILE_ACTION_ADDED || info->Action == FILE_ACTION_RENAMED_NEW_NAME)
                    found.addIfNotAlreadyThere (
                        juce::String (info->FileName, (size_t)info->FileNameLength / sizeof (WCHAR)));

                if (info->NextEntryOffset == 0)
                    break;

                at += info->NextEntryOffset;
            }

            // Re-arms the watch, so changes made while no call waits are kept for the next round.
            if (!watch())
                break;
        }

        return found;
    }

private:
    bool watch()
    {
        ::ResetEvent (event);
        overlapped = {};
        overlapped.hEvent = event;
        return ::ReadDirectoryChangesW (
                   handle, buffer, sizeof (buffer), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME, nullptr, &overlapped, nullptr)
            != 0;
    }

    HANDLE handle, event;
    OVERLAPPED overlapped {};
    // The records hold DWORD fields, so the buffer is aligned to match.
    alignas (DWORD) BYTE buffer[65536];
};
#else
// The names of the entries created in a folder while it is watched.
class CreatedEntries
{
public:
    // Non-blocking, so read fails once the queue is empty and names() stops instead of waiting.
    // IN_CREATE and IN_MOVED_TO catch new entries and names moved in.
    explicit CreatedEntries (const juce::File& folder)
        : fd (::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE (fd, 0);
        EXPECT_GE (::inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_CREATE | IN_MOVED_TO), 0);
    }

    ~CreatedEntries() { ::close (fd); }

    juce::StringArray names() const
    {
        juce::StringArray found;
        alignas (inotify_event) char buffer[65536];

        // Reads everything queued since the watch began, with each read holding whole events.
        for (ssize_t count; (count = ::read (fd, buffer, sizeof (buffer))) > 0;)
        {
            for (ssize_t at = 0; at < count;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);

                // Events about the watched folder itself carry no name and have len 0. The name is
                // padded with zero bytes up to len, so the next record starts after the header
                // plus len.
                if (event->len > 0)
                    found.addIfNotAlreadyThere (juce::String::fromUTF8 (event->name));

                at += (ssize_t)sizeof (inotify_event) + event->len;
            }
        }

        return found;
    }

private:
    int fd;
};
#endif
} // namespace

// Whatever a save writes beside the preset, left behind by a crash, is not a preset.
TEST_F (PresetStoreTest, LeftoverTemporaryOfASaveIsNotListed)
{
    store.loadFactoryPreset (0);
    // Keep is saved first, so the save under watch adds to a folder that already holds a preset.
    ASSERT_TRUE (store.saveUserPresetFile ("Keep"));

    juce::StringArray written;
    {
        CreatedEntries created (presetFolder());
        ASSERT_TRUE (store.saveUserPresetFile ("Lead"));
        written = created.names();
    }

    // The final name is removed from the list. Any name left is an entry the save created beside
    // the preset, and the test requires at least one.
    written.removeString ("Lead.q7ss");
    ASSERT_FALSE (written.isEmpty()) << "the save wrote no temporary beside the preset";

    juce::MemoryBlock saved;
    ASSERT_TRUE (presetFile ("Lead.q7ss").loadFileAsData (saved));

    for (const auto& name : written)
    {
        // Fills each such name with the real preset's bytes, as a crash might leave them. Even
        // with valid content, the store must not count the file as a preset.
        writeBytes (name, saved.getData(), saved.getSize());
        EXPECT_FALSE (
            store.isUserPreset (juce::File::createFileWithoutCheckingPath (name).getFileNameWithoutExtension()))
            << name;
    }

    // The listing still holds only the two saved presets, in natural order.
    const juce::StringArray expected { "Keep", "Lead" };
    EXPECT_EQ (store.listUserPresetNames(), expected) << written.joinIntoString (", ");
}
