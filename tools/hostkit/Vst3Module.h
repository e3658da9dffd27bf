#pragma once

#include <pluginterfaces/base/ipluginbase.h>

#include <string>

// A VST3 module opened the way a host opens it: on Linux dlopen the bundle's shared object and
// call ModuleEntry, on Windows LoadLibrary the bundle's DLL and call InitDll; then ask
// GetPluginFactory. The destructor releases what it asked for, calls ModuleExit (ExitDll) and
// closes the library.
class Vst3Module
{
public:
    // Opens the module file of the bundle (moduleFileOf). Returns false and fills error on
    // failure; the object then holds nothing.
    bool open (const std::string& bundlePath, std::string& error);
    ~Vst3Module();

    Vst3Module() = default;
    Vst3Module (const Vst3Module&) = delete;
    Vst3Module& operator= (const Vst3Module&) = delete;

    bool isOpen() const noexcept { return handle != nullptr; }

    // The factory from the first GetPluginFactory call; the module keeps that reference.
    Steinberg::IPluginFactory* getFactory() const noexcept { return factory; }

    // Calls GetPluginFactory once more; the caller owns the returned reference.
    Steinberg::IPluginFactory* callGetPluginFactory() const;

    // Resolves an exported symbol of the module, nullptr when absent.
    void* findExport (const char* name) const;

    // The binary inside a bundle: <bundle>/Contents/x86_64-linux/<name>.so on Linux,
    // <bundle>/Contents/x86_64-win/<name>.vst3 on Windows (<name> is the bundle's, less .vst3).
    static std::string moduleFileOf (const std::string& bundlePath);

    // The names of the entry and exit points this platform's hosts call.
    static const char* entryPointName();
    static const char* exitPointName();

private:
    void close();

    void* handle = nullptr;
    bool entered = false;
    Steinberg::IPluginFactory* factory = nullptr;
};
