// Writes what a host would store of the plug-in in a project: the bundle's state after restoring a saved one (or,
// without --in, after a few edits a user might make), so that a state saved by one build can be restored by
// another and compared byte for byte.
//
//   kelvo_state_copy --bundle <path.vst3> [--in <state file>] --out <state file>
//
// Prints "Wrote <n> bytes of state" when done.

#include "tools/hostkit/HostedPlugin.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    juce::File bundle, input, output;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]);
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i + 1]);

        if (option == "--bundle")
            bundle = file;
        else if (option == "--in")
            input = file;
        else if (option == "--out")
            output = file;
    }

    juce::String error;
    auto plugin = HostedPlugin::load (bundle, error);

    if (plugin == nullptr || output == juce::File())
    {
        std::cerr << "cannot load " << bundle.getFullPathName() << ": " << error << std::endl;
        return 1;
    }

    if (input != juce::File())
    {
        juce::MemoryBlock saved;

        if (!input.loadFileAsData (saved))
        {
            std::cerr << "cannot read " << input.getFullPathName() << std::endl;
            return 1;
        }

        plugin->setState (saved);
    }
    else
    {
        // Values whose texts round-trip exactly, on controls of every kind: float, choice, bool, int.
        const char* const edits[][2] = { { "cutoff", "2500" }, { "resonance", "0.35" }, { "filterSlope", "12 dB" },
                                         { "gateOn", "On" }, { "voiceCount", "5" }, { "spread", "0.61" } };

        for (const auto& edit : edits)
            if (!plugin->setParameterFromText (edit[0], edit[1]))
                std::cerr << "could not set " << edit[0] << std::endl;

        plugin->prepare (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer none;
        plugin->processBlock (buffer, none);
    }

    const auto state = plugin->getState();

    if (!output.replaceWithData (state.getData(), state.getSize()))
    {
        std::cerr << "cannot write " << output.getFullPathName() << std::endl;
        return 1;
    }

    std::cout << "Wrote " << state.getSize() << " bytes of state" << std::endl;
    return 0;
}
