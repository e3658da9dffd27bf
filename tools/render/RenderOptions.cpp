/*
 * Parses the render tool's command line into RenderOptions. It fills the defaults first (the
 * bundle in ~/.vst3, kelvo-demo.wav in the working folder), then reads the arguments left to
 * right. Each option that takes a value consumes the next argument and is checked at once, so the
 * first bad one stops parsing with an error. --help returns immediately, while --list-presets only
 * sets the action and parsing goes on. When no --preset is given, the four demo presets fill the
 * list. usage holds the help text.
 */
#include "tools/render/RenderOptions.h"

#include "presets/FactoryPreset.h"

#include <charconv>
#include <cmath>

namespace
{
// The presets played, in this order, when no --preset is given.
const char* const demoPresets[] = { "Q7 Gated Trance Chords", "Q7 Warm Pad", "Q7 Trance Pluck", "Q7 Uplifting Lead" };

// Inclusive bounds for --rate, in Hz.
constexpr double minimumRate = 8000.0;
constexpr double maximumRate = 384000.0;
// the plug-in's own limit on a block
constexpr int maximumBlock = 262144;

// The per-user VST3 folder on Linux.
juce::File installedBundle()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile (".vst3/Kelvo Trance Synth.vst3");
}

// The whole text as one finite decimal number; "140x", "" and "nan" are not numbers.
bool readNumber (const juce::String& text, double& value)
{
    // from_chars needs a narrow buffer, so the trimmed text goes through UTF-8; surrounding spaces
    // are allowed.
    const auto utf8 = text.trim().toStdString();
    const char* end = utf8.data() + utf8.size();
    // from_chars accepts no leading '+' and no hex prefix, and it reads exponents. With ptr
    // required to reach the end, "140x" fails and "1e3" gives 1000. "inf" and "nan" parse but then
    // fail isfinite.
    const auto result = std::from_chars (utf8.data(), end, value);
    return !utf8.empty() && result.ec == std::errc() && result.ptr == end && std::isfinite (value);
}

bool isFactoryPreset (const juce::String& name)
{
    for (const auto& preset : getFactoryPresets())
        if (preset.name == name)
            return true;
    return false;
}
} // namespace

bool RenderOptions::parse (const juce::StringArray& args, RenderOptions& options, juce::String& error)
{
    options.bundle = installedBundle();
    // Relative paths, here and below, resolve against the working folder at parse time.
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile ("kelvo-demo.wav");

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];

        // --help wins at once: later arguments, even wrong ones, are not read.
        if (a == "--help" || a == "-h")
        {
            options.action = Action::help;
            return true;
        }
        if (a == "--list-presets")
        {
            options.action = Action::listPresets;
            // Parsing goes on, so an unknown option after --list-presets still refuses.
            continue;
        }

        const bool takesValue = a == "--bundle" || a == "--out" || a == "--midi" || a == "--preset" || a == "--set"
            || a == "--tempo" || a == "--rate" || a == "--block";
        if (!takesValue)
        {
            error = "unknown option " + a.quoted();
            return false;
        }
        // An option that takes a value cannot be the last argument.
        if (i + 1 >= args.size())
        {
            error = a + " needs a value";
            return false;
        }

        // The next argument is taken as the value even when it starts with "--": with "--out
        // --help", the output file is named --help.
        const auto value = args[++i];
        const auto path = [&] { return juce::File::getCurrentWorkingDirectory().getChildFile (value); };
        double number = 0.0;

        if (a == "--bundle")
            options.bundle = path();
        else if (a == "--out")
            options.output = path();
        else if (a == "--midi")
            options.midiFile = path();
        else if (a == "--set")
        {
            // The id before the first '=' must not be blank, but the value may be empty and is
            // judged later against the plug-in. So "=5" and "cutoff" refuse, while "cutoff="
            // passes here.
            if (!value.containsChar ('=') || value.upToFirstOccurrenceOf ("=", false, false).trim().isEmpty())
            {
                error = "--set takes <id>=<value>, as in --set \"cutoff=2.50 kHz\"; got " + value.quoted();
                return false;
            }
            options.settings.add (value);
        }
        else if (a == "--preset")
        {
            if (!isFactoryPreset (value))
            {
                error = "no factory preset named " + value.quoted() + " (kelvo_render --list-presets lists them)";
                return false;
            }
            // Repeats are kept, so a preset named twice is played twice.
            options.presets.add (value);
        }
        else if (a == "--tempo")
        {
            // Bounds are inclusive: 20 and 400 both pass.
            if (!readNumber (value, number) || number < minimumTempo || number > maximumTempo)
            {
                error = "--tempo takes a number of BPM from 20 to 400; got " + value.quoted();
                return false;
            }
            // Stored as an Optional so MidiPhrase can tell a given tempo from the file's own.
            options.tempo = number;
        }
        else if (a == "--rate")
        {
            // The floor test rejects fractions such as 44100.5; "4.8e4" passes as 48000.
            if (!readNumber (value, number) || number != std::floor (number) || number < minimumRate
                || number > maximumRate)
            {
                error = "--rate takes a whole number of Hz from 8000 to 384000; got " + value.quoted();
                return false;
            }
            options.sampleRate = number;
        }
        else if (a == "--block")
        {
            if (!readNumber (value, number) || number != std::floor (number) || number < 1.0 || number > maximumBlock)
            {
                error = "--block takes a whole number of samples from 1 to 262144; got " + value.quoted();
                return false;
            }
            // The cast is exact because the value is whole and at most 262144.
            options.blockSize = (int)number;
        }
    }

    // The defaults are added only at the end, so any --preset replaces all four rather than
    // joining them.
    if (options.presets.isEmpty())
        for (const auto* name : demoPresets)
            options.presets.add (name);

    return true;
}

// The ranges and defaults in this text are written out by hand, not taken from the constants, so
// changing a limit means changing the text too.
juce::String RenderOptions::usage()
{
    return "usage: kelvo_render [options]\n"
           "\n"
           "Renders a phrase through the Kelvo Trance Synth VST3 bundle into a WAV file, once per preset, one\n"
           "after another: by default four bars of chords and a lead line at 138 BPM on four factory presets.\n"
           "\n"
           "  --bundle <path.vst3>  the bundle to load (default: ~/.vst3/Kelvo Trance Synth.vst3)\n"
           "  --out <file.wav>      the file to write (default: kelvo-demo.wav in the current folder)\n"
           "  --midi <file.mid>     play a MIDI file's notes and controllers, all tracks merged, instead of\n"
           "                        the demo phrase\n"
           "  --preset <name>       a factory preset to play; repeat it for several (default: the demo's four)\n"
           "  --set <id>=<value>    set a parameter on every preset played, by its id and a value written as\n"
           "                        the plug-in shows it: --set \"cutoff=2.50 kHz\" --set oscModel=VELVET\n"
           "                        --set gateOn=On; repeatable (a wrong id lists the ids)\n"
           "  --tempo <bpm>         tempo of the phrase and the host transport, 20 to 400; it replaces a MIDI\n"
           "                        file's tempo map (default: the file's own tempo, 120 BPM when it has\n"
           "                        none; 138 for the demo phrase)\n"
           "  --rate <hz>           sample rate, 8000 to 384000 (default 48000)\n"
           "  --block <samples>     samples per processing block, 1 to 262144 (default 512)\n"
           "  --list-presets        print the factory presets with their categories, and exit\n"
           "  --help                print this help, and exit\n"
           "\n"
           "kelvo_module_info <bundle> prints every parameter with its default value text.\n"
           "Exit status: 0 when the file was written; 2 for a wrong option, preset, MIDI file, parameter or\n"
           "value, before anything is rendered; 1 when the bundle will not load or the file cannot be written.\n";
}
