#include "presets/PresetFileReader.h"

#include "presets/XmlMarkupScreen.h"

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

    const auto text = juce::String::createStringFromData (data.getData(), (int)data.getSize());

    if (!isSafeToParse (text))
        return {};

    // Parsed from text, the document has no source from which to fetch external entities.
    return juce::XmlDocument (text).getDocumentElement();
}
