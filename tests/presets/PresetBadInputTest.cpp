/*
 * Feeds the preset store user preset files that are empty, truncated, binary, badly encoded,
 * oversized, deeply nested, out of range or carry entity tricks. Each BadFileCase pairs a byte
 * generator with an expected Outcome and an optional extra check. The fixture first loads a
 * factory preset, saves "Keep" and writes decoy files, then writes Bad.q7ss and snapshots the
 * values, name, state tree and every file under the temporary home. After loading the bad file it
 * requires that no file changed and that every parameter is sound, and it tests the outcome.
 * Finally, "Keep" must still load with one tree child per parameter.
 */
#include "state/SavedXmlReader.h"
#include "tests/presets/PresetTestSupport.h"

#include <cmath>
#include <functional>
#include <utility>

using PresetTesting::ParameterHost;
using PresetTesting::PresetStoreFixture;

namespace
{
// For eitherClean the test applies neither outcome branch, so only the general soundness, file and
// leak checks decide the result.
enum class Outcome
{
    unchanged, // parameters, name and tree exactly as before
    loads, // the file's values, clamped into range
    eitherClean, // whichever of the two, as long as the result is sound
};

juce::MemoryBlock bytesOf (const juce::String& text)
{
    // Copies the UTF-8 bytes without the terminating zero, so the block holds exactly the file
    // text.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

juce::String preset (const juce::String& rootAttributes, const juce::String& children)
{
    // Lays out a preset the way the writer does, with CRLF line ends, a blank line after the
    // declaration and a PARAMS root.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMS" + rootAttributes + ">\r\n" + children
        + "</PARAMS>\r\n";
}

juce::String param (const juce::String& id, const juce::String& value)
{
    return "  <PARAM id=\"" + id + "\" value=\"" + value + "\"/>\r\n";
}

juce::MemoryBlock randomBytes (int seed, int size)
{
    // A fixed seed gives the same garbage on every run, so a failure can be reproduced.
    juce::Random random (seed);
    juce::MemoryBlock block ((size_t)size);

    for (int i = 0; i < size; ++i)
        static_cast<juce::uint8*> (block.getData())[i] = (juce::uint8)random.nextInt (256);

    return block;
}

juce::String nested (const juce::String& open, const juce::String& close, int depth)
{
    // For example, nested ("<a>", "</a>", 2) gives "<a><a></a></a>", with all openers before all
    // closers.
    return juce::String::repeatedString (open, depth) + juce::String::repeatedString (close, depth);
}

struct BadFileCase
{
    // Also serves as the gtest name of the case, through PrintTo and the name generator below.
    const char* label;
    std::function<juce::MemoryBlock()> bytes;
    Outcome outcome;
    std::function<void (ParameterHost&, PresetStore&)> check; // extra checks after loading, may be empty
};

void expectPlain (ParameterHost& host, const char* id, float expected)
{
    EXPECT_FLOAT_EQ (host.plainValue (id), expected) << id;
}

float defaultOf (ParameterHost& host, const char* id)
{
    auto& p = host.parameter (id);
    // Converts the normalised default back into plain units, so that it compares directly with
    // plainValue().
    return p.convertFrom0to1 (p.getDefaultValue());
}

// Each entry yields fresh bytes on every call, because the bytes member is a generator.
const BadFileCase badFiles[] = {
    { "Empty", [] { return juce::MemoryBlock(); }, Outcome::unchanged, {} },
    { "OnlyTheDeclaration", [] { return bytesOf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"); },
        Outcome::unchanged, {} },
    { "TruncatedInsideAChild",
        [] { return bytesOf (preset ({}, param ("mix", "0.25") + param ("drive", "0.5")).dropLastCharacters (40)); },
        Outcome::unchanged, {} },
    { "TruncatedInsideAnAttribute", [] { return bytesOf ("<PARAMS presetName=\"Half"); }, Outcome::unchanged, {} },
    { "BinaryGarbage", [] { return randomBytes (7, 4096); }, Outcome::unchanged, {} },
    { "GarbageAfterTheRootTag",
        []
        {
            auto block = bytesOf ("<PARAMS presetName=\"G\">");
            // The 4096 random bytes follow an open root tag, so the parser meets garbage where
            // children are expected.
            block.append (randomBytes (11, 4096).getData(), 4096);
            return block;
        },
        Outcome::unchanged, {} },
    { "NulByteInsideTheText",
        []
        {
            auto block = bytesOf ("<PARAMS presetName=\"A");
            const auto rest = bytesOf ("B\"><PARAM id=\"mix\" value=\"0.25\"/></PARAMS>");
            // The NUL is appended as raw bytes because a juce::String built from text would end at
            // it.
            block.append ("\0", 1);
            block.append (rest.getData(), rest.getSize());
            return block;
        },
        Outcome::unchanged, {} },
    { "InvalidUtf8InTheName",
        []
        {
            // sizeof - 1 drops the literal's own terminator. The name holds \xff, \xfe and a \xc3
            // followed by '(', none of which forms valid UTF-8.
            const char bytes[] = "<PARAMS presetName=\"x\xff\xfe\xc3(\"><PARAM id=\"mix\" value=\"0.25\"/></PARAMS>";
            return juce::MemoryBlock (bytes, sizeof (bytes) - 1);
        },
        Outcome::loads,
        [] (ParameterHost& host, PresetStore& store)
        {
            expectPlain (host, "mix", 0.25f);
            // The three invalid bytes must each come back as the replacement character U+FFFD (EF
            // BF BD), while '(' is kept.
            EXPECT_EQ (store.getCurrentPresetName(), juce::String::fromUTF8 ("x\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd("));
        } },
    // A lead byte promising three more bytes, at the very end: nothing may read past the file's text.
    { "LeadByteAtTheEnd",
        []
        {
            // The quote never closes, so the file cannot load and the state must stay exactly as
            // before.
            const char bytes[] = "<PARAMS presetName=\"Tail\xf0";
            return juce::MemoryBlock (bytes, sizeof (bytes) - 1);
        },
        Outcome::unchanged, {} },
    { "LeadBytesBeforeTheQuote",
        []
        {
            // The \xf0 in the name and the \xe2 after the value's digits are both stray lead bytes
            // that precede a quote.
            const char bytes[] = "<PARAMS presetName=\"A\xf0\"><PARAM id=\"mix\" value=\"0.25\xe2\"/></PARAMS>";
            return juce::MemoryBlock (bytes, sizeof (bytes) - 1);
        },
        Outcome::loads,
        [] (ParameterHost& host, PresetStore& store)
        {
            expectPlain (host, "mix", 0.25f);
            // The stray byte in the name becomes one U+FFFD, while the stray byte in the value is
            // ignored, leaving 0.25.
            EXPECT_EQ (store.getCurrentPresetName(), juce::String::fromUTF8 ("A\xef\xbf\xbd"));
        } },
    // The framework's tree reads the first of a repeated attribute, its XML writer the last; saving
    // must keep what the parameters were given, under their own ids.
    { "RepeatedAttributes",
        []
        {
            // The first PARAM has two id attributes with no space between them, and the second has
            // two value attributes.
            return bytesOf (preset ({},
                "  <PARAM id=\"drive\"id=\"gateOn\" value=\"0.75\"/>\r\n"
                "  <PARAM id=\"mix\" value=\"0.25\" value=\"0.5\"/>\r\n"));
        },
        Outcome::loads,
        [] (ParameterHost& host, PresetStore&)
        {
            expectPlain (host, "drive", 0.75f);
            expectPlain (host, "mix", 0.25f);
            // Because the first id wins, "gateOn" receives nothing and keeps its default.
            expectPlain (host, "gateOn", defaultOf (host, "gateOn"));

            // Serialises the live state as a save would, so the check sees what a saved file would
            // hold under each id.
            const auto saved = host.state.copyState().createXml();
            ASSERT_NE (saved, nullptr);

            for (const auto& [id, value] : { std::pair { "drive", 0.75 }, std::pair { "mix", 0.25 } })
            {
                const auto* child = saved->getChildByAttribute ("id", id);
                ASSERT_NE (child, nullptr) << id;
                EXPECT_DOUBLE_EQ (child->getDoubleAttribute ("value"), value) << id;
            }
        } },
    { "HugeNameAttribute",
        [] { return bytesOf (preset (" presetName=\"" + juce::String::repeatedString ("A", 1 << 20) + "\"", {})); },
        Outcome::loads,
        [] (ParameterHost&, PresetStore& store) { EXPECT_EQ (store.getCurrentPresetName().length(), 1 << 20); } },
    { "HugeValueAttribute",
        [] { return bytesOf (preset ({}, param ("cutoff", juce::String::repeatedString ("9", 1 << 20)))); },
        Outcome::loads, [] (ParameterHost& host, PresetStore&) { expectPlain (host, "cutoff", 12000.0f); } },
    { "FileLargerThanAnyPreset",
        []
        {
            // The name alone is maxFileBytes characters, so the markup around it pushes the file
            // past the reader's limit.
            const auto size = (int)SavedXmlReader::maxFileBytes;
            return bytesOf (preset (" presetName=\"" + juce::String::repeatedString ("A", size) + "\"", {}));
        },
        Outcome::unchanged, {} },
    { "ValuesOutOfRange",
        []
        {
            // Each value lies outside its parameter's range or is fractional where the parameter
            // is stepped.
            return bytesOf (preset ({},
                param ("cutoff", "1e9") + param ("lfoRate", "-5") + param ("voiceCount", "99")
                    + param ("oscModel", "-3") + param ("gateOn", "7") + param ("filterSlope", "2.5")));
        },
        Outcome::loads,
        [] (ParameterHost& host, PresetStore&)
        {
            // Every value must land on the in-range value listed here; the same 12000 for cutoff
            // recurs below for infinity and an overflowing exponent.
            expectPlain (host, "cutoff", 12000.0f);
            expectPlain (host, "lfoRate", 0.05f);
            expectPlain (host, "voiceCount", 13.0f);
            expectPlain (host, "oscModel", 0.0f);
            expectPlain (host, "gateOn", 1.0f);
            expectPlain (host, "filterSlope", 1.0f);
        } },
    { "NotANumber",
        [] { return bytesOf (preset ({}, param ("cutoff", "nan") + param ("mix", "-nan") + param ("gateOn", "NaN"))); },
        Outcome::loads,
        [] (ParameterHost& host, PresetStore&)
        {
            // NaN in any spelling is replaced by the parameter's default rather than clamped.
            for (auto* id : { "cutoff", "mix", "gateOn" })
                expectPlain (host, id, defaultOf (host, id));
        } },
    // also beyond the largest float, which reads as an infinity in single precision
    { "Infinities",
        [] { return bytesOf (preset ({}, param ("cutoff", "inf") + param ("mix", "-inf") + param ("width", "1e39"))); },
        Outcome::loads,
        [] (ParameterHost& host, PresetStore&)
        {
            // "inf" and "-inf" land on the listed end values, and 1e39 exceeds the largest float,
            // so it reads as infinity and lands on 1.0.
            expectPlain (host, "cutoff", 12000.0f);
            expectPlain (host, "mix", 0.0f);
            expectPlain (host, "width", 1.0f);

            // what a save writes back reads as a number again
            for (const auto& child : host.state.copyState())
                EXPECT_TRUE (std::isfinite (static_cast<float> (child["value"]))) << child["id"].toString();
        } },
    // exponents whose digits overflow the framework's number reader
    { "ExponentsBeyondAnyDouble",
        []
        {
            // Each exponent has more digits than fit in an int; 5e+0000000000001 is 5e1, or 50.
            return bytesOf (preset ({},
                param ("cutoff", "1e3900000081") + param ("mix", "-1e-39000000810")
                    + param ("drive", "5e+0000000000001")));
        },
        Outcome::loads,
        [] (ParameterHost& host, PresetStore&)
        {
            expectPlain (host, "cutoff", 12000.0f);
            expectPlain (host, "mix", 0.0f);
            // 50 is above what drive accepts here, so it lands on 1.0.
            expectPlain (host, "drive", 1.0f);
        } },
    { "TextInsteadOfNumbers", [] { return bytesOf (preset ({}, param ("mix", "loud") + param ("cutoff", ""))); },
        Outcome::loads,
        [] (ParameterHost& host, PresetStore&)
        {
            // Non-numeric text and an empty value land on these low values, not on the defaults
            // that NaN gives.
            expectPlain (host, "mix", 0.0f);
            expectPlain (host, "cutoff", 20.0f);
        } },
    { "DuplicateIds", [] { return bytesOf (preset ({}, param ("mix", "0.25") + param ("mix", "0.75"))); },
        Outcome::loads, [] (ParameterHost& host, PresetStore&) { expectPlain (host, "mix", 0.75f); } },
    { "UnknownIdsAndElements",
        []
        {
            // Carries an unknown root attribute, a PARAM with an unknown id and a foreign element
            // with a nested child, around one valid PARAM.
            return bytesOf (preset (" presetName=\"U\" colour=\"red\"",
                param ("nothing", "1") + "  <EXTRA><DEEPER a=\"1\"/></EXTRA>\r\n" + param ("mix", "0.25")));
        },
        Outcome::loads,
        [] (ParameterHost& host, PresetStore& store)
        {
            expectPlain (host, "mix", 0.25f);
            EXPECT_EQ (store.getCurrentPresetName(), "U");
            // The foreign element survives the load in the live tree; the final reload of "Keep"
            // in the test below must remove it again.
            EXPECT_TRUE (host.state.state.getChildWithName ("EXTRA").isValid());
        } },
    { "DeepNesting", [] { return bytesOf ("<PARAMS>" + nested ("<a>", "</a>", 1000000) + "</PARAMS>"); },
        Outcome::unchanged, {} },
    { "DeepNestingUnclosed", [] { return bytesOf ("<PARAMS>" + juce::String::repeatedString ("<a>", 1000000)); },
        Outcome::unchanged, {} },
    { "DeepNestingBehindQuotedSlashes",
        [] { return bytesOf ("<PARAMS>" + nested ("<a v=\"/>\">", "</a>", 200000) + "</PARAMS>"); }, Outcome::unchanged,
        {} },
    { "DeepNestingInsideAnEntityName",
        [] { return bytesOf ("<PARAMS>&" + juce::String::repeatedString ("<a>", 200000) + ";</PARAMS>"); },
        Outcome::unchanged, {} },
    // the framework's parser never returns from this one
    { "ProcessingInstructionFollowedByText",
        [] { return bytesOf ("<PARAMS presetName=\"P\">\r\n  <?xml version=\"1.0\"?>ARAM id=\"mix\"/>\r\n</PARAMS>"); },
        Outcome::unchanged, {} },
    { "ExternalEntityPointingAtAnotherFile",
        []
        {
            // The DOCTYPE names Secret.txt, which the test writes with an entity declaration for
            // "leak". The load must leave everything as before, and the name must never become
            // "stolen".
            return bytesOf ("<?xml version=\"1.0\"?>\n<!DOCTYPE PARAMS SYSTEM \"Secret.txt\">\n"
                            "<PARAMS presetName=\"&leak;\"><PARAM id=\"mix\" value=\"0.25\"/></PARAMS>");
        },
        Outcome::unchanged, {} },
    { "Utf16WithByteOrderMark",
        []
        {
            const auto text = preset (" presetName=\"Wide\"", param ("mix", "0.25"));
            juce::MemoryOutputStream out;
            // 0xFF 0xFE is the byte order mark for little-endian UTF-16.
            out.writeByte ((char)0xff);
            out.writeByte ((char)0xfe);

            // writeShort writes each 16-bit unit in little-endian order, which matches the mark;
            // the ASCII text fits in one unit per character.
            for (auto c : text)
                out.writeShort ((short)c);

            return out.getMemoryBlock();
        },
        Outcome::loads,
        [] (ParameterHost& host, PresetStore& store)
        {
            expectPlain (host, "mix", 0.25f);
            EXPECT_EQ (store.getCurrentPresetName(), "Wide");
        } },
};

// Lets gtest print a case by its label instead of dumping the struct's raw bytes.
void PrintTo (const BadFileCase& c, std::ostream* os)
{
    *os << c.label;
}

class BadPresetFile : public PresetStoreFixture, public ::testing::WithParamInterface<BadFileCase>
{
protected:
    // Reports every failing parameter before returning, instead of stopping at the first one.
    bool everyParameterIsSound()
    {
        bool sound = true;

        for (auto* p : host.processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            const auto plain = host.plainValue (ranged->paramID);
            const auto& range = ranged->getNormalisableRange();

            // The plain value must be finite and within the range ends, and the normalised value
            // from getValue() must be finite too.
            if (!std::isfinite (plain) || plain < range.start || plain > range.end || !std::isfinite (p->getValue()))
            {
                ADD_FAILURE() << ranged->paramID << " = " << plain;
                sound = false;
            }
        }

        return sound;
    }
};
} // namespace

TEST_P (BadPresetFile, LoadsCleanlyOrChangesNothing)
{
    const auto& c = GetParam();

    // Starts from a known factory state and saves it as "Keep", which is used after the bad load.
    store.loadFactoryPreset (8);
    ASSERT_TRUE (store.saveUserPresetFile ("Keep"));
    // Secret.txt is the target of the DOCTYPE case. outside.q7ss lies in the home folder, outside
    // the preset folder, and any write to or removal of it shows up in the file snapshot.
    writeFile ("Secret.txt", "<!ENTITY leak \"stolen\">");
    ASSERT_TRUE (PresetTesting::fileIn (temporaryHome.home, "outside.q7ss").replaceWithText ("<PARAMS/>"));
    const auto data = c.bytes();
    writeBytes ("Bad.q7ss", data.getData(), data.getSize());

    // The name is set after the saves, so a load that leaves the name alone is detectable as
    // "Before".
    store.setCurrentPresetName ("Before");
    const auto valuesBefore = host.allPlainValues();
    const auto treeBefore = host.state.copyState();
    const auto filesBefore = PresetTesting::snapshotFiles (temporaryHome.home);

    store.loadUserPresetFile ("Bad");

    EXPECT_EQ (PresetTesting::snapshotFiles (temporaryHome.home), filesBefore);
    EXPECT_TRUE (everyParameterIsSound());

    // Unchanged means all three hold at once: plain values, preset name and an equivalent state
    // tree.
    const bool unchanged = host.allPlainValues() == valuesBefore && store.getCurrentPresetName() == "Before"
        && host.state.copyState().isEquivalentTo (treeBefore);

    if (c.outcome == Outcome::unchanged)
    {
        EXPECT_TRUE (unchanged);
    }

    if (c.outcome == Outcome::loads)
    {
        // A loading case must change something, including the name, even when the file has no
        // presetName.
        EXPECT_FALSE (unchanged);
        EXPECT_NE (store.getCurrentPresetName(), "Before");
    }

    EXPECT_NE (store.getCurrentPresetName(), "stolen");

    if (c.check)
        c.check (host, store);

    // The store still works on the good file next to the bad one.
    store.loadUserPresetFile ("Keep");
    EXPECT_EQ (store.getCurrentPresetName(), "Keep");
    // One child per parameter shows that a reload replaces the tree, dropping any foreign element
    // a bad file brought in.
    EXPECT_EQ (host.state.state.getNumChildren(), host.processor.getParameters().size());
}

INSTANTIATE_TEST_SUITE_P (PresetStore, BadPresetFile, ::testing::ValuesIn (badFiles),
    [] (const auto& info) { return std::string (info.param.label); });
