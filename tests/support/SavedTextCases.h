#pragma once

// Saved names by class of code point, with what each must read back as. XML 1.0 carries tab, line
// feed, carriage return and everything from U+0020 up except the surrogates, U+FFFE and U+FFFF;
// every other character comes back as U+FFFD, the rest of the text as it was. Shared by the tests
// of project state, of preset files and of the built bundle.

#include <juce_core/juce_core.h>

#include <ostream>
#include <string>
#include <vector>

namespace SavedTextCases
{
struct Case
{
    const char* label;
    std::u32string written;
    std::u32string readBack;

    juce::String writtenText() const { return toString (written); }
    juce::String readBackText() const { return toString (readBack); }

    // Built from code points directly, so that lone surrogates survive into the string.
    static juce::String toString (const std::u32string& codePoints)
    {
        return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::juce_wchar*> (codePoints.c_str())));
    }
};

inline void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.label;
}

constexpr char32_t r = 0xfffd;

inline const std::vector<Case>& all()
{
    static const std::vector<Case> cases {
        { "ControlU0001", { 'A', 0x1, 'B' }, { 'A', r, 'B' } },
        { "OtherC0Controls", { 0x8, 0xb, 0xc, 0xe, 0x1f }, { r, r, r, r, r } },
        { "TabAndLineBreaksStay", { 'A', 0x9, 'B', 0xa, 'C', 0xd, 'D' }, { 'A', 0x9, 'B', 0xa, 'C', 0xd, 'D' } },
        { "DeleteAndC1ControlsStay", { 'x', 0x7f, 0x85, 0x9f }, { 'x', 0x7f, 0x85, 0x9f } },
        { "NoncharactersFffeAndFfff", { 'A', 0xfffe, 0xffff, 'B' }, { 'A', r, r, 'B' } },
        { "LoneHighSurrogate", { 'A', 0xd800, 'B' }, { 'A', r, 'B' } },
        { "LoneLowSurrogate", { 0xdfff, 'Z' }, { r, 'Z' } },
        { "SurrogatesInReverseOrder", { 0xdc00, 0xd83c }, { r, r } },
        { "AstralCharactersStay", { 'K', 0x1f3b9, 0x10ffff }, { 'K', 0x1f3b9, 0x10ffff } },
        { "CombiningMarksStay", { 'e', 0x301, 'A', 0x30a, 0x332 }, { 'e', 0x301, 'A', 0x30a, 0x332 } },
        { "BomPrivateUseAndReplacementStay", { 0xfeff, 0xe000, 0xfffd, 0xfffc }, { 0xfeff, 0xe000, 0xfffd, 0xfffc } },
    };

    return cases;
}

// Hex code points, for failure messages about strings whose characters do not print.
inline std::string codePointsOf (const juce::String& text)
{
    std::string out;

    for (auto p = text.getCharPointer(); !p.isEmpty();)
        out += juce::String::toHexString ((int)p.getAndAdvance()).toStdString() + " ";

    return out;
}
} // namespace SavedTextCases
