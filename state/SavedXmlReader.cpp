#include "state/SavedXmlReader.h"

#include "state/Utf8Repair.h"
#include "state/XmlCharacters.h"
#include "state/XmlMarkupScreen.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
        bytes += 3;
        size -= 3;
    }

    return Utf8Repair::textFromUtf8 (bytes, size);
}

bool SavedXmlReader::isSafeToParse (const juce::String& text)
{
    return XmlMarkupScreen (text, maxNestingDepth).accepts();
}

namespace
{
// Reads at most maxBytes + 1 bytes of an open regular file, so that an oversized one shows.
bool readRegularFile (int fd, juce::int64 maxBytes, juce::MemoryBlock& data)
{
    struct stat info;

    if (::fstat (fd, &info) != 0 || !S_ISREG (info.st_mode))
        return false;

    juce::MemoryOutputStream out (data, false);
    char buffer[65536];

    while ((juce::int64)out.getDataSize() <= maxBytes)
    {
        const auto count = ::read (fd, buffer, sizeof (buffer));

        if (count < 0 && errno == EINTR)
            continue;

        if (count < 0)
            return false;

        if (count == 0)
            break;

        out.write (buffer, (size_t)count);
    }

    out.flush();
    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> SavedXmlReader::read (const juce::File& file)
{
    // Opened without waiting, so that a FIFO or a device in place of a file cannot hold the
    // message thread; only a regular file (or a link to one) is read.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return {};

    juce::MemoryBlock data;
    const bool complete = readRegularFile (fd, maxFileBytes, data);
    ::close (fd);

    if (!complete || (juce::int64)data.getSize() > maxFileBytes)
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
