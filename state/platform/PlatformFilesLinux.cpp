#include "state/PlatformFiles.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PlatformFiles
{
juce::File roamingAppDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

bool isRegularFile (const juce::File& file)
{
    // A FIFO would block whoever opens it, and a folder or a dangling link holds nothing to load.
    struct stat info;
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool isDeviceFileName (const juce::String&)
{
    return false;
}

namespace
{
bool readOpenRegularFile (int fd, juce::int64 maxBytes, juce::MemoryBlock& data)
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

bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
{
    // Opened without waiting, so that a FIFO or a device in place of a file cannot hold the message thread;
    // only a regular file (or a link to one) is read.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return false;

    const bool complete = readOpenRegularFile (fd, maxBytes, data);
    ::close (fd);
    return complete;
}
} // namespace PlatformFiles
