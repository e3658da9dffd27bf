#pragma once

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
 #include "state/WindowsApi.h"

 #include <vector>

// Points the user's roaming application-data folder at another folder for the lifetime of the object, and
// then puts the old setting back. The shell takes the folder from the "AppData" value of the user's shell
// folders in the registry, not from the environment (APPDATA and USERPROFILE change nothing), so that value
// is rewritten. The registry is shared by every process of the user: a mutex of the session keeps two test
// processes from redirecting at once.
class RoamingFolderRedirect
{
public:
    explicit RoamingFolderRedirect (const juce::File& folder)
        : mutex (::CreateMutexW (nullptr, FALSE, L"Local\\KelvoTestRoamingFolder"))
    {
        const auto waited = ::WaitForSingleObject (mutex, INFINITE);
        locked = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;

        for (auto& value : values)
        {
            if (::RegCreateKeyExW (HKEY_CURRENT_USER, value.keyPath, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                    nullptr, &value.key, nullptr)
                != ERROR_SUCCESS)
            {
                value.key = nullptr;
                ok = false;
                continue;
            }

            DWORD size = 0;
            value.existed = ::RegQueryValueExW (value.key, L"AppData", nullptr, &value.type, nullptr, &size)
                == ERROR_SUCCESS;
            value.data.resize (size);

            if (value.existed)
                ::RegQueryValueExW (value.key, L"AppData", nullptr, &value.type, value.data.data(), &size);

            const auto path = folder.getFullPathName();
            ok = ok
                && ::RegSetValueExW (value.key, L"AppData", 0, REG_SZ,
                     reinterpret_cast<const BYTE*> (path.toWideCharPointer()),
                     (DWORD)((wcslen (path.toWideCharPointer()) + 1) * sizeof (wchar_t)))
                == ERROR_SUCCESS;
        }
    }

    ~RoamingFolderRedirect()
    {
        for (auto& value : values)
        {
            if (value.key == nullptr)
                continue;

            if (value.existed)
                ::RegSetValueExW (value.key, L"AppData", 0, value.type, value.data.data(), (DWORD)value.data.size());
            else
                ::RegDeleteValueW (value.key, L"AppData");

            ::RegCloseKey (value.key);
        }

        if (locked)
            ::ReleaseMutex (mutex);

        ::CloseHandle (mutex);
    }

    bool isInPlace() const { return ok; }

private:
    struct SavedValue
    {
        const wchar_t* keyPath;
        HKEY key = nullptr;
        bool existed = false;
        DWORD type = REG_SZ;
        std::vector<BYTE> data;
    };

    // The shell reads the first and writes what it found into the second, which older callers read.
    SavedValue values[2] {
        { L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", nullptr, false, REG_SZ, {} },
        { L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", nullptr, false, REG_SZ, {} }
    };
    HANDLE mutex;
    bool locked = false, ok = true;

    JUCE_DECLARE_NON_COPYABLE (RoamingFolderRedirect)
};
#endif
