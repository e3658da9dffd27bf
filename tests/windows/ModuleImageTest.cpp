// What a Windows host and Explorer read from the module file before any code of it runs: the names it exports, the
// DLLs it imports and its version information. Read through the system's own loader and version API.
#include "state/WindowsApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <set>
#include <string>
#include <vector>

namespace
{
std::wstring modulePath()
{
    // The build gives the path as a narrow string; each byte becomes one wide character.
    const std::string path = KELVO_VST3_MODULE_FILE;
    return std::wstring (path.begin(), path.end());
}

std::string lowerCase (std::string text)
{
    // Import names are matched against an all-lower-case list, whatever case the module spells
    // them in.
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return (char)std::tolower (c); });
    return text;
}

// The module mapped as an image without running its entry point or loading what it imports.
class ModuleImage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // DONT_RESOLVE_DLL_REFERENCES maps the file without calling its entry point or loading its
        // imports, so a missing dependency cannot stop the test; GetLastError's code is printed on
        // failure.
        module = ::LoadLibraryExW (modulePath().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
        ASSERT_NE (module, nullptr) << "error " << ::GetLastError();
    }

    void TearDown() override
    {
        if (module != nullptr)
            ::FreeLibrary (module);
    }

    // The module handle is the address where the image is mapped, so relative addresses in its
    // headers are offsets from here.
    const unsigned char* base() const { return reinterpret_cast<const unsigned char*> (module); }

    const IMAGE_DATA_DIRECTORY& directory (int index) const
    {
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*> (base());
        // e_lfanew gives the offset of the NT headers, read in the 64-bit layout, whose optional
        // header holds the data directories.
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*> (base() + dos->e_lfanew);
        return nt->OptionalHeader.DataDirectory[index];
    }

    std::set<std::string> exportedNames() const
    {
        std::set<std::string> names;
        const auto& entry = directory (IMAGE_DIRECTORY_ENTRY_EXPORT);

        // A module without an export directory yields an empty set.
        if (entry.Size == 0)
            return names;

        const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*> (base() + entry.VirtualAddress);
        // AddressOfNames is a relative address of an array of relative name addresses, one per
        // named export; exports by ordinal only are not listed.
        const auto* nameTable = reinterpret_cast<const DWORD*> (base() + exports->AddressOfNames);

        for (DWORD i = 0; i < exports->NumberOfNames; ++i)
            names.insert (reinterpret_cast<const char*> (base() + nameTable[i]));

        return names;
    }

    std::vector<std::string> importedModules() const
    {
        std::vector<std::string> modules;
        const auto& entry = directory (IMAGE_DIRECTORY_ENTRY_IMPORT);

        // The descriptors end with one whose Name is 0; a zero-size directory is checked before
        // the first one is read.
        for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*> (base() + entry.VirtualAddress);
             entry.Size != 0 && d->Name != 0; ++d)
            modules.push_back (lowerCase (reinterpret_cast<const char*> (base() + d->Name)));

        // Delay-loaded DLLs count too, since they must be present once their first function is
        // called.
        const auto& delayed = directory (IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT);

        for (auto* d = reinterpret_cast<const IMAGE_DELAYLOAD_DESCRIPTOR*> (base() + delayed.VirtualAddress);
             delayed.Size != 0 && d->DllNameRVA != 0; ++d)
            modules.push_back (lowerCase (reinterpret_cast<const char*> (base() + d->DllNameRVA)));

        return modules;
    }

    // Null until SetUp maps the module; TearDown frees it only if it was mapped.
    HMODULE module = nullptr;
};

TEST_F (ModuleImage, ExportsExactlyTheThreeEntryPointsOfAVst3Module)
{
    // The sets compare as a whole, so an extra export or a missing one fails.
    EXPECT_EQ (exportedNames(), (std::set<std::string> { "GetPluginFactory", "InitDll", "ExitDll" }));
}

TEST_F (ModuleImage, ImportsOnlyDllsThatEveryWindowsInstallationHas)
{
    // Windows' own libraries; anything else (the compiler's runtime, zlib, libpng) would have to travel with
    // the module, and a host would fail to load it without them.
    const std::set<std::string> system {
        "advapi32.dll", "comdlg32.dll", "d2d1.dll",   "dwrite.dll",  "dxgi.dll",   "gdi32.dll",  "imm32.dll",
        "kernel32.dll", "msvcrt.dll",   "ole32.dll",  "oleaut32.dll", "opengl32.dll", "rpcrt4.dll", "shell32.dll",
        "shlwapi.dll",  "user32.dll",   "version.dll", "wininet.dll", "winmm.dll",  "ws2_32.dll", "wsock32.dll",
        "uxtheme.dll",  "dwmapi.dll",   "setupapi.dll", "crypt32.dll" };
    const auto imports = importedModules();

    // An empty list fails as well, so a module whose import tables read as empty cannot pass.
    EXPECT_FALSE (imports.empty());

    // Each import, duplicates included, must be one of the listed system DLLs.
    for (const auto& name : imports)
        EXPECT_TRUE (system.count (name) == 1) << name << " is not a Windows system DLL";
}

// The module's version information, as Explorer's details page and a host's plug-in manager read it.
struct VersionInfo
{
    std::vector<unsigned char> data;

    VersionInfo()
    {
        DWORD ignored = 0;
        // A size of 0 means there is no version resource; a failed read clears data, so empty data
        // always means no information.
        const auto size = ::GetFileVersionInfoSizeW (modulePath().c_str(), &ignored);

        if (size > 0)
        {
            data.resize (size);

            if (::GetFileVersionInfoW (modulePath().c_str(), 0, size, data.data()) == 0)
                data.clear();
        }
    }

    const VS_FIXEDFILEINFO* fixed()
    {
        void* value = nullptr;
        UINT length = 0;

        // "\\" names the root block, which holds the fixed file information.
        if (data.empty() || ::VerQueryValueW (data.data(), L"\\", &value, &length) == 0 || length == 0)
            return nullptr;

        return static_cast<const VS_FIXEDFILEINFO*> (value);
    }

    std::wstring string (const std::wstring& name)
    {
        struct Translation { WORD language, codePage; };
        Translation* translations = nullptr;
        UINT length = 0;

        // Only the first translation is used; its language and code page name the string table
        // that is looked up.
        if (data.empty()
            || ::VerQueryValueW (data.data(), L"\\VarFileInfo\\Translation", (void**)&translations, &length) == 0
            || length < sizeof (Translation))
            return L"(no translation)";

        wchar_t key[128];
        // Each number as four hex digits: language 0x0409 with code page 0x04b0 gives
        // \StringFileInfo\040904b0\ProductName.
        swprintf (key, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translations->language, translations->codePage,
                  name.c_str());
        wchar_t* value = nullptr;

        // The value points into data; returning it copies it into the wstring.
        if (::VerQueryValueW (data.data(), key, (void**)&value, &length) == 0 || value == nullptr)
            return L"(missing)";

        return value;
    }
};

TEST (ModuleVersionInfo, NamesTheProductItsMakerAndVersion)
{
    VersionInfo info;
    // Every case needs the resource, so without it the test stops at once.
    ASSERT_FALSE (info.data.empty()) << "the module has no version resource";

    const struct { const wchar_t* name; const wchar_t* expected; } cases[] = {
        { L"ProductName", L"Kelvo Trance Synth" },
        { L"FileDescription", L"Kelvo Trance Synth" },
        { L"CompanyName", L"Zuno Q7" },
        { L"FileVersion", L"1.11.0" },
        { L"ProductVersion", L"1.11.0" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (info.string (c.name), std::wstring (c.expected)) << std::string (c.name, c.name + wcslen (c.name));
}

TEST (ModuleVersionInfo, FixedFileAndProductVersionsAreBoth1_11_0_0)
{
    VersionInfo info;
    const auto* fixed = info.fixed();
    ASSERT_NE (fixed, nullptr);

    // The signature the version API puts at the start of every fixed block.
    EXPECT_EQ (fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ (fixed->dwFileVersionMS, (1u << 16) | 11u);
    EXPECT_EQ (fixed->dwFileVersionLS, 0u);
    EXPECT_EQ (fixed->dwProductVersionMS, (1u << 16) | 11u);
    EXPECT_EQ (fixed->dwProductVersionLS, 0u);
    // VFT_DLL marks the file as a library, not a program.
    EXPECT_EQ (fixed->dwFileType, (DWORD)VFT_DLL);
}
} // namespace
