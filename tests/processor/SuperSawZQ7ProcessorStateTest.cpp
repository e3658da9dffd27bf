/*
 * Tests how the processor saves and restores its state. A save is the framework's binary wrapper
 * around one line of XML. That XML has a PARAMS root, one PARAM child per parameter, and the
 * preset name and MIDI-learn map as root attributes. The helpers in the anonymous namespace build
 * blobs from a save or from hand-assembled text, so tests can feed restore whole, partial,
 * malformed and hostile input. Each test then reads parameters, name and mappings through the
 * processor's public members. Many tests compare a later save with an earlier one to show that a
 * refused blob changed nothing.
 */
#include "processor/SuperSawZQ7Processor.h"
#include "tests/processor/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace ProcessorTest;

namespace
{
// Saving into a new, empty block gives bytes that compare equal, through MemoryBlock's operator==,
// to any other save of the same state.
juce::MemoryBlock saveState (SuperSawZQ7Processor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

juce::String xmlTextOf (const juce::MemoryBlock& blob)
{
    // Skips the 8-byte header (4 magic bytes and a 4-byte length) and drops the final zero byte,
    // so 9 bytes of every blob are not text. For a 100-byte blob the text is the 91 bytes from
    // index 8 to 98.
    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int)blob.getSize() - 9);
}

// The framework's wrapper around a text: magic, little-endian length, text, zero byte.
juce::MemoryBlock wrapBytes (const std::string& text)
{
    juce::MemoryBlock blob;
    // With false, the stream writes from the start of the block instead of appending to it.
    juce::MemoryOutputStream out (blob, false);
    out.write ("VC2!", 4);
    // writeInt stores the length little-endian, which is how BlobIsTheWrappedSingleLineXml reads
    // it back byte by byte.
    out.writeInt ((int)text.size());
    out.write (text.data(), text.size());
    // The zero byte follows the text but is not counted in the length, so with the header it makes
    // the 9 bytes of overhead that xmlTextOf removes.
    out.writeByte (0);
    // flush trims the block to the bytes written, so its size is exactly the text length plus 9.
    out.flush();
    return blob;
}

juce::MemoryBlock wrap (const juce::String& xmlText)
{
    // toStdString gives the text's UTF-8 bytes, so wrap and wrapBytes produce the same layout.
    return wrapBytes (xmlText.toStdString());
}

juce::String paramsXml (const juce::String& rootAttributes, const juce::String& children)
{
    // Builds text in the shape a save produces: the declaration, one space, then the root. Root
    // attributes are passed as raw text, so a test can omit, repeat or add any of them.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS " + rootAttributes + ">" + children + "</PARAMS>";
}

void restore (SuperSawZQ7Processor& p, const juce::MemoryBlock& blob)
{
    // The size is passed as an int, matching the signature the host calls with.
    p.setStateInformation (blob.getData(), (int)blob.getSize());
}

// The initialiser is declared before the processor, so it is constructed first and destroyed last
// around every test's processor.
class StateTest : public ::testing::Test
{
protected:
    // Moves the processor away from its start-up state in all three respects.
    void customise (SuperSawZQ7Processor& p)
    {
        setPlain (p, "cutoff", 1234.0f);
        setPlain (p, "oscModel", 3.0f);
        setPlain (p, "voiceCount", 5.0f);
        setPlain (p, "gateOn", 1.0f);
        setPlain (p, "release", 2.5f);
        // The name contains a quote, an ampersand, angle brackets and multi-byte UTF-8, so a round
        // trip shows that they are escaped in the attribute and read back unchanged.
        p.presetStore.setCurrentPresetName ("My \"Lead\" & <Pad> \xc3\xa9");
        // Two mappings set by controller number and parameter index; their text form is what later
        // checks compare against.
        p.midiLearnManager.assignMapping (1, p.midiLearnManager.getParameterIndex ("cutoff"));
        p.midiLearnManager.assignMapping (74, p.midiLearnManager.getParameterIndex ("resonance"));
    }

    juce::ScopedJuceInitialiser_GUI juce;
    SuperSawZQ7Processor processor;
};
} // namespace

TEST_F (StateTest, RoundTripRestoresParametersNameAndMappings)
{
    customise (processor);
    const auto blob = saveState (processor);

    SuperSawZQ7Processor fresh;
    restore (fresh, blob);

    // Every parameter, looked up by ID, must read the same plain value in the restored processor
    // as in the saved one.
    for (auto* p : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (p)->paramID;
        EXPECT_EQ (plain (fresh, id.toRawUTF8()), plain (processor, id.toRawUTF8())) << id;
    }

    EXPECT_EQ (fresh.presetStore.getCurrentPresetName(), processor.presetStore.getCurrentPresetName());
    EXPECT_EQ (fresh.midiLearnManager.getMappingsAsText(), "1=cutoff;74=resonance;");
    // A save of the restored processor must match the original blob byte for byte, so restore
    // keeps everything that save writes.
    EXPECT_EQ (saveState (fresh), blob);
}

TEST_F (StateTest, BlobIsTheWrappedSingleLineXml)
{
    const auto blob = saveState (processor);
    // More than 9 bytes means there is some text between the header and the zero byte.
    ASSERT_GT (blob.getSize(), 9u);

    const auto* bytes = static_cast<const unsigned char*> (blob.getData());
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    // Assembles the 32-bit length from bytes 4 to 7, least significant first. For example, bytes
    // 0x10, 0x02, 0, 0 give 0x0210, which is 528.
    const auto length = (juce::uint32)bytes[4] | ((juce::uint32)bytes[5] << 8) | ((juce::uint32)bytes[6] << 16)
        | ((juce::uint32)bytes[7] << 24);
    // The stored length counts only the text, not the header or the final zero.
    EXPECT_EQ (length, blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto text = xmlTextOf (blob);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS "));
    // No carriage return or line feed anywhere, so the XML is on a single line.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    // a fresh processor carries exactly these two root attributes, the name first
    EXPECT_TRUE (text.contains (
        "<PARAMS presetName=\"" + processor.presetStore.getCurrentPresetName() + "\" midiLearnMap=\"\">"))
        << text;

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // 41 PARAM children, one per parameter, each with an id and a value.
    EXPECT_EQ (xml->getNumChildElements(), 41);
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_TRUE (child->hasAttribute ("id"));
        EXPECT_TRUE (child->hasAttribute ("value"));
    }
}

TEST_F (StateTest, SavingReplacesTheBlocksContent)
{
    // A block pre-filled with 100000 zero bytes. The save must replace this content, not append to
    // it, to equal a save into an empty block.
    juce::MemoryBlock block (100000, true);
    processor.getStateInformation (block);
    EXPECT_EQ (block, saveState (processor));
}

TEST_F (StateTest, EmptyMapClearsMappingsOnRestore)
{
    const auto blob = saveState (processor); // no mappings: midiLearnMap=""
    processor.midiLearnManager.assignMapping (7, processor.midiLearnManager.getParameterIndex ("gain"));
    // The saved map attribute is present but empty, so restoring it clears the mapping assigned
    // after the save.
    restore (processor, blob);
    EXPECT_EQ (processor.midiLearnManager.getMappingsAsText(), "");
}

TEST_F (StateTest, TreeWithoutMapKeepsTheMappings)
{
    processor.midiLearnManager.assignMapping (7, processor.midiLearnManager.getParameterIndex ("gain"));
    // This tree has a name and one parameter but no midiLearnMap attribute. The name and cutoff
    // are applied, while the mappings stay as they were.
    restore (processor, wrap (paramsXml ("presetName=\"Other\"", "<PARAM id=\"cutoff\" value=\"500\"/>")));

    EXPECT_EQ (processor.midiLearnManager.getMappingsAsText(), "7=gain;");
    EXPECT_EQ (processor.presetStore.getCurrentPresetName(), "Other");
    EXPECT_FLOAT_EQ (plain (processor, "cutoff"), 500.0f);
}

TEST_F (StateTest, TreeWithoutNameReadsCustom)
{
    // With no presetName attribute the name reads as "Custom", yet the map attribute is still
    // applied. The second restore shows that a present but empty name is taken as the empty
    // string.
    restore (processor, wrap (paramsXml ("midiLearnMap=\"2=drive;\"", "")));
    EXPECT_EQ (processor.presetStore.getCurrentPresetName(), "Custom");
    EXPECT_EQ (processor.midiLearnManager.getMappingsAsText(), "2=drive;");

    restore (processor, wrap (paramsXml ("presetName=\"\"", "")));
    EXPECT_EQ (processor.presetStore.getCurrentPresetName(), "");
}

TEST_F (StateTest, MissingParametersReturnToDefaultsAndAreWrittenAgain)
{
    customise (processor);
    // Only cutoff and resonance are given. Every parameter that customise moved and this tree
    // omits must go back to its default instead of keeping its customised value.
    restore (processor,
        wrap (paramsXml ("presetName=\"Part\"",
            "<PARAM id=\"cutoff\" value=\"2000\"/>"
            "<PARAM id=\"resonance\" value=\"0.75\"/>")));

    EXPECT_FLOAT_EQ (plain (processor, "cutoff"), 2000.0f);
    EXPECT_FLOAT_EQ (plain (processor, "resonance"), 0.75f);

    for (const char* id : { "oscModel", "voiceCount", "gateOn", "release" })
    {
        auto& param = parameter (processor, id);
        // Compares normalised values, so discrete and boolean parameters are checked the same way
        // as continuous ones.
        EXPECT_FLOAT_EQ (param.getValue(), param.getDefaultValue()) << id;
    }

    const auto xml = juce::parseXML (xmlTextOf (saveState (processor)));
    ASSERT_NE (xml, nullptr);
    // The next save writes all 41 parameters again, not just the two that were restored.
    EXPECT_EQ (xml->getNumChildElements(), 41);
}

TEST_F (StateTest, UnknownChildrenAndPropertiesSurviveTheNextSave)
{
    // The tree has a PARAM whose id matches no parameter and a root attribute the processor does
    // not read. Both must be carried and written back in their places on the next save.
    restore (processor,
        wrap (paramsXml ("presetName=\"X\" extra=\"kept\" midiLearnMap=\"\"",
            "<PARAM id=\"ghost\" value=\"3\"/><PARAM id=\"cutoff\" value=\"900\"/>")));
    EXPECT_FLOAT_EQ (plain (processor, "cutoff"), 900.0f);

    const auto text = xmlTextOf (saveState (processor));
    EXPECT_TRUE (text.contains ("<PARAM id=\"ghost\" value=\"3\"/>")) << text;
    EXPECT_TRUE (text.contains ("presetName=\"X\" extra=\"kept\" midiLearnMap=\"\"")) << text;
}

TEST_F (StateTest, ValuesAreClampedAndTheLaterDuplicateWins)
{
    restore (processor,
        wrap (paramsXml ("presetName=\"D\"",
            "<PARAM id=\"cutoff\" value=\"99999\"/>"
            "<PARAM id=\"resonance\" value=\"0.1\"/>"
            "<PARAM id=\"resonance\" value=\"0.6\"/>"
            "<PARAM id=\"attack\"/>")));
    // 99999 is above cutoff's range, so it is clamped to the top of the range, 12000.
    EXPECT_FLOAT_EQ (plain (processor, "cutoff"), 12000.0f);
    // Of the two resonance entries, the later one (0.6) is applied.
    EXPECT_FLOAT_EQ (plain (processor, "resonance"), 0.6f);
    auto& attack = parameter (processor, "attack");
    // An entry with no value attribute leaves attack at its default.
    EXPECT_FLOAT_EQ (attack.getValue(), attack.getDefaultValue());
}

TEST_F (StateTest, LengthBeyondTheDataEndsTheTextAtTheData)
{
    // The length bytes are then set to 0x0000FFFF (65535), far more than the text holds. Restore
    // reads only up to the end of the data and still accepts the tree.
    auto blob = wrap (paramsXml ("presetName=\"Long\"", ""));
    auto* bytes = static_cast<unsigned char*> (blob.getData());
    bytes[4] = 0xFF;
    bytes[5] = 0xFF;
    bytes[6] = 0x00;
    bytes[7] = 0x00;
    restore (processor, blob);
    EXPECT_EQ (processor.presetStore.getCurrentPresetName(), "Long");
}

TEST_F (StateTest, RejectedBlobsChangeNothing)
{
    customise (processor);
    // Snapshot taken after customise. Identical bytes after each rejected case show that no
    // parameter, name or mapping moved.
    const auto before = saveState (processor);
    const auto goodText = paramsXml ("presetName=\"Changed\" midiLearnMap=\"\"", "<PARAM id=\"cutoff\" value=\"50\"/>");
    const auto good = wrap (goodText);

    // Copies the good blob and rewrites only its 4-byte length, so the text stays whole while the
    // stated length changes.
    auto withLength = [&] (juce::uint32 length)
    {
        auto blob = good;
        auto* bytes = static_cast<unsigned char*> (blob.getData());
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = (unsigned char)(length >> (8 * i));
        return blob;
    };

    // Takes the good blob's first n bytes, so 1, 4 and 8 end inside the header or exactly at its
    // end.
    auto firstBytes = [&] (size_t n) { return juce::MemoryBlock (good.getData(), n); };

    // A blob that used to overflow the stack of the framework's recursive parser.
    std::string deeplyNested = "<PARAMS presetName=\"Changed\">";
    // A million unclosed nested elements under the root.
    for (int i = 0; i < 1000000; ++i)
        deeplyNested += "<a>";

    auto wrongMagic = good;
    // Index 3 is the last of the four magic bytes.
    static_cast<char*> (wrongMagic.getData())[3] = '?';

    struct Case
    {
        const char* name;
        juce::MemoryBlock blob;
    };

    // "cut in an element" ends the text 12 characters into the first PARAM, inside its attributes.
    // "cut after the first child" ends just before the closing tag, so the only child is whole but
    // the root never closes.
    const Case cases[] = {
        { "empty", {} },
        { "1 byte", firstBytes (1) },
        { "4 bytes", firstBytes (4) },
        { "8 bytes", firstBytes (8) },
        { "wrong magic", wrongMagic },
        { "length 0", withLength (0) },
        { "negative length", withLength (0x80000000u) },
        { "length -1", withLength (0xFFFFFFFFu) },
        { "cut in an element", withLength ((juce::uint32)goodText.indexOf ("<PARAM id") + 12) },
        { "end tag missing", wrap (goodText.upToLastOccurrenceOf ("</PARAMS>", false, false)) },
        { "cut after the first child", withLength ((juce::uint32)goodText.indexOf ("</PARAMS>")) },
        { "other root", wrap ("<?xml version=\"1.0\"?><STATE presetName=\"Changed\" midiLearnMap=\"\"/>") },
        { "lower-case root", wrap ("<params presetName=\"Changed\" midiLearnMap=\"\"/>") },
        { "not xml", wrap ("presetName=Changed") },
        { "empty text", wrap ("") },
        { "zero first byte", wrapBytes (std::string (1, '\0') + goodText.toStdString()) },
        { "nested a million levels deep", wrapBytes (deeplyNested) },
        { "processing instruction followed by text, which the parser never leaves",
            wrap ("<PARAMS presetName=\"Changed\" midiLearnMap=\"\"><?pi?>text</PARAMS>") },
        { "document type with an entity",
            wrap ("<!DOCTYPE PARAMS [<!ENTITY n \"Changed\">]>"
                  "<PARAMS presetName=\"&n;\" midiLearnMap=\"\"/>") },
    };

    for (const auto& c : cases)
    {
        // Every case runs on the same processor, so a case that changed anything would also show
        // in the checks of every case after it.
        restore (processor, c.blob);
        EXPECT_EQ (saveState (processor), before) << c.name;
        // Mappings are checked on their own as well: each rejected blob carries an empty map, so a
        // partial apply would clear them.
        EXPECT_EQ (processor.midiLearnManager.getMappingsAsText(), "1=cutoff;74=resonance;") << c.name;
    }

    // the same text, whole, is accepted
    restore (processor, wrap (goodText));
    EXPECT_EQ (processor.presetStore.getCurrentPresetName(), "Changed");
    // The accepted text's empty midiLearnMap clears both mappings that customise made.
    EXPECT_EQ (processor.midiLearnManager.getMappingsAsText(), "");
}

TEST_F (StateTest, RestoreKeepsAnArmedLearn)
{
    const int drive = processor.midiLearnManager.getParameterIndex ("drive");
    processor.midiLearnManager.startLearning (drive);
    // Restoring a map while a learn is armed replaces the mappings, but does not cancel the learn:
    // the target stays drive.
    restore (processor, wrap (paramsXml ("presetName=\"A\" midiLearnMap=\"3=gain;\"", "")));
    EXPECT_EQ (processor.midiLearnManager.getLearnTarget(), drive);
    EXPECT_EQ (processor.midiLearnManager.getMappingsAsText(), "3=gain;");
}

// Broken UTF-8 in a project's state: the text is repaired, never walked past its end.
TEST_F (StateTest, BrokenUtf8RestoresWithReplacementCharacters)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* expectedPresetName; // UTF-8
    };

    // Each text is raw bytes containing invalid or valid UTF-8. Invalid bytes are expected to
    // become replacement characters, valid bytes are kept, and bytes after the root's end are
    // ignored.
    const Case cases[] = {
        { "bytes that start no sequence", "<PARAMS presetName=\"x\xff\xfe\" midiLearnMap=\"\"/>",
            "x\xef\xbf\xbd\xef\xbf\xbd" },
        { "lead byte before the quote", "<PARAMS presetName=\"A\xf0\" midiLearnMap=\"\"/>", "A\xef\xbf\xbd" },
        { "lead byte at the end after the root", "<PARAMS presetName=\"T\" midiLearnMap=\"\"/><?xm\xf2", "T" },
        { "valid text is kept", "<PARAMS presetName=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9\" midiLearnMap=\"\"/>",
            "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9" },
        { "an encoded surrogate in otherwise valid text", "<PARAMS presetName=\"S\xed\xa0\x80\" midiLearnMap=\"\"/>",
            "S\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
    };

    for (const auto& c : cases)
    {
        // wrapBytes passes the bytes through unconverted, so the invalid sequences reach restore
        // exactly as written.
        restore (processor, wrapBytes (c.text));
        EXPECT_EQ (processor.presetStore.getCurrentPresetName(), juce::String::fromUTF8 (c.expectedPresetName))
            << c.name;

        const auto saved = saveState (processor);
        const auto* bytes = static_cast<const char*> (saved.getData()) + 8;
        // After any repair, everything the next save writes after the header, including the final
        // zero, must be valid UTF-8.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (bytes, (int)saved.getSize() - 8)) << c.name;
    }

    // text that ends inside an attribute is refused, as before
    setPlain (processor, "cutoff", 1234.0f);
    const auto before = saveState (processor);
    // The text ends inside the attribute's quotes, so no complete root exists and the state must
    // stay as the snapshot shows.
    restore (processor, wrapBytes ("<PARAMS presetName=\"Tail\xf0"));
    EXPECT_EQ (saveState (processor), before);
}

// Values the framework would misread: a repeated attribute, "nan", an exponent that overflows its reader.
TEST_F (StateTest, MisreadValuesAreRepairedAndSaved)
{
    // As the checks below show, the first of a repeated attribute is taken: the name is R, drive
    // gets 0.75 while gateOn keeps its default, and mix gets 0.25.
    restore (processor,
        wrap (paramsXml ("presetName=\"R\" presetName=\"Other\"",
            "<PARAM id=\"drive\" id=\"gateOn\" value=\"0.75\"/>"
            "<PARAM id=\"mix\" value=\"0.25\" value=\"0.5\"/>"
            "<PARAM id=\"cutoff\" value=\"nan\"/>"
            "<PARAM id=\"resonance\" value=\"1e3900000081\"/>"
            "<PARAM id=\"width\" value=\"-1e39\"/>")));

    SuperSawZQ7Processor fresh;
    // Cutoff is moved off its default first, so reading the default after the restore shows that
    // the saved blob restored it.
    setPlain (fresh, "cutoff", 1234.0f);
    const auto blob = saveState (processor);
    restore (fresh, blob);

    // The repaired values must hold in the processor that read the odd text and also in one
    // restored from its save.
    for (auto* p : { &processor, &fresh })
    {
        EXPECT_FLOAT_EQ (plain (*p, "drive"), 0.75f);
        EXPECT_FLOAT_EQ (plain (*p, "mix"), 0.25f);
        // The huge exponent ends at the top of resonance's range (1.0), and -1e39 ends at the
        // bottom of width's range (0.0).
        EXPECT_FLOAT_EQ (plain (*p, "resonance"), 1.0f);
        EXPECT_FLOAT_EQ (plain (*p, "width"), 0.0f);
        EXPECT_EQ (p->presetStore.getCurrentPresetName(), "R");

        for (const char* id : { "gateOn", "cutoff" })
        {
            auto& param = parameter (*p, id);
            EXPECT_FLOAT_EQ (param.getValue(), param.getDefaultValue()) << id;
        }
    }

    const auto xml = juce::parseXML (xmlTextOf (blob));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 41);

    // every saved value reads as a finite number
    for (auto* child : xml->getChildIterator())
    {
        if (child->hasAttribute ("value"))
        {
            // Converted to float, as a parameter value is, so a double that is finite but beyond
            // float range would also fail here.
            EXPECT_TRUE (std::isfinite ((float)child->getDoubleAttribute ("value"))) << child->toString();
        }
    }
}
