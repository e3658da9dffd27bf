#include "state/PlatformFiles.h"

#include "state/WindowsApi.h"

#include <shlobj.h>

namespace PlatformFiles
{
juce::File roamingAppDataFolder()
{
    // Wide characters throughout, so that a user name outside the ANSI code page survives. No owner window
    // and no folder creation: whoever writes below it creates what it needs.
    WCHAR path[MAX_PATH + 1] {};

    if (!::SHGetSpecialFolderPathW (nullptr, path, CSIDL_APPDATA, FALSE))
        return {};

    const juce::String text (path);
    return juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File();
}

namespace
{
// Whether an open handle is a file on disk, not a folder, a pipe, a console or another device: the one kind
// a saved state or a preset is ever read from.
bool isRegularDiskFile (HANDLE handle) noexcept
{
    BY_HANDLE_FILE_INFORMATION info {};
    return ::GetFileType (handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle (handle, &info) != 0
        && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}
} // namespace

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
} // namespace PlatformFiles
