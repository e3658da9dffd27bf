// The host soak's load in process, where the processor's diagnostic counters
// can be read: across every factory preset, dense MIDI and block-rate
// automation never produce a non-finite block, an effect reset or a voice
// reset, and the output never leaves full scale.
#include "presets/FactoryPreset.h"
#include "processor/SuperSawZQ7Processor.h"
#include "tests/soak/SoakSession.h"

#include <gtest/gtest.h>

TEST (ProcessorSoak, NoPresetTripsAContainmentCounter)
{
    juce::ScopedJuceInitialiser_GUI juce;
    SuperSawZQ7Processor processor;
    processor.midiLearnManager.restoreMappingsFromText ("1=cutoff;74=resonance;");
    processor.prepareToPlay (SoakSession::sampleRate, SoakSession::blockSize);

    const auto& presets = getFactoryPresets();
    const int blocks = SoakSession::blocksPerPreset ((int)presets.size());
    juce::AudioBuffer<float> buffer (2, SoakSession::blockSize);
    juce::MidiBuffer midi;
    int overloads = 0;

    for (size_t p = 0; p < presets.size(); ++p)
    {
        processor.presetStore.loadFactoryPreset ((int)p);
        processor.diagnostics.resetAll();
        juce::Random random ((juce::int64)p + 1);
        SoakSession::OutputCheck output;

        for (int b = 0; b < blocks; ++b)
        {
            for (int a = 0; a < (int)std::size (SoakSession::automatedIds); ++a)
                processor.valueTreeState.getParameter (SoakSession::automatedIds[a])
                    ->setValueNotifyingHost (SoakSession::automationValue (a, b));

            SoakSession::fillMidi (midi, random, b);
            processor.processBlock (buffer, midi);
            output.check (buffer);
        }

        const auto& d = processor.diagnostics;
        EXPECT_EQ (output.badBlocks, 0) << presets[p].name;
        EXPECT_EQ (d.nonFiniteBlocks.load(), 0) << presets[p].name;
        EXPECT_EQ (d.effectResets.load(), 0) << presets[p].name;
        EXPECT_EQ (d.voiceResets.load(), 0) << presets[p].name;
        overloads += d.overloadBlocks.load();
        std::printf ("%-24s peak before clip %.3f, overload blocks %d\n", presets[p].name.toRawUTF8(),
            (double)d.maxPeak.load(), d.overloadBlocks.load());
    }

    // a hot mix is clipped softly, not a fault; reported for the record
    std::printf ("overload blocks over all presets: %d\n", overloads);
}
