#pragma once

#include <juce_core/juce_core.h>

// The characters an XML 1.0 document may carry. The framework's XML writer turns any other
// character (a control character, U+FFFE, U+FFFF, half of a surrogate pair) into a numeric
// reference that XML forbids, so a name holding one would save into a file that no strict reader,
// ours included, accepts. Such characters are replaced before writing, and after reading so that
// files written before that still load.
class XmlCharacters
{
public:
    static constexpr juce::juce_wchar replacement = 0xfffd;

    static bool isLegal (juce::uint32 codePoint);

    // The text with every character that is not legal replaced by U+FFFD, read character by
    // character as the framework's writer reads it.
    static juce::String withIllegalReplaced (const juce::String& text);

    // The same for every attribute value and text of the element and of all elements below it.
    static void replaceIllegal (juce::XmlElement& element);
};
