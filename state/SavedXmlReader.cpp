/*
 * Reads a file through readRegularFile with a size cap, decodes its bytes to text, screens that
 * text with XmlMarkupScreen before juce::XmlDocument parses it, then replaces illegal characters
 * in the parsed elements.
 */
#include "state/SavedXmlReader.h"

#include "state/PlatformFiles.h"
#include "state/Utf8Repair.h"
#include "state/XmlCharacters.h"
#include "state/XmlMarkupScreen.h"

juce::String SavedXmlReader::decodeText (const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const char*> (data.getData());
    auto size = (int)data.getSize();

    if (size >= 2
        && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
            || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)))
        return juce::String::createStringFromData (bytes, size);

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        // The UTF-8 mark is skipped so the repair never sees it as text.
        bytes += 3;
        size -= 3;
    }

    return Utf8Repair::textFromUtf8 (bytes, size);
}

bool SavedXmlReader::isSafeToParse (const juce::String& text)
{
    return XmlMarkupScreen (text, maxNestingDepth).accepts();
}

std::unique_ptr<juce::XmlElement> SavedXmlReader::read (const juce::File& file)
{
    juce::MemoryBlock data;

    // Up to maxFileBytes + 1 bytes are read, so any size above the cap means the file is larger
    // and is refused.
    if (!PlatformFiles::readRegularFile (file, maxFileBytes, data) || (juce::int64)data.getSize() > maxFileBytes)
        return {};

    return parse (decodeText (data));
}

std::unique_ptr<juce::XmlElement> SavedXmlReader::parse (const juce::String& text)
{
    if (!isSafeToParse (text))
        return {};

    // Parsed from text, the document has no source from which to fetch external entities.
    auto xml = juce::XmlDocument (text).getDocumentElement();

    if (xml != nullptr)
        XmlCharacters::replaceIllegal (*xml);

    return xml;
}
