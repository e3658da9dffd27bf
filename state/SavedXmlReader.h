#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Reads saved XML (a user preset file, or the text of a project's state) into an XML element.
// Both come from outside, so the text is screened before the framework's recursive parser sees
// it: oversized files, document type declarations (which could make the parser open other files),
// entity references other than the predefined and numeric ones, and nesting deeper than any saved
// state needs are all refused.
class SavedXmlReader
{
public:
    static constexpr juce::int64 maxFileBytes = 4 * 1024 * 1024;
    static constexpr int maxNestingDepth = 64;

    // The document element, or nullptr when the file is unreadable, no regular file, refused or
    // not XML.
    static std::unique_ptr<juce::XmlElement> read (const juce::File& file);

    // A file's bytes as text: UTF-16 behind a byte order mark as the framework reads it, anything
    // else as UTF-8 behind an optional byte order mark, repaired where it is broken.
    static juce::String decodeText (const juce::MemoryBlock& data);

    // The document element of a text that passes the screen, or nullptr. Characters that XML
    // does not allow, raw or as references, read as U+FFFD.
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    // True when the text is safe to hand to juce::XmlDocument.
    static bool isSafeToParse (const juce::String& text);
};
