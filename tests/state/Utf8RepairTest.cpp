/*
 * Pins down Utf8Repair::textFromUtf8. A parameterised table gives byte strings and the exact UTF-8
 * that the returned text must convert back to, and a plain test covers null, zero and negative
 * sizes. Expected outputs use fffd, the three-byte encoding of U+FFFD, once per rejected byte, and
 * each case also checks that the output is valid UTF-8.
 */
#include "state/Utf8Repair.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const std::string fffd = "\xef\xbf\xbd";

struct RepairCase
{
    const char* name;
    std::string bytes;
    std::string expected;
};

std::ostream& operator<< (std::ostream& os, const RepairCase& c)
{
    return os << c.name;
}

// Spells each byte as two hex digits plus a space, so a failure shows which bytes differ: "A"
// gives "41 ".
std::string hexOf (const std::string& bytes)
{
    std::string out;
    for (const unsigned char b : bytes)
        out += juce::String::toHexString ((int)b).paddedLeft ('0', 2).toStdString() + " ";
    return out;
}

class Utf8RepairTest : public ::testing::TestWithParam<RepairCase>
{
};
} // namespace

TEST_P (Utf8RepairTest, KeepsWellFormedSequencesAndReplacesEachByteOfTheRest)
{
    const auto& c = GetParam();
    // The size is passed explicitly so that an embedded zero reaches the repair, where
    // StopsAtTheFirstZero expects the text to end.
    const auto text = Utf8Repair::textFromUtf8 (c.bytes.data(), (int)c.bytes.size());
    const std::string utf8 = text.toStdString();
    EXPECT_EQ (utf8, c.expected) << hexOf (utf8) << "instead of " << hexOf (c.expected);
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (utf8.data(), (int)utf8.size()));
}

// Overlong forms, encoded surrogates and sequences above the last code point must yield one
// replacement per byte, not per sequence, while their nearest valid neighbours are kept whole.
INSTANTIATE_TEST_SUITE_P (Bytes, Utf8RepairTest,
    ::testing::Values (RepairCase { "Ascii", "Lead 1", "Lead 1" },
        RepairCase {
            "WellFormedOfEveryLength", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9" },
        RepairCase { "StopsAtTheFirstZero", std::string ("ab\0cd", 5), "ab" },
        RepairCase { "LoneBytes", "x\xff\xfe", "x" + fffd + fffd }, RepairCase { "LeadAtTheEnd", "A\xf0", "A" + fffd },
        RepairCase { "LoneContinuation", "\x80z", fffd + "z" },
        // a sequence broken at its third byte: the byte that broke it is text of its own
        RepairCase { "ThreeByteBrokenAtTheThird", "\xe2\x82\x41", fffd + fffd + "A" },
        RepairCase { "FourByteBrokenAtTheThird", "\xf0\x9f\x41\x80", fffd + fffd + "A" + fffd },
        RepairCase { "FourByteBrokenAtTheFourth", "\xf0\x9f\x8e\x41", fffd + fffd + fffd + "A" },
        // encoded surrogates are no characters, whatever else the text holds
        RepairCase { "SurrogateBesideABrokenByte", "\xed\xa0\x80-\xff", fffd + fffd + fffd + "-" + fffd },
        RepairCase { "LowSurrogateBesideABrokenByte", "\xff\xed\xbf\xbf", fffd + fffd + fffd + fffd },
        RepairCase { "LastBeforeTheSurrogatesIsKept", "\xed\x9f\xbf\xff", "\xed\x9f\xbf" + fffd },
        RepairCase { "SurrogateAlone", "\xed\xa0\x80", fffd + fffd + fffd },
        RepairCase { "OverlongBesideABrokenByte", "\xe0\x80\xaf\xff", fffd + fffd + fffd + fffd },
        RepairCase { "OverlongTwoByteAlone", "\xc0\xaf", fffd + fffd },
        RepairCase { "AboveTheLastCodePoint", "\xf4\x90\x80\x80", fffd + fffd + fffd + fffd },
        RepairCase { "LastCodePointIsKept", "\xf4\x8f\xbf\xbf\xff", "\xf4\x8f\xbf\xbf" + fffd }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (Utf8Repair, NoBytesGiveNoText)
{
    // A null pointer gives empty text whatever size is claimed, and a size of zero or below reads
    // nothing even from a real string.
    EXPECT_TRUE (Utf8Repair::textFromUtf8 (nullptr, 5).isEmpty());
    EXPECT_TRUE (Utf8Repair::textFromUtf8 ("abc", 0).isEmpty());
    EXPECT_TRUE (Utf8Repair::textFromUtf8 ("abc", -1).isEmpty());
}
