/*
 * Tests SavedXmlReader from two sides. screenCases gives isSafeToParse one markup string per
 * generated test. The plain tests drive parse and read through character references, missing
 * paths, folders, pipes or devices, and a file at the size limit. Each file test makes its own
 * ScratchFolder, deleted with all its contents when the test ends, and FifoFeeder stands behind
 * each pipe test so that a read which opened the pipe gets a preset instead of hanging.
 */
#include "state/SavedXmlReader.h"
#include "tests/support/FifoFeeder.h"

#include <gtest/gtest.h>

#if !JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace
{
struct ScreenCase
{
    const char* label;
    juce::String text;
    bool safe;
};

// A failing case prints only its label, not its text, which for the sibling case runs past a
// hundred thousand characters.
void PrintTo (const ScreenCase& c, std::ostream* os)
{
    *os << c.label;
}

// depth opening tags, then as many closing ones: nestedElements (2) gives <a><a></a></a>, nested
// two deep.
juce::String nestedElements (int depth)
{
    return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
}

// The depth cases are built from the reader's own constant, so they keep testing the edge if it
// changes: limit levels pass, and limit + 1 do not.
const auto limit = SavedXmlReader::maxNestingDepth;

// Only elements still open count toward depth: closed siblings never add up, unclosed ones do, and
// tags inside comments, CDATA or quoted values, or after the root has closed, do not count. Text
// with no markup passes. Document type declarations, unknown or malformed entities, unquoted
// attributes, unterminated parts, and references to code point zero, past U+10FFFF or without
// digits all fail, while references to other characters XML forbids pass.
const ScreenCase screenCases[] = {
    { "PresetShape",
        "<?xml version=\"1.0\"?>\r\n\r\n<PARAMS a=\"1\">\r\n  <PARAM id=\"x\" value=\"1\"/>\r\n</PARAMS>\r\n", true },
    { "SelfClosingRoot", "<PARAMS/>", true },
    { "NotXmlAtAll", "just some words", true },
    { "NestingAtTheLimit", nestedElements (limit), true },
    { "NestingOneBeyondTheLimit", nestedElements (limit + 1), false },
    { "SiblingsDoNotAddUp", "<r>" + juce::String::repeatedString ("<a></a><b/>", 10000) + "</r>", true },
    { "UnclosedSiblingsDoAddUp", "<r>" + juce::String::repeatedString ("<a>", limit) + "</r>", false },
    { "QuotedSlashIsNotAClose", juce::String::repeatedString ("<a v=\"/>\">", limit + 1), false },
    { "QuotedAngleBracketsAreText", "<r a=\"<b><c>\" b='>'>text</r>", true },
    { "CommentsDoNotNest", "<r><!--" + juce::String::repeatedString ("<a>", 1000) + "--></r>", true },
    { "CdataDoesNotNest", "<r><![CDATA[" + juce::String::repeatedString ("<a>", 1000) + "]]></r>", true },
    { "ParsingStopsAfterTheRoot", "<r/>" + juce::String::repeatedString ("<a>", 1000), true },
    { "PredefinedAndNumericReferences", "<r a=\"&amp;&lt;&gt;&quot;&apos;&#233;&#x1F600;\">&amp;</r>", true },
    { "DocumentTypeDeclaration", "<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>", false },
    { "UnknownEntity", "<r>&e;</r>", false },
    { "EntityNameHidingMarkup", "<r>&<a><a>;</r>", false },
    { "ReferencesToCharactersXmlForbids", "<r a=\"&#1;&#31;&#xFFFE;&#65535;&#55296;&#xDFFF;\">&#8;</r>", true },
    { "ReferenceToCodePointZero", "<r a=\"&#0;\"/>", false },
    { "ReferenceBeyondUnicode", "<r a=\"&#x110000;\"/>", false },
    { "ReferenceWithoutDigits", "<r a=\"&#;\"/>", false },
    { "AttributeWithoutQuotes", "<r a=1/>", false },
    { "QuoteWhereANameBelongs", "<r \"" + juce::String::repeatedString ("<a>", limit + 1) + "\"/>", false },
    { "ProcessingInstructionInsideAnElement", "<r><?pi?>text</r>", false },
    { "ProcessingInstructionBeforeTheRoot", "<?xml version=\"1.0\"?><?pi data?><r/>", true },
    { "UnterminatedComment", "<r><!-- open", false },
    { "UnterminatedAttribute", "<r a=\"open", false },
};

// A fresh folder of its own under the temporary folder, removed afterwards.
struct ScratchFolder
{
    ScratchFolder() { home.createDirectory(); }
    ~ScratchFolder() { home.deleteRecursively(); }

    const juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("kelvo-state-" + juce::Uuid().toString());
};

class SavedXmlScreen : public ::testing::TestWithParam<ScreenCase>
{
};
} // namespace

TEST_P (SavedXmlScreen, JudgesTheMarkup)
{
    EXPECT_EQ (SavedXmlReader::isSafeToParse (GetParam().text), GetParam().safe);
}

// Names each generated test after its label, so labels must stay unique and hold only letters,
// digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P (SavedXmlReader, SavedXmlScreen, ::testing::ValuesIn (screenCases),
    [] (const auto& info) { return std::string (info.param.label); });

// What the framework's writer made of such characters, and raw ones, read as U+FFFD.
TEST (SavedXmlReader, CharactersXmlForbidsReadAsReplacementCharacters)
{
    // Each forbidden reference, whether in a, in d or in the text, comes back as one U+FFFD, and
    // so does the raw control byte in b. The tab beside that byte survives, as does a reference
    // past U+FFFF. A character written raw and the same character written by reference come out as
    // identical bytes.
    const auto xml = SavedXmlReader::parse (juce::String::fromUTF8 (
        "<r a=\"A&#1;&#xFFFE;&#55296;\xc3\xa9&#233;\" b=\"x\x02\tz\"><c d=\"&#65535;&#x1F3B9;\"/>&#8;!</r>"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("a"),
        juce::String::fromUTF8 ("A\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xc3\xa9\xc3\xa9"));
    EXPECT_EQ (xml->getStringAttribute ("b"), juce::String::fromUTF8 ("x\xef\xbf\xbd\tz"));
    ASSERT_NE (xml->getChildByName ("c"), nullptr);
    EXPECT_EQ (
        xml->getChildByName ("c")->getStringAttribute ("d"), juce::String::fromUTF8 ("\xef\xbf\xbd\xf0\x9f\x8e\xb9"));
    EXPECT_EQ (xml->getAllSubText(), juce::String::fromUTF8 ("\xef\xbf\xbd!"));
}

TEST (SavedXmlReader, ReadsNothingFromAMissingFileOrAFolder)
{
    ScratchFolder home;
    EXPECT_EQ (SavedXmlReader::read (home.home.getChildFile ("missing.q7ss")), nullptr);
    EXPECT_EQ (SavedXmlReader::read (home.home), nullptr);
}

#if JUCE_WINDOWS
TEST (SavedXmlReader, ReadsNothingFromANamedPipeAndDoesNotConnectToIt)
{
    // The pipe lives in the system's pipe namespace, not the scratch folder; wasOpenedByAReader
    // catches a read that connected and still returned nullptr.
    const auto pipe = FifoFeeder::uniquePipe();
    FifoFeeder feeder (pipe);
    ASSERT_TRUE (feeder.isListening()) << pipe.getFullPathName();

    EXPECT_EQ (SavedXmlReader::read (pipe), nullptr);
    EXPECT_FALSE (feeder.wasOpenedByAReader());
}

// Windows sends these names to a device in any folder, whatever their extension.
TEST (SavedXmlReader, ReadsNothingFromADevice)
{
    ScratchFolder home;

    // No such files exist in the folder, yet each name, with or without extensions or a space
    // before the dot, must give nullptr.
    for (auto* name : { "NUL", "nul.q7ss", "Nul .txt.q7ss", "CON", "con.q7ss" })
        EXPECT_EQ (SavedXmlReader::read (home.home.getChildFile (name)), nullptr) << name;
}
#else
TEST (SavedXmlReader, ReadsNothingFromAFifoAndDoesNotWaitForAWriter)
{
    ScratchFolder home;
    const auto fifo = home.home.getChildFile ("Pipe.q7ss");
    // If read opened this FIFO, the feeder would hand it a preset, so nullptr means the FIFO was
    // turned away.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    FifoFeeder feeder (fifo);
    EXPECT_EQ (SavedXmlReader::read (fifo), nullptr);
}
#endif

TEST (SavedXmlReader, ReadsAFileAtTheSizeLimit)
{
    ScratchFolder home;
    const juce::String head ("<PARAMS presetName=\"");
    const juce::String tail ("\"/>");
    // head is 20 characters and tail is 3, all ASCII, so fill is maxFileBytes - 23 and the file
    // sits exactly at the limit, as the size assertion confirms.
    const auto fill = (int)SavedXmlReader::maxFileBytes - head.length() - tail.length();
    const auto file = home.home.getChildFile ("limit.q7ss");

    ASSERT_TRUE (file.replaceWithText (head + juce::String::repeatedString ("A", fill) + tail));
    ASSERT_EQ (file.getSize(), SavedXmlReader::maxFileBytes);
    const auto xml = SavedXmlReader::read (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName").length(), fill);

    // One newline puts the file a byte over the limit, and read must then give nullptr.
    ASSERT_TRUE (file.appendText ("\n"));
    EXPECT_EQ (SavedXmlReader::read (file), nullptr);
}
