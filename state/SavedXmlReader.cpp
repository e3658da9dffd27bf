#include "state/SavedXmlReader.h"

#include "state/Utf8Repair.h"
#include "state/XmlCharacters.h"
#include "state/XmlMarkupScreen.h"

#if JUCE_WINDOWS
 #include "state/RegularDiskFile.h"
#else
 #include <cerrno>

 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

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
#if JUCE_WINDOWS
// Reads at most maxBytes + 1 bytes of a file on disk, so that an oversized one shows. A device name (CON, NUL,
// COM1 ...), a pipe or a folder in place of the file is refused before anything is read from it.
bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
{
    // Pipes and devices live in the namespaces behind these prefixes, never a saved file: even opening one
    // connects to a pipe's server or wakes a device.
    const auto path = file.getFullPathName();

    if (path.startsWith ("\\\\.\\") || path.startsWith ("\\\\?\\"))
        return false;

    const auto handle = ::CreateFileW (path.toWideCharPointer(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return false;

    bool complete = isRegularDiskFile (handle);

    if (complete)
    {
        juce::MemoryOutputStream out (data, false);
        char buffer[65536];

        while ((juce::int64)out.getDataSize() <= maxBytes)
        {
            DWORD count = 0;

            if (::ReadFile (handle, buffer, (DWORD)sizeof (buffer), &count, nullptr) == 0)
            {
                complete = false;
                break;
            }

            if (count == 0)
                break;

            out.write (buffer, (size_t)count);
        }

        out.flush();
    }

    ::CloseHandle (handle);
    return complete;
}
#else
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

// Opened without waiting, so that a FIFO or a device in place of a file cannot hold the message thread; only a
// regular file (or a link to one) is read.
bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return false;

    const bool complete = readRegularFile (fd, maxBytes, data);
    ::close (fd);
    return complete;
}
#endif
} // namespace

std::unique_ptr<juce::XmlElement> SavedXmlReader::read (const juce::File& file)
{
    juce::MemoryBlock data;

    if (!readRegularFile (file, maxFileBytes, data) || (juce::int64)data.getSize() > maxFileBytes)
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
