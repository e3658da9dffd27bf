#include "tools/hostkit/Vst3Module.h"

#include <dlfcn.h>

namespace
{
using ModuleEntryFunction = bool (*) (void*);
using ModuleExitFunction = bool (*)();
using GetFactoryFunction = Steinberg::IPluginFactory* (*)();

std::string withoutTrailingSlash (std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}
} // namespace

std::string Vst3Module::sharedObjectOf (const std::string& bundlePath)
{
    const auto bundle = withoutTrailingSlash (bundlePath);
    const auto slash = bundle.find_last_of ('/');
    auto name = slash == std::string::npos ? bundle : bundle.substr (slash + 1);
    const std::string suffix = ".vst3";
    if (name.size() > suffix.size() && name.compare (name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize (name.size() - suffix.size());
    return bundle + "/Contents/x86_64-linux/" + name + ".so";
}

bool Vst3Module::open (const std::string& bundlePath, std::string& error)
{
    close();
    const auto path = sharedObjectOf (bundlePath);
    handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* reason = dlerror();
        error = "cannot open " + path + ": " + (reason != nullptr ? reason : "unknown error");
        return false;
    }

    auto entry = reinterpret_cast<ModuleEntryFunction> (findExport ("ModuleEntry"));
    if (entry == nullptr || !entry (handle))
    {
        error = "ModuleEntry missing or failed in " + path;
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
    return handle != nullptr ? dlsym (handle, name) : nullptr;
}

void Vst3Module::close()
{
    if (factory != nullptr)
        factory->release();
    factory = nullptr;

    if (entered)
        if (auto exitModule = reinterpret_cast<ModuleExitFunction> (findExport ("ModuleExit")))
            exitModule();
    entered = false;

    if (handle != nullptr)
        dlclose (handle);
    handle = nullptr;
}

Vst3Module::~Vst3Module()
{
    close();
}
