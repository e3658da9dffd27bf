#include "presets/PresetFileReader.h"

#include "presets/StateTreeReader.h"
#include "presets/XmlCharacters.h"
#include "presets/XmlMarkupScreen.h"

juce::String PresetFileReader::decodeText (const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const char*> (data.getData());
    auto size = (int)data.getSize();

    if (size >= 2
        && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
            || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)))
        return juce::String::createStringFromData (bytes, size);

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        size -= 3;
    }

    return StateTreeReader::textFromUtf8 (bytes, size);
}

bool PresetFileReader::isSafeToParse (const juce::String& text)
{
    return XmlMarkupScreen (text, maxNestingDepth).accepts();
}

std::unique_ptr<juce::XmlElement> PresetFileReader::read (const juce::File& file)
{
    juce::FileInputStream stream (file);

    if (!stream.openedOk())
        return {};

    // Read one byte past the limit, so that a device or an endless file cannot keep us here.
    juce::MemoryBlock data;
    stream.readIntoMemoryBlock (data, (ssize_t)maxFileBytes + 1);

    if ((juce::int64)data.getSize() > maxFileBytes)
        return {};

    return parse (decodeText (data));
}

std::unique_ptr<juce::XmlElement> PresetFileReader::parse (const juce::String& text)
{
    if (!isSafeToParse (text))
        return {};

    // Parsed from text, the document has no source from which to fetch external entities.
    auto xml = juce::XmlDocument (text).getDocumentElement();

    if (xml != nullptr)
        XmlCharacters::replaceIllegal (*xml);

    return xml;
}
