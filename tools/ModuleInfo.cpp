// kelvo_module_info <bundle.vst3>: prints what a host sees of a VST3 bundle,
// first through the module's own exports, then through the framework's hosting.

#include "tools/hostkit/HostedPlugin.h"
#include "tools/hostkit/Vst3Module.h"

#include <cstdio>
#include <iostream>

namespace
{
// Formats the 16 bytes as two-digit uppercase hex, one space between bytes, two spaces after byte
// 7 so the ID reads as two halves of eight, and nothing after byte 15; for example, a byte of 10
// becomes "0A".
juce::String hexOf (const Steinberg::TUID id)
{
    juce::String text;
    for (int i = 0; i < 16; ++i)
        text << juce::String::toHexString (static_cast<juce::uint8> (id[i])).paddedLeft ('0', 2).toUpperCase()
             << (i == 7 ? "  " : (i < 15 ? " " : ""));
    return text;
}

// Reads the SDK's 16-bit characters as UTF-16 code units up to the terminating zero.
juce::String fromUtf16 (const Steinberg::char16* text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

// Reads the bundle through the module's own factory exports. Returns false only when the module
// cannot be opened, with the reason on stderr; later queries are printed whatever they return.
bool printFactory (const juce::File& bundle)
{
    Vst3Module module;
    std::string error;
    if (!module.open (bundle.getFullPathName().toStdString(), error))
    {
        std::cerr << error << "\n";
        return false;
    }

    auto* factory = module.getFactory();
    // Zero-initialised, so any field the factory does not fill prints as empty text.
    Steinberg::PFactoryInfo info {};
    factory->getFactoryInfo (&info);
    // through juce::File, which writes the path with this platform's separators
    const juce::File moduleFile (juce::String (Vst3Module::moduleFileOf (bundle.getFullPathName().toStdString())));
    std::cout << "Module  " << moduleFile.getFullPathName() << "\n\n"
              << "Factory\n"
              << "  vendor   " << info.vendor << "\n"
              << "  url      " << info.url << "\n"
              << "  email    " << info.email << "\n"
              << "  flags    " << info.flags << "\n\n";

    // Each queryInterface leaves its pointer null when the factory lacks that interface; any
    // pointer it fills carries a reference that the end of this function releases.
    Steinberg::IPluginFactory2* factory2 = nullptr;
    factory->queryInterface (INLINE_UID_OF (Steinberg::IPluginFactory2), reinterpret_cast<void**> (&factory2));
    Steinberg::IPluginFactory3* factory3 = nullptr;
    factory->queryInterface (INLINE_UID_OF (Steinberg::IPluginFactory3), reinterpret_cast<void**> (&factory3));

    const auto count = factory->countClasses();
    std::cout << "Classes (" << count << ")\n";
    for (Steinberg::int32 i = 0; i < count; ++i)
    {
        Steinberg::PClassInfo2 c {};
        // Without IPluginFactory2, or when a class's call fails, that index prints nothing, so the
        // count in the heading can exceed the entries listed.
        if (factory2 == nullptr || factory2->getClassInfo2 (i, &c) != Steinberg::kResultOk)
            continue;
        std::cout << "  [" << i << "] " << c.category << "\n"
                  << "      cid           " << hexOf (c.cid) << "\n"
                  << "      name          " << c.name << "\n"
                  << "      cardinality   0x" << juce::String::toHexString (c.cardinality) << "\n"
                  << "      classFlags    " << c.classFlags << "\n"
                  << "      subCategories " << c.subCategories << "\n"
                  << "      vendor        " << c.vendor << "\n"
                  << "      version       " << c.version << "\n"
                  << "      sdkVersion    " << c.sdkVersion << "\n";
        // The Unicode record is printed only when IPluginFactory3 exists and answers for this
        // index.
        Steinberg::PClassInfoW w {};
        if (factory3 != nullptr && factory3->getClassInfoUnicode (i, &w) == Steinberg::kResultOk)
            std::cout << "      16-bit record " << fromUtf16 (w.name) << ", " << fromUtf16 (w.vendor) << ", "
                      << fromUtf16 (w.version) << ", " << fromUtf16 (w.sdkVersion) << "\n";
    }
    std::cout << "\n";

    if (factory3 != nullptr)
        factory3->release();
    if (factory2 != nullptr)
        factory2->release();
    return true;
}

// Reads the same bundle through the framework's hosting: description fields, instance properties,
// program names and parameters. Returns false with the reason on stderr when loading fails.
bool printHostView (const juce::File& bundle)
{
    juce::String error;
    auto plugin = HostedPlugin::load (bundle, error);
    if (plugin == nullptr)
    {
        std::cerr << error << "\n";
        return false;
    }

    const auto& d = plugin->getDescription();
    auto& instance = plugin->getInstance();
    std::cout << "Host view\n"
              << "  name          " << d.name << "\n"
              << "  manufacturer  " << d.manufacturerName << "\n"
              << "  version       " << d.version << "\n"
              << "  category      " << d.category << "\n"
              << "  instrument    " << (d.isInstrument ? "yes" : "no") << "\n"
              << "  MIDI in       " << (instance.acceptsMidi() ? "yes" : "no") << "\n"
              << "  outputs       " << instance.getTotalNumOutputChannels() << " channels\n"
              << "  tail          " << instance.getTailLengthSeconds() << " s\n"
              << "  programs     ";
    // Each program name is quoted and preceded by a space; with no programs the line ends after
    // its label.
    for (const auto& program : plugin->getVst3ProgramNames())
        std::cout << " \"" << program << "\"";
    std::cout << "\n\n";

    const auto& parameters = plugin->getParameters();
    int added = 0;
    std::cout << "Parameters (name, default, default text)\n";
    // Parameters named "Bypass" or starting with "MIDI CC " are counted instead of listed.
    for (auto* p : parameters)
    {
        const auto name = p->getName (128);
        if (name.startsWith ("MIDI CC ") || name == "Bypass")
        {
            ++added;
            continue;
        }
        // snprintf cuts the line at 255 characters; the index is padded to width 3, the name
        // left-aligned in 14 columns, and the default is printed with five decimals, e.g. 0.5 as
        // "0.50000".
        char line[256];
        std::snprintf (line, sizeof (line), "  %3d  %-14s %8.5f  %s", p->getParameterIndex(), name.toRawUTF8(),
            static_cast<double> (p->getDefaultValue()), p->getText (p->getDefaultValue(), 128).toRawUTF8());
        std::cout << line << "\n";
    }
    std::cout << "  and " << added << " parameters the framework's client adds (bypass, MIDI controllers)\n";
    return true;
}
} // namespace

// Exits 2 unless there is exactly one argument. A relative path is resolved against the working
// directory. The host view runs only after the factory listing succeeds, and either failure gives
// exit code 1.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: kelvo_module_info <bundle.vst3>\n";
        return 2;
    }
    // Keeps the framework's GUI and message systems alive for both stages.
    juce::ScopedJuceInitialiser_GUI juceLibrary;
    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    if (!printFactory (bundle))
        return 1;
    return printHostView (bundle) ? 0 : 1;
}
