// Names of every class of code point in a project, as a DAW saves and reopens it.

#include "tests/host/BuiltBundle.h"
#include "tests/support/SavedTextCases.h"
#include "tools/hostkit/HostedPlugin.h"
#include "tools/render/PluginStateChunk.h"

#include <gtest/gtest.h>

using SavedTextCases::codePointsOf;

namespace
{
// Loads the built bundle and prepares it at 48 kHz with 512-sample blocks. If loading fails it
// records a failed expectation and returns null, so each caller asserts on the result.
std::unique_ptr<HostedPlugin> loadPrepared()
{
    juce::String error;
    auto plugin = HostedPlugin::load (builtBundle(), error);
    EXPECT_NE (plugin, nullptr) << error;

    if (plugin != nullptr)
    {
        EXPECT_TRUE (plugin->prepare (48000.0, 512));
    }

    return plugin;
}

// Maps hertz onto the cutoff parameter's 0..1 scale: a 20 to 12000 Hz range with skew 0.25, which
// gives low frequencies more of the scale.
float normalisedCutoff (float hertz)
{
    return juce::NormalisableRange<float> (20.0f, 12000.0f, 0.0f, 0.25f).convertTo0to1 (hertz);
}

class HostSavedText : public ::testing::TestWithParam<SavedTextCases::Case>
{
};
} // namespace

// The host hands over a project whose name the framework wrote with numeric references, the
// plug-in saves it again, and a new instance opens that save.
TEST_P (HostSavedText, ProjectReopensInANewInstance)
{
    const auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);

    const auto chunk = plugin->getState();
    auto xml = PluginStateChunk::pluginXmlOf (chunk);
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("presetName", GetParam().writtenText());
    xml->setAttribute ("midiLearnMap", "74=resonance;");
    auto* cutoff = xml->getChildByAttribute ("id", "cutoff");
    ASSERT_NE (cutoff, nullptr);
    // The chunk's XML holds cutoff as a plain value in hertz; setState turns it into the
    // normalised value checked below.
    cutoff->setAttribute ("value", 3500.0);
    plugin->setState (PluginStateChunk::withPluginXml (chunk, *xml));
    EXPECT_NEAR (plugin->findParameter ("cutoff")->getValue(), normalisedCutoff (3500.0f), 1.0e-6f);

    const auto saved = plugin->getState();
    const auto savedXml = PluginStateChunk::pluginXmlOf (saved);
    ASSERT_NE (savedXml, nullptr);
    // The saved name is compared with readBackText rather than writtenText, because a case can
    // expect the name to come back in a different form. On a mismatch the code points are printed
    // so the difference can be seen.
    EXPECT_EQ (savedXml->getStringAttribute ("presetName"), GetParam().readBackText())
        << codePointsOf (savedXml->getStringAttribute ("presetName"));

    const auto fresh = loadPrepared();
    ASSERT_NE (fresh, nullptr);
    // The second instance opens only the plug-in's own save. The name, the cutoff and the
    // controller map must all survive one save and restore.
    fresh->setState (saved);

    EXPECT_NEAR (fresh->findParameter ("cutoff")->getValue(), normalisedCutoff (3500.0f), 1.0e-6f);
    const auto reopened = PluginStateChunk::pluginXmlOf (fresh->getState());
    ASSERT_NE (reopened, nullptr);
    EXPECT_EQ (reopened->getStringAttribute ("presetName"), GetParam().readBackText())
        << codePointsOf (reopened->getStringAttribute ("presetName"));
    EXPECT_EQ (reopened->getStringAttribute ("midiLearnMap"), "74=resonance;");
}

// One test per entry in SavedTextCases::all(), each named after its case's label.
INSTANTIATE_TEST_SUITE_P (HostedPlugin, HostSavedText, ::testing::ValuesIn (SavedTextCases::all()),
    [] (const auto& info) { return std::string (info.param.label); });
