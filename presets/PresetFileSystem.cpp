#include "presets/PresetFileSystem.h"

#if JUCE_WINDOWS
 #include "state/RegularDiskFile.h"
#else
 #include <sys/stat.h>
#endif

namespace PresetFileSystem
{
#if JUCE_WINDOWS
bool isDeviceFileName (const juce::String& fileName)
{
    // Windows reads the name up to its first dot, less trailing spaces, as a device name in any folder:
    // "nul", "Com1.txt.q7ss" and "LPT1 .q7ss" all open a device.
    const auto stem = fileName.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();

    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return true;

    if (stem.length() != 4 || !(stem.startsWith ("COM") || stem.startsWith ("LPT")))
        return false;

    // COM0 to COM9 and LPT0 to LPT9, and the superscript digits one to three that Windows also takes
    const auto digit = stem[3];
    return (digit >= '0' && digit <= '9') || digit == 0xb9 || digit == 0xb2 || digit == 0xb3;
}

bool isRegularFile (const juce::File& file)
{
    // A device must not even be opened: opening a serial port already changes its lines.
    if (isDeviceFileName (file.getFileName()))
        return false;

    // No access asked, so opening reads and changes nothing; a link is followed to its target.
    const auto handle = ::CreateFileW (file.getFullPathName().toWideCharPointer(), 0,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
        nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return false;

    const bool regular = isRegularDiskFile (handle);

    ::CloseHandle (handle);
    return regular;
}
#else
bool isDeviceFileName (const juce::String&)
{
    return false;
}

bool isRegularFile (const juce::File& file)
{
    // A FIFO would block whoever opens it, and a folder or a dangling link holds nothing to load.
    struct stat info;
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}
#endif
} // namespace PresetFileSystem
