// Ten minutes of audio through the built bundle, loaded as a DAW loads it:
// every factory preset (sent as a restored state, the way a project recalls a
// sound) under dense MIDI and block-rate automation. No sample may be NaN or
// beyond full scale.
#include "presets/FactoryPreset.h"
#include "tests/host/BuiltBundle.h"
#include "tests/soak/SoakSession.h"
#include "tools/hostkit/HostedPlugin.h"
#include "tools/render/PluginStateChunk.h"
#include "tools/render/PresetState.h"

#include <gtest/gtest.h>

TEST (HostSoak, EveryPresetStaysFiniteAndWithinFullScale)
{
    juce::String error;
    auto plugin = HostedPlugin::load (builtBundle(), error);
    ASSERT_NE (plugin, nullptr) << error;
    ASSERT_TRUE (plugin->prepare (SoakSession::sampleRate, SoakSession::blockSize));
    plugin->getPlayHead().setTempo (138.0);
    plugin->getPlayHead().setPlaying (true);

    const auto& presets = getFactoryPresets();
    ASSERT_EQ (presets.size(), 23u);
    const auto initialChunk = plugin->getState();
    const int blocks = SoakSession::blocksPerPreset ((int)presets.size());

    juce::AudioBuffer<float> buffer (2, SoakSession::blockSize);
    juce::MidiBuffer midi;
    juce::int64 renderedSamples = 0;

    for (size_t p = 0; p < presets.size(); ++p)
    {
        plugin->setState (
            PluginStateChunk::withPluginXml (initialChunk, presetStateXml (presets[p], "1=cutoff;74=resonance;")));
        const auto restored = PluginStateChunk::pluginXmlOf (plugin->getState());
        ASSERT_NE (restored, nullptr);
        EXPECT_EQ (restored->getStringAttribute ("presetName"), presets[p].name);

        juce::Random random ((juce::int64)p + 1);
        SoakSession::OutputCheck output;

        for (int b = 0; b < blocks; ++b)
        {
            for (int a = 0; a < (int)std::size (SoakSession::automatedIds); ++a)
                plugin->setParameter (SoakSession::automatedIds[a], SoakSession::automationValue (a, b));

            SoakSession::fillMidi (midi, random, b);
            buffer.clear();
            plugin->processBlock (buffer, midi);
            output.check (buffer);
        }

        renderedSamples += (juce::int64)blocks * SoakSession::blockSize;
        EXPECT_EQ (output.badBlocks, 0) << presets[p].name;
        EXPECT_GT (output.peak, 0.0f) << presets[p].name << " stayed silent";
    }

    EXPECT_GE ((double)renderedSamples / SoakSession::sampleRate, SoakSession::totalSeconds);
}
