// A save either replaces the preset with the whole new file or leaves it as it was, and the temporaries of
// saves that were killed half way do not stay in the folder for ever.

#include "tests/presets/PresetTestSupport.h"
#include "tests/support/FileSizeLimit.h"

#include <functional>

#if !JUCE_WINDOWS
 #include <unistd.h>
#endif

using PresetTesting::PresetStoreFixture;

namespace
{
class PresetWriteTest : public PresetStoreFixture
{
protected:
    // A preset over 4 KiB: the state keeps the parameters of a newer version that this one does not know.
    juce::MemoryBlock saveLargePreset (const juce::String& name)
    {
        juce::String text = "<PARAMS presetName=\"" + name + "\">";

        for (int i = 0; i < 90; ++i)
            text << "<PARAM id=\"parameterOfALaterVersion" << i << "\" value=\"0.5\"/>";

        writeFile (name + ".q7ss", text + "</PARAMS>");
        store.loadUserPresetFile (name);
        EXPECT_TRUE (store.saveUserPresetFile (name));

        juce::MemoryBlock saved;
        EXPECT_TRUE (presetFile (name + ".q7ss").loadFileAsData (saved));
        return saved;
    }

    juce::StringArray entriesInFolder() const
    {
        juce::StringArray names;

        for (const auto& entry : juce::RangedDirectoryIterator (presetFolder(), false, "*",
                 juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());

        names.sort (false);
        return names;
    }
};
} // namespace

#if !JUCE_WINDOWS
// The disk has room for part of the new file only. The write comes up short, and the old preset must
// survive byte for byte with the save reported as failed, whatever the stream made of the short write.
TEST_F (PresetWriteTest, ShortWriteLeavesTheOldPresetAndFailsTheSave)
{
    const auto old = saveLargePreset ("Big");
    ASSERT_GT (old.getSize(), 4096u + 512u);
    host.parameter ("cutoff").setValueNotifyingHost (0.25f);

    // the size of the new file, from a name of the same length
    ASSERT_TRUE (store.saveUserPresetFile ("Bxg"));
    const auto newSize = (rlim_t)presetFile ("Bxg.q7ss").getSize();
    ASSERT_TRUE (presetFile ("Bxg.q7ss").deleteFile());

    struct Case
    {
        const char* what;
        rlim_t room;
    };

    const Case cases[] = {
        { "one page free", 4096 },
        { "one byte short", newSize - 1 },
        { "a single byte", 1 },
        { "nothing free", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        store.setCurrentPresetName ("Before");
        bool saved = true;
        {
            FileSizeLimit limit (c.room);
            ASSERT_TRUE (limit.isInPlace());
            saved = store.saveUserPresetFile ("Big");
        }

        EXPECT_FALSE (saved);
        juce::MemoryBlock now;
        ASSERT_TRUE (presetFile ("Big.q7ss").loadFileAsData (now));
        EXPECT_TRUE (now == old) << now.getSize() << " bytes where " << old.getSize() << " were";
        EXPECT_EQ (store.getCurrentPresetName(), "Before");
        EXPECT_EQ (entriesInFolder(), juce::StringArray ("Big.q7ss")) << "the temporary is removed";
    }

    // With room again the same save goes through, whole.
    ASSERT_TRUE (store.saveUserPresetFile ("Big"));
    store.loadFactoryPreset (0);
    store.loadUserPresetFile ("Big");
    EXPECT_FLOAT_EQ (host.parameter ("cutoff").getValue(), 0.25f);
    EXPECT_EQ (entriesInFolder(), juce::StringArray ("Big.q7ss"));
}
#endif

// What a save killed at any moment leaves behind: a hidden temporary named after its target. Listing and
// saving clear those once no save can still be writing them, and leave everything else alone.
TEST_F (PresetWriteTest, StaleTemporariesOfKilledSavesAreClearedAndNothingElse)
{
    struct Entry
    {
        const char* name;
        bool stale;
        bool cleared;
    };

    const Entry entries[] = {
        { ".Lead.q7ss.0a1b2c3d.saving", true, true },
        { ".My Sound.q7ss.ffffffff.saving", true, true },
        { ".a.b.q7ss.01234567.saving", true, true },
        { ".Lead.q7ss.9876abcd.saving", false, false }, // a save that may still be running
        { "Lead.q7ss.0a1b2c3d.saving", true, false },
        { ".Lead.q7ss.saving", true, false },
        { ".Lead.q7ss.0a1b2c3.saving", true, false },
        { ".Lead.q7ss.ABCDEF12.saving", true, false }, // upper case: not of our naming
        { ".Lead.q7ss.0a1b2c3dd.saving", true, false },
        { ".Lead.txt.0a1b2c3d.saving", true, false },
        { ".q7ss.0a1b2c3d.saving", true, false },
        { ".Lead.q7ss.0a1b2c3d.saving.txt", true, false },
        { "notes.saving", true, false },
    };

    const auto staleTime = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (5);
    const std::function<void()> triggers[] = { [this] { store.listUserPresetNames(); },
        [this] { EXPECT_TRUE (store.saveUserPresetFile ("Lead")); } };

    for (const auto& trigger : triggers)
    {
        ASSERT_TRUE (store.saveUserPresetFile ("Lead"));

        for (const auto& e : entries)
        {
            writeFile (e.name, "<PARAMS/>");

            if (e.stale)
            {
                ASSERT_TRUE (presetFile (e.name).setLastModificationTime (staleTime)) << e.name;
            }
        }

        // a folder of that naming is not a temporary of ours
        const auto folder = presetFile (".Pad.q7ss.0a1b2c3d.saving");
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (PresetTesting::fileIn (folder, "inside").replaceWithText ("kept"));
        folder.setLastModificationTime (staleTime);

        trigger();

        for (const auto& e : entries)
            EXPECT_EQ (presetFile (e.name).exists(), !e.cleared) << e.name;

        EXPECT_TRUE (PresetTesting::fileIn (folder, "inside").existsAsFile());
        EXPECT_EQ (store.listUserPresetNames(), juce::StringArray ("Lead"));

        for (const auto& e : entries)
            presetFile (e.name).deleteFile();
        folder.deleteRecursively();
    }
}

#if !JUCE_WINDOWS
// A link of that naming is removed by no one: what it points at is not ours.
TEST_F (PresetWriteTest, LinkNamedLikeATemporaryStays)
{
    const auto target = PresetTesting::fileIn (temporaryHome.home, "elsewhere.txt");
    ASSERT_TRUE (target.replaceWithText ("<PARAMS/>"));
    ASSERT_TRUE (target.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (5)));
    const auto link = presetFile (".Lead.q7ss.0a1b2c3d.saving");
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    store.listUserPresetNames();
    ASSERT_TRUE (store.saveUserPresetFile ("Lead"));

    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (target.existsAsFile());
}
#endif
