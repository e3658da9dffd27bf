#pragma once

#include "state/WindowsApi.h"

// Whether an open handle is a file on disk, not a folder, a pipe, a console or another device: the one kind
// a saved state or a preset is ever read from.
inline bool isRegularDiskFile (HANDLE handle) noexcept
{
    BY_HANDLE_FILE_INFORMATION info {};
    return ::GetFileType (handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle (handle, &info) != 0
        && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}
