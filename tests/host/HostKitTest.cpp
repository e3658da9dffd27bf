// The test host's own parts that other tools rely on.

#include "tools/hostkit/HostPlayHead.h"
#include "tools/hostkit/HostedPlugin.h"
#include "tools/hostkit/Vst3Module.h"
#include "tools/hostkit/WavWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

// Stopped, the head must leave both the beat position and the sample count alone; once playing,
// 24000 samples at 48 kHz is 0.5 s, which at 138 BPM is 0.5 × 138 / 60 = 1.15 quarter notes, so
// the position goes from 2.0 to 3.15.
TEST (HostPlayHead, AdvancesOnlyWhilePlaying)
{
    HostPlayHead head;
    head.setTempo (138.0);
    head.setPpqPosition (2.0);
    // Not yet playing: a whole second of samples must move neither value.
    head.advance (48000, 48000.0);
    EXPECT_DOUBLE_EQ (head.getPpqPosition(), 2.0);
    EXPECT_EQ (head.getTimeInSamples(), 0);

    head.setPlaying (true);
    head.advance (24000, 48000.0); // half a second at 138 BPM
    EXPECT_DOUBLE_EQ (head.getPpqPosition(), 2.0 + 0.5 * 138.0 / 60.0);
    EXPECT_EQ (head.getTimeInSamples(), 24000);

    const auto position = head.getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_TRUE (position->getIsPlaying());
    EXPECT_DOUBLE_EQ (*position->getBpm(), 138.0);
    EXPECT_DOUBLE_EQ (*position->getPpqPosition(), 2.0 + 0.5 * 138.0 / 60.0);
    // Both tests fit bars of four quarter notes: 3.15 falls in the bar that starts at 0, and 5.0
    // in the one that starts at 4.
    EXPECT_DOUBLE_EQ (*position->getPpqPositionOfLastBarStart(), 0.0);
    EXPECT_EQ (*position->getTimeInSamples(), 24000);
}

TEST (HostPlayHead, WithoutTempoTheHostGivesNoneAndKeepsThePosition)
{
    HostPlayHead head;
    // With the tempo cleared, the position reports no BPM and the beat position stays at 5.0, yet
    // the sample time still advances by the 1000 samples.
    head.clearTempo();
    head.setPlaying (true);
    head.setPpqPosition (5.0);
    head.advance (1000, 44100.0);
    const auto position = head.getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_FALSE (position->getBpm().hasValue());
    EXPECT_DOUBLE_EQ (*position->getPpqPosition(), 5.0);
    EXPECT_DOUBLE_EQ (*position->getPpqPositionOfLastBarStart(), 4.0);
    EXPECT_EQ (*position->getTimeInSamples(), 1000);
}

TEST (WavWriter, WritesWhatItIsGiven)
{
    juce::AudioBuffer<float> audio (2, 300);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        // Left is a ramp from -0.5 up to just under 0.5, right alternates ±0.25 every sample, so a
        // swapped channel or a shifted sample shows at once.
        audio.setSample (0, i, static_cast<float> (i) / 300.0f - 0.5f);
        audio.setSample (1, i, i % 2 == 0 ? 0.25f : -0.25f);
    }
    const auto file = juce::File::createTempFile (".wav");
    ASSERT_TRUE (WavWriter::write (audio, 44100.0, file));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->lengthInSamples, 300);
    EXPECT_DOUBLE_EQ (reader->sampleRate, 44100.0);
    // At 24 bits one step is 2^-23 of full scale, about 1.2e-7, so the 1e-6 tolerance below allows
    // for rounding only.
    EXPECT_EQ (reader->bitsPerSample, 24u);

    juce::AudioBuffer<float> back (2, 300);
    reader->read (&back, 0, 300, 0, true, true);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 300; ++i)
            ASSERT_NEAR (back.getSample (c, i), audio.getSample (c, i), 1.0e-6f);
    // The reader goes before the delete so the file is no longer held open.
    reader.reset();
    file.deleteFile();

    // An empty buffer and a zero sample rate are both refused.
    EXPECT_FALSE (WavWriter::write (juce::AudioBuffer<float>(), 44100.0, file));
    EXPECT_FALSE (WavWriter::write (audio, 0.0, file));
}

TEST (Vst3Module, FindsTheModuleFileInsideABundle)
{
#if JUCE_WINDOWS
    // On Windows the module keeps the bundle's name and .vst3 suffix under x86_64-win; a trailing
    // separator is dropped, and a backslash path is joined with forward slashes.
    EXPECT_EQ (Vst3Module::moduleFileOf ("/x/My Synth.vst3"), "/x/My Synth.vst3/Contents/x86_64-win/My Synth.vst3");
    EXPECT_EQ (Vst3Module::moduleFileOf ("/x/My Synth.vst3/"), "/x/My Synth.vst3/Contents/x86_64-win/My Synth.vst3");
    EXPECT_EQ (Vst3Module::moduleFileOf ("C:\\x\\My Synth.vst3\\"),
        "C:\\x\\My Synth.vst3/Contents/x86_64-win/My Synth.vst3");
    EXPECT_STREQ (Vst3Module::entryPointName(), "InitDll");
    EXPECT_STREQ (Vst3Module::exitPointName(), "ExitDll");
#else
    EXPECT_EQ (Vst3Module::moduleFileOf ("/x/My Synth.vst3"), "/x/My Synth.vst3/Contents/x86_64-linux/My Synth.so");
    EXPECT_EQ (Vst3Module::moduleFileOf ("/x/My Synth.vst3/"), "/x/My Synth.vst3/Contents/x86_64-linux/My Synth.so");
    EXPECT_STREQ (Vst3Module::entryPointName(), "ModuleEntry");
    EXPECT_STREQ (Vst3Module::exitPointName(), "ModuleExit");
#endif
}

TEST (Vst3Module, ReportsAMissingBundle)
{
    Vst3Module module;
    std::string error;
    // The error must name the module file it looked for, not just the bundle.
    EXPECT_FALSE (module.open ("/nonexistent/None.vst3", error));
    EXPECT_FALSE (module.isOpen());
    EXPECT_NE (error.find (Vst3Module::moduleFileOf ("/nonexistent/None.vst3")), std::string::npos) << error;
}

TEST (HostedPlugin, ReportsAMissingBundle)
{
    juce::String error;
    EXPECT_EQ (HostedPlugin::load (juce::File ("/nonexistent/None.vst3"), error), nullptr);
    EXPECT_TRUE (error.contains ("None.vst3"));
}

TEST (HostedPlugin, RenderHandsEachBlockItsOwnEvents)
{
    // With 256-sample blocks the events land at 0 and 255 (block 0), 256 (block 256, offset 0) and
    // 700 (block 512, offset 700 − 512 = 188); block 768 gets nothing.
    juce::MidiBuffer phrase;
    phrase.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);
    phrase.addEvent (juce::MidiMessage::noteOn (1, 64, 0.5f), 255);
    phrase.addEvent (juce::MidiMessage::noteOff (1, 60), 256);
    phrase.addEvent (juce::MidiMessage::noteOff (1, 64), 700);

    struct Case
    {
        int start, length;
        std::vector<std::pair<int, int>> noteAndPosition;
    };
    const Case cases[] = {
        { 0, 256, { { 60, 0 }, { 64, 255 } } },
        { 256, 256, { { 60, 0 } } },
        { 512, 256, { { 64, 188 } } },
        { 768, 256, {} },
    };
    for (const auto& c : cases)
    {
        juce::MidiBuffer block;
        // The expectations hold only if eventsOfBlock replaces what the block already held rather
        // than adding to it.
        block.addEvent (juce::MidiMessage::allNotesOff (1), 3); // left over from an earlier block
        HostedPlugin::eventsOfBlock (phrase, c.start, c.length, block);
        std::vector<std::pair<int, int>> seen;
        for (const auto event : block)
            seen.emplace_back (event.getMessage().getNoteNumber(), event.samplePosition);
        EXPECT_EQ (seen, c.noteAndPosition) << "block at " << c.start;
    }
}
