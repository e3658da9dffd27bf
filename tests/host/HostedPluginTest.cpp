// The plug-in as a DAW sees it through the framework's VST3 hosting.

#include "tools/hostkit/HostedPlugin.h"
#include "tests/host/BuiltBundle.h"
#include "tests/support/ParameterExpectations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

namespace
{
using ParameterExpectations::Kind;
using Set = juce::AudioChannelSet;

// Linear search of the shared expectations table by string id. It throws instead of returning a
// placeholder, so a misspelled id in one of the format maps below fails that test rather than
// comparing against the wrong entry.
const ParameterExpectations::Parameter& expectationFor (const std::string& id)
{
    for (const auto& e : ParameterExpectations::parameters())
        if (id == e.id)
            return e;
    throw std::runtime_error ("no parameter " + id);
}

// Rebuilds the parameter's plain range from the table's start, end and skew, with interval 0
// (continuous) and no symmetric skew. The tests compare the host's normalised values against
// conversions through this range.
juce::NormalisableRange<float> rangeOf (const ParameterExpectations::Parameter& e)
{
    return { e.start, e.end, 0.0f, e.skew, false };
}

// Where a host can put a parameter around a plain value: the normalised values
// (floats, as the client narrows them) whose plain values lie nearest below and
// above it. On a skewed range not every float plain value is reachable; when
// this one is, both are the same exact point.
struct Bracket
{
    // The two normalised points that bracket the plain value; they are equal when the value is
    // exact.
    float below = 0.0f, above = 0.0f;
    // True only when some float normalised value maps back to exactly the plain value.
    bool exact = false;
};

// Starts at the normalised position that the range computes for plain, then steps one
// representable float at a time toward plain: down when that position maps above it, up when it
// maps below. The walk stops once the mapped value equals plain or crosses it. If the loop body
// never runs because the start is already exact, the fallback returns that point with exact set.
// After 4096 steps without a crossing, the last point reached is returned.
Bracket bracketOf (const juce::NormalisableRange<float>& range, float plain)
{
    Bracket b;
    float p = range.convertTo0to1 (plain);
    // Many normalised values may share one plain value near the start of a skewed
    // range, so stop as soon as the value itself is hit.
    for (int step = 0; step < 4096 && range.convertFrom0to1 (p) != plain; ++step)
    {
        // std::nextafter moves exactly one float, so no reachable normalised value between p and
        // next is skipped.
        const float next = std::nextafter (p, range.convertFrom0to1 (p) > plain ? 0.0f : 1.0f);
        // When the "below plain" test differs between p and next, plain lies between their mapped
        // values. These two floats are then the nearest reachable points on either side of it.
        if ((range.convertFrom0to1 (p) < plain) != (range.convertFrom0to1 (next) < plain))
        {
            b.below = std::min (p, next);
            b.above = std::max (p, next);
            // Only next can be the exact hit here; the loop condition already ruled out p.
            b.exact = range.convertFrom0to1 (next) == plain;
            if (b.exact)
                b.below = b.above = next;
            return b;
        }
        p = next;
    }
    // Reached when the step limit runs out, or when the starting point was already exact.
    b.below = b.above = p;
    b.exact = range.convertFrom0to1 (p) == plain;
    return b;
}

// Fixture that shares one hosted instance across every test in the suite. The bundle is loaded
// once, so any test that changes state, such as a parameter value, must put it back for the tests
// that follow.
class HostedPluginView : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        juce::String error;
        // release() hands ownership to the static raw pointer, and TearDownTestSuite deletes it.
        // An ASSERT in a static setup returns only from this function, which is why SetUp checks
        // again for each test.
        plugin = HostedPlugin::load (builtBundle(), error).release();
        ASSERT_NE (plugin, nullptr) << error;
    }

    static void TearDownTestSuite()
    {
        delete plugin;
        plugin = nullptr;
    }

    // A failed load fails each test here before its body can dereference the null instance.
    void SetUp() override { ASSERT_NE (plugin, nullptr); }

    // Looks up a parameter by the plug-in's own string id. Throwing makes an unknown id a test
    // failure instead of a null dereference.
    static juce::AudioProcessorParameter& parameter (const std::string& id)
    {
        auto* p = plugin->findParameter (id);
        if (p == nullptr)
            throw std::runtime_error ("host sees no parameter " + id);
        return *p;
    }

    static HostedPlugin* plugin;
};

HostedPlugin* HostedPluginView::plugin = nullptr;
} // namespace

TEST_F (HostedPluginView, Description)
{
    const auto& d = plugin->getDescription();
    EXPECT_EQ (d.name, "Kelvo Trance Synth");
    EXPECT_EQ (d.descriptiveName, "Kelvo Trance Synth");
    EXPECT_EQ (d.manufacturerName, "Zuno Q7");
    EXPECT_EQ (d.version, "1.11.0");
    EXPECT_EQ (d.category, "Instrument|Synth");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 0);
    EXPECT_EQ (d.numOutputChannels, 2);

    auto& instance = plugin->getInstance();
    EXPECT_TRUE (instance.acceptsMidi());
    EXPECT_FALSE (instance.producesMidi());
    EXPECT_DOUBLE_EQ (instance.getTailLengthSeconds(), 8.0);
    EXPECT_EQ (instance.getBusCount (true), 0);
    // This is an ASSERT so that the getBus (false, 0) dereferences below never run against a
    // missing bus.
    ASSERT_EQ (instance.getBusCount (false), 1);
    EXPECT_EQ (instance.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance.getBus (false, 0)->getCurrentLayout(), Set::stereo());
}

// Requires the host's first parameters to be exactly the table's entries, in table order.
// Client-added parameters come after them, so the host's list only needs to be at least as long as
// the table.
TEST_F (HostedPluginView, ParametersInHostOrderWithNamesDefaultsAndTexts)
{
    const auto& expected = ParameterExpectations::parameters();
    const auto& params = plugin->getParameters();
    ASSERT_GE (params.size(), static_cast<int> (expected.size()));

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (std::to_string (i) + " " + e.id);
        // The cast gives access to the VST3 parameter id; a null result means the host wrapped
        // this entry in some other parameter type.
        auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[static_cast<int> (i)]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), HostedPlugin::vst3ParameterIdFor (e.id));
        EXPECT_EQ (p->getName (1024), e.name);
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_TRUE (p->isAutomatable());
        // The default is turned into text by the plug-in at the host's default value, so this
        // checks the default and its formatting together.
        EXPECT_EQ (p->getText (p->getDefaultValue(), 1024).toStdString(), e.defaultText);

        switch (e.kind)
        {
            case Kind::floating:
            case Kind::integer:
                // Continuous and integer defaults go through the skewed range; the 1e-6 tolerance
                // absorbs float rounding.
                EXPECT_NEAR (p->getDefaultValue(), rangeOf (e).convertTo0to1 (e.defaultValue), 1.0e-6f);
                break;
            case Kind::choice:
                // For a choice parameter, the step count equals the number of choices, and choice
                // k sits at k/(n-1). For example, with three choices, index 1 is at 0.5 and index
                // 2 at 1.0.
                EXPECT_EQ (p->getNumSteps(), static_cast<int> (e.choices.size()));
                EXPECT_NEAR (p->getDefaultValue(), e.defaultValue / static_cast<float> (e.choices.size() - 1), 1.0e-6f);
                for (size_t k = 0; k < e.choices.size(); ++k)
                    EXPECT_EQ (p->getText (static_cast<float> (k) / static_cast<float> (e.choices.size() - 1), 1024)
                                   .toStdString(),
                        e.choices[k]);
                break;
            case Kind::boolean:
                // A boolean's table default (0 or 1) is already its normalised default.
                EXPECT_EQ (p->getNumSteps(), 2);
                EXPECT_EQ (p->getDefaultValue(), e.defaultValue);
                break;
        }
    }
}

// Hosts store these numbers in their projects and automation; they must never change.
TEST_F (HostedPluginView, ParameterIdsAreStable)
{
    struct Case
    {
        const char* id;
        const char* vst3Id;
        int index;
    };
    // Each case pins both the host index and the decimal VST3 id the host reports. Reordering
    // parameters or changing how ids are derived fails here.
    const Case cases[] = {
        { "voiceCount", "606629629", 0 },
        { "cutoff", "798419949", 9 },
        { "gateOn", "894455818", 23 },
        { "gain", "3165055", 40 },
    };
    const auto& params = plugin->getParameters();
    for (const auto& c : cases)
    {
        auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[c.index]);
        ASSERT_NE (p, nullptr) << c.id;
        EXPECT_EQ (p->getParameterID(), c.vst3Id) << c.id;
    }
}

// Exactly reachable values must show the table's text; for the others the
// table's text must be what the host shows at one of the two nearest points.
TEST_F (HostedPluginView, ValueTextsThroughThePlugin)
{
    // Lists the parameters that display each format. A value is tried through the first of them
    // whose range holds it, unless a later one reaches it exactly.
    const std::map<std::string, std::vector<std::string>> parametersOfFormat {
        { "percent", { "spread" } },
        { "time", { "attack", "decay", "fDecay", "release", "fRelease" } },
        { "frequency", { "cutoff" } },
        { "rate", { "chorusRate", "lfoRate" } },
        { "gain", { "gain" } },
    };

    for (const auto& c : ParameterExpectations::valueToTextCases())
    {
        SCOPED_TRACE (std::string (c.format) + " " + std::to_string (c.value));
        std::string nearestId;
        Bracket nearest;
        for (const auto& id : parametersOfFormat.at (c.format))
        {
            const auto range = rangeOf (expectationFor (id));
            if (c.value < range.start || c.value > range.end)
                continue;
            const auto b = bracketOf (range, c.value);
            // The first in-range parameter is kept as a fallback; an exact bracket replaces it,
            // and the break below stops anything later from overriding that.
            if (nearestId.empty() || b.exact)
            {
                nearestId = id;
                nearest = b;
            }
            if (b.exact)
                break;
        }
        // A case whose value lies outside every listed range has nothing to test through, so it
        // fails instead of passing silently.
        ASSERT_FALSE (nearestId.empty());

        auto& p = parameter (nearestId);
        if (nearest.exact)
        {
            // For an exact bracket, below equals above, so a single text lookup is enough.
            EXPECT_EQ (p.getText (nearest.below, 1024).toStdString(), c.text) << "through " << nearestId;
        }
        else
        {
            // An unreachable value can be shown as the rounded text of either neighbour. Accepting
            // either one keeps the test independent of which float a host would land on.
            const auto below = p.getText (nearest.below, 1024), above = p.getText (nearest.above, 1024);
            EXPECT_TRUE (below == c.text || above == c.text)
                << "through " << nearestId << ": " << below << " / " << above;
        }
    }
}

// One parameter per format parses the typed text. The expected result is the table value clamped
// into that parameter's range, then normalised, so typed values out of range must saturate at 0 or
// 1.
TEST_F (HostedPluginView, TypedTextThroughThePlugin)
{
    const std::map<std::string, std::string> parameterOfFormat {
        { "percent", "spread" },
        { "time", "attack" },
        { "frequency", "cutoff" },
        { "rate", "lfoRate" },
        { "gain", "gain" },
    };

    for (const auto& c : ParameterExpectations::textToValueCases())
    {
        SCOPED_TRACE (std::string (c.format) + " \"" + c.text + "\"");
        const auto& id = parameterOfFormat.at (c.format);
        const auto range = rangeOf (expectationFor (id));
        const float expected = range.convertTo0to1 (juce::jlimit (range.start, range.end, c.value));
        // Cases with zero tolerance still get a 1e-6 floor for float rounding.
        EXPECT_NEAR (parameter (id).getValueForText (c.text), expected, std::max (c.tolerance, 1.0e-6f));
    }
}

TEST_F (HostedPluginView, ParametersTheClientAdds)
{
    const auto& params = plugin->getParameters();
    // The plug-in's own parameters occupy indices 0 to ours-1; everything from ours onward is
    // added by the client.
    const int ours = static_cast<int> (ParameterExpectations::parameters().size());

    int bypass = 0, controllers = 0, other = 0;
    for (int i = ours; i < params.size(); ++i)
    {
        const auto name = params[i]->getName (1024);
        if (name == "Bypass")
            ++bypass;
        else if (name.startsWith ("MIDI CC "))
            ++controllers;
        else
            ++other;
    }
    EXPECT_EQ (bypass, 1);
    // 16 × 130 = 2080 controller parameters.
    EXPECT_EQ (controllers, 16 * 130); // 16 channels of 128 controllers, aftertouch and pitch bend
    EXPECT_EQ (other, 0); // in particular no program parameter for a single program
    auto* hostBypass = plugin->getInstance().getBypassParameter();
    ASSERT_NE (hostBypass, nullptr);
    EXPECT_EQ (hostBypass->getName (1024), "Bypass");
    // Bypass comes directly after the plug-in's own parameters.
    EXPECT_EQ (hostBypass->getParameterIndex(), ours);
    EXPECT_EQ (hostBypass->getDefaultValue(), 0.0f);
    EXPECT_NE (plugin->findParameterByName ("MIDI CC 0|1"), nullptr);
    EXPECT_NE (plugin->findParameterByName ("MIDI CC 15|129"), nullptr);
}

// The framework's host lists programs only through a program-change parameter,
// which the client adds only for two or more programs; the program list itself
// is what conformance checks read.
TEST_F (HostedPluginView, OneProgramNamedDefault)
{
    // The VST3 program list names one program, while the framework's processor view reports zero
    // programs.
    EXPECT_EQ (plugin->getVst3ProgramNames(), juce::StringArray { "Default" });
    EXPECT_EQ (plugin->getInstance().getNumPrograms(), 0);
}

TEST_F (HostedPluginView, BusLayoutsTheHostCanSet)
{
    struct Case
    {
        const char* what;
        Set output;
        bool accepted;
    };
    // Each layout is offered as the single output bus. Only stereo, mono and a deactivated bus are
    // accepted.
    const Case cases[] = {
        { "stereo", Set::stereo(), true },
        { "mono", Set::mono(), true },
        { "5.1", Set::create5point1(), false },
        { "7.1", Set::create7point1(), false },
        { "quadraphonic", Set::quadraphonic(), false },
        { "LCR", Set::createLCR(), false },
        // VST3 hosts may deactivate any bus; the client accepts that and keeps the
        // last arrangement, so only the processor's own answer refuses it.
        { "deactivated", Set::disabled(), true },
    };
    auto& instance = plugin->getInstance();
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.output);
        EXPECT_EQ (instance.checkBusesLayoutSupported (layout), c.accepted) << c.what;
    }

    // A host can always leave the bus count alone, never remove the output bus.
    juce::AudioProcessor::BusesLayout noOutput;
    // An empty layout with no output bus is refused. The check only queries: the current layout is
    // still stereo after all these probes.
    EXPECT_FALSE (instance.checkBusesLayoutSupported (noOutput));
    EXPECT_EQ (instance.getBusesLayout().getMainOutputChannelSet(), Set::stereo());
}

// Drives cutoff through the host's own setters and restores the original value at the end, because
// the instance is shared by the whole suite.
TEST_F (HostedPluginView, HostSideParameterChanges)
{
    auto& cutoff = parameter ("cutoff");
    const float before = cutoff.getValue();
    // The typed "2.5 kHz" is parsed, then shown back with two decimals.
    ASSERT_TRUE (plugin->setParameterFromText ("cutoff", "2.5 kHz"));
    EXPECT_EQ (cutoff.getCurrentValueAsText().toStdString(), "2.50 kHz");
    // A normalised value of 2.0 is clamped to 1.0, the top of the range.
    ASSERT_TRUE (plugin->setParameter ("cutoff", 2.0f));
    EXPECT_EQ (cutoff.getValue(), 1.0f);
    EXPECT_EQ (cutoff.getCurrentValueAsText().toStdString(), "12.00 kHz");
    // Unknown ids report false rather than throwing.
    EXPECT_FALSE (plugin->setParameter ("noSuchParameter", 0.5f));
    EXPECT_FALSE (plugin->setParameterFromText ("noSuchParameter", "1"));
    cutoff.setValueNotifyingHost (before);
}

TEST_F (HostedPluginView, PreparesAndRendersMonoAndStereo)
{
    // Stereo first, then mono. Each pass prepares, then renders a 1000-sample phrase whose note-on
    // (at sample 10) and note-off (at sample 700) both fall inside the rendered length.
    for (int channels : { 2, 1 })
    {
        SCOPED_TRACE (channels);
        ASSERT_TRUE (plugin->prepare (44100.0, 256, channels));
        EXPECT_EQ (plugin->getInstance().getTotalNumOutputChannels(), channels);

        juce::MidiBuffer phrase;
        phrase.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 10);
        phrase.addEvent (juce::MidiMessage::noteOff (1, 60), 700);
        const auto audio = plugin->render (phrase, 1000, 256);
        EXPECT_EQ (audio.getNumChannels(), channels);
        EXPECT_EQ (audio.getNumSamples(), 1000);
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (audio.getSample (c, i)));
        // Released before the next prepare with a different channel count.
        plugin->release();
    }
    // After the release, a different rate and block size must also prepare.
    EXPECT_TRUE (plugin->prepare (48000.0, 512, 2));
    plugin->release();
}
