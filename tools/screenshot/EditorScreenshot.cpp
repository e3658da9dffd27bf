// Opens the plug-in's window through the installed bundle, as a DAW would, plays a chord
// so that the meters move, and writes what the screen shows to a PNG file.
//
//   kelvo_editor_screenshot [--bundle <path.vst3>] [--out <file.png>]
//
// Needs an X display; without one, run it under xvfb-run -a.

#include "tools/hostkit/EditorWindow.h"
#include "tools/hostkit/HeldChord.h"
#include "tools/hostkit/HostedPlugin.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{
juce::File installedBundle()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile (".vst3")
        .getChildFile ("Kelvo Trance Synth.vst3");
}

int run (const juce::File& bundle, const juce::File& output)
{
    juce::String error;
    auto plugin = HostedPlugin::load (bundle, error);
    if (plugin == nullptr)
    {
        std::cerr << "kelvo_editor_screenshot: " << error << "\n";
        return 1;
    }

    constexpr int blockSize = 512;
    plugin->prepare (48000.0, blockSize);
    plugin->getPlayHead().setTempo (138.0);
    plugin->getPlayHead().setPlaying (true);

    auto window = EditorWindow::open (plugin->getInstance(), error);
    if (window == nullptr)
    {
        std::cerr << "kelvo_editor_screenshot: " << error << "\n";
        return 1;
    }

    // A chord in real time while the window is up, so the voice and output meters show it.
    bool shown = false;
    juce::Image picture;
    {
        const HeldChord chord (*plugin, blockSize, { 57, 60, 64, 69 });
        shown = window->waitUntilShown (10000);
        if (shown)
            EditorWindow::runMessages (1500);
        picture = window->capture();
    }
    window.reset();
    plugin->release();

    if (!shown || !picture.isValid())
    {
        std::cerr << "kelvo_editor_screenshot: the plug-in's window did not show\n";
        return 1;
    }

    output.deleteFile();
    output.getParentDirectory().createDirectory();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;
    if (!stream.openedOk() || !png.writeImageToStream (picture, stream))
    {
        std::cerr << "kelvo_editor_screenshot: cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "Editor screenshot (" << picture.getWidth() << " x " << picture.getHeight()
              << "): " << output.getFullPathName() << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceLibrary;

    auto bundle = installedBundle();
    auto output = juce::File::getCurrentWorkingDirectory().getChildFile ("kelvo-editor.png");
    for (int i = 1; i < argc; ++i)
    {
        const juce::String a = juce::String::fromUTF8 (argv[i]);
        const bool hasValue = i + 1 < argc;
        if (a == "--bundle" && hasValue)
            bundle = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[++i]));
        else if (a == "--out" && hasValue)
            output = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[++i]));
        else
        {
            std::cerr << "kelvo_editor_screenshot: unknown or incomplete option: " << a << "\n"
                      << "usage: kelvo_editor_screenshot [--bundle <path.vst3>] [--out <file.png>]\n";
            return 2;
        }
    }

    return run (bundle, output);
}
