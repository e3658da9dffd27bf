/*
 * Checks text against the characters XML 1.0 allows and replaces the rest with U+FFFD, either in
 * one string or across a whole element tree. withIllegalReplaced does the work on a string;
 * replaceIllegal applies it to each text element's text and to each attribute value, then descends
 * into the children.
 */
#include "state/XmlCharacters.h"

bool XmlCharacters::isLegal (juce::uint32 c)
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
        || (c >= 0x10000 && c <= 0x10ffff);
}

juce::String XmlCharacters::withIllegalReplaced (const juce::String& text)
{
    bool allLegal = true;

    // This first pass stops at the first illegal character. When there is none, the same string
    // comes back without a copy being built.
    for (auto p = text.getCharPointer(); !p.isEmpty() && allLegal;)
        allLegal = isLegal ((juce::uint32)p.getAndAdvance());

    if (allLegal)
        return text;

    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8() + 8);

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        result += isLegal ((juce::uint32)c) ? c : replacement;
    }

    return result;
}

void XmlCharacters::replaceIllegal (juce::XmlElement& element)
{
    if (element.isTextElement())
    {
        element.setText (withIllegalReplaced (element.getText()));
        return;
    }

    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const auto& value = element.getAttributeValue (i);

        // An attribute is written back only when replacement changed its value, so the element is
        // left untouched when its values are already legal.
        if (const auto replaced = withIllegalReplaced (value); replaced != value)
            element.setAttribute (element.getAttributeName (i), replaced);
    }

    // The depth is bounded: by the screen for what we read, by our own trees for what we write.
    for (auto* child : element.getChildIterator())
        replaceIllegal (*child);
}
