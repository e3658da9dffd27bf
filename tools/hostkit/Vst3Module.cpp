/*
 * Loads a VST3 module from its bundle with the platform's own loader, calls its entry function and
 * holds its plug-in factory. open resolves the module file, loads it, runs the entry function and
 * asks GetPluginFactory for the factory, and it closes again on any failure. close undoes those
 * steps in reverse. entered records whether the entry function succeeded, so the exit function
 * runs only in that case.
 */
#include "tools/hostkit/Vst3Module.h"

#if SMTG_OS_WINDOWS
 #include "state/WindowsApi.h"
#else
 #include <dlfcn.h>
#endif

namespace
{
#if SMTG_OS_WINDOWS
using EntryFunction = bool (PLUGIN_API*) ();
const char* const architectureFolder = "x86_64-win";
const char* const moduleSuffix = ".vst3";
const char* const separators = "/\\";

void* openLibrary (const std::string& path, std::string& reason)
{
    // The first call measures the UTF-8 path in wide characters, terminator included; the second
    // call converts the path into the string.
    std::wstring wide (static_cast<size_t> (MultiByteToWideChar (CP_UTF8, 0, path.c_str(), -1, nullptr, 0)), L'\0');
    MultiByteToWideChar (CP_UTF8, 0, path.c_str(), -1, wide.data(), static_cast<int> (wide.size()));
    // Forward slashes become backslashes for LoadLibraryW.
    for (auto& c : wide)
        if (c == L'/')
            c = L'\\';
    auto* module = LoadLibraryW (wide.c_str());
    if (module == nullptr)
        reason = "LoadLibrary error " + std::to_string (GetLastError());
    return reinterpret_cast<void*> (module);
}

void* symbolOf (void* library, const char* name)
{
    return reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (library), name));
}

void closeLibrary (void* library)
{
    FreeLibrary (static_cast<HMODULE> (library));
}

bool enter (void* entry, void*)
{
    // The Windows entry function takes no argument.
    return reinterpret_cast<EntryFunction> (entry)();
}
#else
using EntryFunction = bool (PLUGIN_API*) (void*);
const char* const architectureFolder = "x86_64-linux";
const char* const moduleSuffix = ".so";
const char* const separators = "/";

void* openLibrary (const std::string& path, std::string& reason)
{
    // RTLD_NOW resolves every symbol at load time, so a missing one fails here rather than on its
    // first call; RTLD_LOCAL keeps the module's symbols out of the global scope.
    void* library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        const char* text = dlerror();
        reason = text != nullptr ? text : "unknown error";
    }
    return library;
}

void* symbolOf (void* library, const char* name)
{
    return dlsym (library, name);
}

void closeLibrary (void* library)
{
    dlclose (library);
}

bool enter (void* entry, void* library)
{
    // The Linux entry function is handed the library handle.
    return reinterpret_cast<EntryFunction> (entry) (library);
}
#endif

using ExitFunction = bool (PLUGIN_API*) ();
using GetFactoryFunction = Steinberg::IPluginFactory* (PLUGIN_API*) ();

std::string withoutTrailingSeparator (std::string path)
{
    // Trailing separators are stripped while at least one character is kept, so "Synth.vst3//"
    // gives "Synth.vst3".
    while (path.size() > 1 && std::string (separators).find (path.back()) != std::string::npos)
        path.pop_back();
    return path;
}
} // namespace

const char* Vst3Module::entryPointName()
{
    return SMTG_OS_WINDOWS ? "InitDll" : "ModuleEntry";
}

const char* Vst3Module::exitPointName()
{
    return SMTG_OS_WINDOWS ? "ExitDll" : "ModuleExit";
}

std::string Vst3Module::moduleFileOf (const std::string& bundlePath)
{
    const auto bundle = withoutTrailingSeparator (bundlePath);
    const auto slash = bundle.find_last_of (separators);
    auto name = slash == std::string::npos ? bundle : bundle.substr (slash + 1);
    const std::string suffix = ".vst3";
    // The suffix is removed only when the name is longer than it, so a name of just ".vst3" keeps
    // it.
    if (name.size() > suffix.size() && name.compare (name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize (name.size() - suffix.size());
    // On Linux, "/p/Synth.vst3" gives "/p/Synth.vst3/Contents/x86_64-linux/Synth.so".
    return bundle + "/Contents/" + architectureFolder + "/" + name + moduleSuffix;
}

bool Vst3Module::open (const std::string& bundlePath, std::string& error)
{
    // Any module that is already open is closed first.
    close();
    const auto path = moduleFileOf (bundlePath);
    std::string reason;
    handle = openLibrary (path, reason);
    if (handle == nullptr)
    {
        error = "cannot open " + path + ": " + reason;
        return false;
    }

    auto* entry = findExport (entryPointName());
    if (entry == nullptr || !enter (entry, handle))
    {
        error = std::string (entryPointName()) + " missing or failed in " + path;
        close();
        return false;
    }
    entered = true;

    factory = callGetPluginFactory();
    if (factory == nullptr)
    {
        error = "GetPluginFactory missing or returned nothing in " + path;
        close();
        return false;
    }
    return true;
}

Steinberg::IPluginFactory* Vst3Module::callGetPluginFactory() const
{
    auto getFactory = reinterpret_cast<GetFactoryFunction> (findExport ("GetPluginFactory"));
    return getFactory != nullptr ? getFactory() : nullptr;
}

void* Vst3Module::findExport (const char* name) const
{
    // Gives null before open and after close.
    return handle != nullptr ? symbolOf (handle, name) : nullptr;
}

void Vst3Module::close()
{
    // The factory is released before the exit function runs and before the library is unloaded,
    // the reverse of open.
    if (factory != nullptr)
        factory->release();
    factory = nullptr;

    if (entered)
        if (auto exitModule = reinterpret_cast<ExitFunction> (findExport (exitPointName())))
            exitModule();
    entered = false;

    if (handle != nullptr)
        closeLibrary (handle);
    handle = nullptr;
}

Vst3Module::~Vst3Module()
{
    close();
}
