// Times a bundle's render the way a host drives it: 16 notes held for 2000 blocks of 512 samples at 48 kHz
// through the framework's VST3 hosting. Built for Linux and for Windows, so that the two modules can be timed
// side by side on one machine (bench/host/linux-vs-windows.sh runs them in turns on one pinned core).
//
//   kelvo_host_render_bench --bundle <path.vst3> [--blocks 2000] [--repeats 5]
//
// Prints one line per repeat, "render seconds: <s>", and last the lowest, "best render seconds: <s>".

#include "tools/hostkit/HostedPlugin.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <iostream>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int noteCount = 16;

double renderSeconds (HostedPlugin& plugin, int blocks)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer notes, none;

    for (int i = 0; i < noteCount; ++i)
        notes.addEvent (juce::MidiMessage::noteOn (1, 36 + 3 * i, (juce::uint8)100), 0);

    const auto start = std::chrono::steady_clock::now();

    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        plugin.processBlock (buffer, b == 0 ? notes : none);
    }

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    // The notes end so that the next repeat starts from the same state.
    juce::MidiBuffer offs;

    for (int i = 0; i < noteCount; ++i)
        offs.addEvent (juce::MidiMessage::noteOff (1, 36 + 3 * i), 0);

    for (int b = 0; b < 2000; ++b)
    {
        buffer.clear();
        plugin.processBlock (buffer, b == 0 ? offs : none);
    }

    return elapsed.count();
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    juce::File bundle;
    int blocks = 2000, repeats = 5;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]), value (argv[i + 1]);

        if (option == "--bundle")
            bundle = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (option == "--blocks")
            blocks = std::max (1, value.getIntValue());
        else if (option == "--repeats")
            repeats = std::max (1, value.getIntValue());
    }

    juce::String error;
    auto plugin = HostedPlugin::load (bundle, error);

    if (plugin == nullptr || !plugin->prepare (sampleRate, blockSize))
    {
        std::cerr << "cannot load " << bundle.getFullPathName() << ": " << error << std::endl;
        return 1;
    }

    double best = 1.0e9;

    for (int r = 0; r < repeats; ++r)
    {
        const auto seconds = renderSeconds (*plugin, blocks);
        best = std::min (best, seconds);
        std::cout << "render seconds: " << seconds << std::endl;
    }

    std::cout << "best render seconds: " << best << std::endl;
    return 0;
}
