/*
 * Tests the processor apart from its saved state. It covers the start-up preset, the voices and
 * the sound, and how prepareToPlay clamps rates and block sizes and sizes the shared LFO buffer.
 * It also covers what processBlock renders. A base fixture renders one block at a time from a MIDI
 * buffer and returns the buffer; a derived fixture first prepares at 48000 Hz for 512-sample
 * blocks. The test access class exposes the synth, chorus, reverb, gain smoother and LFO buffer,
 * so tests can inspect them after rendering. Further tests cover containment of non-finite output,
 * effect order, LFO phase with and without a host position, and MIDI learn through processBlock.
 */
#include "processor/SuperSawZQ7Processor.h"
#include "engine/AudioLimits.h"
#include "engine/AudioMathFunctions.h"
#include "engine/SuperSawSound.h"
#include "engine/SuperSawVoice.h"
#include "presets/FactoryPreset.h"
#include "tests/processor/ProcessorTestHelpers.h"
#include "tests/processor/SuperSawZQ7ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ProcessorTest;
using Access = SuperSawZQ7ProcessorTestAccess;

namespace
{
class ProcessorTestBase : public ::testing::Test
{
protected:
    // Each call renders into a new buffer of the given shape and returns it, so no output carries
    // over between calls.
    juce::AudioBuffer<float> block (juce::MidiBuffer midi, int numSamples = 256, int numChannels = 2)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        processor.processBlock (buffer, midi);
        return buffer;
    }

    // Renders a block with no MIDI events.
    juce::AudioBuffer<float> block (int numSamples = 256) { return block (juce::MidiBuffer(), numSamples); }

    // Note on channel 1 at velocity 100, placed at the given sample position.
    static juce::MidiBuffer noteOn (int note, int position = 0)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), position);
        return midi;
    }

    static juce::MidiBuffer noteOff (int note, int position = 0)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOff (1, note), position);
        return midi;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    SuperSawZQ7Processor processor;
};

class PreparedProcessorTest : public ProcessorTestBase
{
protected:
    // SetUp runs after the fixture is constructed, so every test of this fixture starts prepared.
    void SetUp() override { processor.prepareToPlay (48000.0, 512); }
};
} // namespace

TEST_F (ProcessorTestBase, StartsWithFactoryPresetZeroApplied)
{
    const auto& presets = getFactoryPresets();
    ASSERT_FALSE (presets.empty());

    EXPECT_EQ (processor.presetStore.getCurrentPresetName(), presets[0].name);

    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        ASSERT_NE (ranged, nullptr);

        // A parameter the preset does not name is expected to hold its default.
        float expected = ranged->convertFrom0to1 (ranged->getDefaultValue());
        for (const auto& [id, value] : presets[0].values)
        {
            if (id == ranged->paramID)
            {
                // The preset value goes through convertTo0to1 and back, so a value outside the
                // range or between steps is compared as the parameter would hold it.
                expected = ranged->convertFrom0to1 (ranged->convertTo0to1 (value));
                break;
            }
        }

        // The tolerance is relative: 1e-4 × (1 + |expected|) allows about 1.2 for a value of
        // 12000.
        EXPECT_NEAR (plain (processor, ranged->paramID.toRawUTF8()), expected, 1.0e-4f * (1.0f + std::abs (expected)))
            << ranged->paramID;
    }
}

TEST_F (ProcessorTestBase, HoldsSixteenVoicesOneSoundAndStealsNotes)
{
    auto& synth = Access::synth (processor);
    ASSERT_EQ (synth.getNumVoices(), 16);
    for (int i = 0; i < synth.getNumVoices(); ++i)
        EXPECT_NE (dynamic_cast<SuperSawVoice*> (synth.getVoice (i)), nullptr);

    ASSERT_EQ (synth.getNumSounds(), 1);
    EXPECT_NE (dynamic_cast<SuperSawSound*> (synth.getSound (0).get()), nullptr);
    // With stealing on, a seventeenth note takes a sounding voice instead of being dropped.
    EXPECT_TRUE (synth.isNoteStealingEnabled());
}

TEST_F (ProcessorTestBase, NewProcessorSharesZeroedRecords)
{
    EXPECT_EQ (processor.activeVoiceCount.load(), 0);
    EXPECT_EQ (processor.outputPeak.load(), 0.0f);
    EXPECT_EQ (processor.diagnostics.nonFiniteBlocks.load(), 0);
    EXPECT_EQ (processor.diagnostics.effectResets.load(), 0);
    EXPECT_EQ (processor.diagnostics.voiceResets.load(), 0);
    EXPECT_EQ (processor.diagnostics.overloadBlocks.load(), 0);
    EXPECT_EQ (processor.diagnostics.maxPeak.load(), 0.0f);
    // Before any prepare the LFO view points at nothing and covers no samples.
    EXPECT_EQ (Access::lfoView (processor).data, nullptr);
    EXPECT_EQ (Access::lfoView (processor).numSamples, 0);
}

TEST_F (ProcessorTestBase, PreparationSizesTheLfoBuffer)
{
    struct Case
    {
        int maximumBlock;
        size_t size;
    };

    // blocks past the documented largest one are prepared as that one; 4 x 2^29 would overflow an int
    constexpr int largest = AudioLimits::maxBlockSize;
    // Four samples per block sample, with a floor of 4096: 512 and 1024 give 4096, 1025 gives
    // 4100, and 2048 gives 8192. Zero and negative sizes take the floor.
    const Case cases[] = { { 512, 4096 }, { 1024, 4096 }, { 1025, 4100 }, { 2048, 8192 }, { 0, 4096 }, { -7, 4096 },
        { largest, 4 * (size_t)largest }, { largest + 1, 4 * (size_t)largest }, { 1 << 29, 4 * (size_t)largest },
        { std::numeric_limits<int>::max(), 4 * (size_t)largest } };

    for (const auto& c : cases)
    {
        processor.prepareToPlay (48000.0, c.maximumBlock);
        const auto& samples = Access::lfoSamples (processor);
        ASSERT_EQ (samples.size(), c.size) << c.maximumBlock;
        // Each prepare leaves the buffer zeroed, whatever the previous size was.
        EXPECT_TRUE (std::all_of (samples.begin(), samples.end(), [] (float x) { return x == 0.0f; }));
        // The view points at the buffer but covers no samples until a block is rendered.
        EXPECT_EQ (Access::lfoView (processor).data, samples.data());
        EXPECT_EQ (Access::lfoView (processor).numSamples, 0);
    }
}

namespace
{
// Steps the output-gain ramp takes from one target to the next.
int gainRampSteps (const juce::SmoothedValue<float>& prepared)
{
    // Works on a copy, so the processor's own smoother is left untouched.
    auto smoother = prepared;
    smoother.setCurrentAndTargetValue (0.0f);
    smoother.setTargetValue (1.0f);
    int steps = 0;
    // The cap ends the count even if smoothing never stops.
    while (smoother.isSmoothing() && steps <= 100000000)
    {
        smoother.getNextValue();
        ++steps;
    }
    return steps;
}
} // namespace

TEST_F (ProcessorTestBase, PreparationTakesRatesPastTheLargestAsTheLargest)
{
    struct Case
    {
        double given;
        double synthRate, chorusRate, reverbRate;
        int rampSteps;
    };

    constexpr double largest = AudioLimits::maxSampleRate;
    // The smallest double above the largest rate.
    const double above = std::nextafter (largest, std::numeric_limits<double>::infinity());
    // 0.05 s of the largest rate
    constexpr int largestRamp = 76800;
    // At 48000 Hz the ramp is 0.05 × 48000 = 2400 steps. Every rate above the largest is used as
    // the largest.
    const Case cases[] = {
        { 48000.0, 48000.0, 48000.0, 48000.0, 2400 },
        { largest, largest, largest, largest, largestRamp },
        { above, largest, largest, largest, largestRamp },
        { 1.0e12, largest, largest, largest, largestRamp },
        { std::numeric_limits<double>::max(), largest, largest, largest, largestRamp },
        // an infinite rate is no rate: every stage takes its floor, as for 0
        { std::numeric_limits<double>::infinity(), 0.0, 1.0, 8000.0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.given));
        ASSERT_NO_THROW (processor.prepareToPlay (c.given, 512));

        EXPECT_EQ (Access::synth (processor).getSampleRate(), c.synthRate);
        EXPECT_EQ (Access::synth (processor).getVoice (0)->getSampleRate(), c.synthRate);
        EXPECT_EQ (Access::chorus (processor).getSampleRate(), c.chorusRate);
        // The chorus delay is 8 samples plus 0.05 s, for example 8 + 2400 = 2408 at 48000 Hz.
        EXPECT_EQ (Access::chorus (processor).getDelayLength(), 8 + (int)(0.05 * c.chorusRate));
        EXPECT_EQ (Access::reverb (processor).getSampleRate(), c.reverbRate);
        EXPECT_EQ (gainRampSteps (Access::gainSmoother (processor)), c.rampSteps);

        // After each prepare a note must still sound, finite and within full scale.
        const auto out = block (noteOn (57), 512);
        const auto stats = statsOf (out);
        EXPECT_TRUE (stats.finite);
        EXPECT_LE (stats.peak, 1.0f);
        EXPECT_GT (stats.peak, 0.0f);
        // Releases the note so the next case starts without it.
        block (noteOff (57), 64);
    }
}

TEST_F (ProcessorTestBase, PreparationKeepsCountersAndPeakButClearsVoiceCount)
{
    processor.prepareToPlay (48000.0, 256);
    block (noteOn (60));
    ASSERT_EQ (processor.activeVoiceCount.load(), 1);

    processor.outputPeak.store (0.25f);
    processor.diagnostics.effectResets.store (3);
    processor.diagnostics.maxPeak.store (1.25f);
    processor.prepareToPlay (44100.0, 256);

    // Prepare clears the voice count but keeps the output peak and the diagnostic counters.
    EXPECT_EQ (processor.activeVoiceCount.load(), 0);
    EXPECT_EQ (processor.outputPeak.load(), 0.25f);
    EXPECT_EQ (processor.diagnostics.effectResets.load(), 3);
    EXPECT_EQ (processor.diagnostics.maxPeak.load(), 1.25f);
}

TEST_F (ProcessorTestBase, PreparationStartsTheGainOnTarget)
{
    for (float gain : { 0.0f, 0.5f, 0.7f, 1.0f })
    {
        setPlain (processor, "gain", gain);
        processor.prepareToPlay (48000.0, 256);
        auto& smoother = Access::gainSmoother (processor);
        const float g = plain (processor, "gain");
        EXPECT_FALSE (smoother.isSmoothing());
        // The smoother holds the square of the plain gain, for example 0.7 × 0.7 = 0.49, already
        // at its target after prepare.
        EXPECT_EQ (smoother.getCurrentValue(), g * g);
        EXPECT_EQ (smoother.getTargetValue(), g * g);
    }
}

TEST_F (PreparedProcessorTest, SilenceWithoutNotes)
{
    // The silent block leaves this preset peak as it was, so silence does not write the peak.
    processor.outputPeak.store (0.3f);
    const auto out = block (512);

    EXPECT_EQ (statsOf (out).peak, 0.0f);
    EXPECT_EQ (processor.activeVoiceCount.load(), 0);
    EXPECT_EQ (processor.outputPeak.load(), 0.3f);
    EXPECT_EQ (processor.diagnostics.nonFiniteBlocks.load(), 0);
    EXPECT_EQ (processor.diagnostics.effectResets.load(), 0);
    EXPECT_EQ (processor.diagnostics.overloadBlocks.load(), 0);
}

TEST_F (PreparedProcessorTest, NotesSoundAndCountAsActiveVoices)
{
    juce::MidiBuffer chord;
    for (int note : { 60, 64, 67 })
        chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), 10);

    const auto out = block (chord);
    const auto stats = statsOf (out);
    EXPECT_EQ (processor.activeVoiceCount.load(), 3);
    EXPECT_TRUE (stats.finite);
    EXPECT_GT (stats.peak, 0.001f);
    EXPECT_LE (stats.peak, 1.0f);
    EXPECT_GT (processor.outputPeak.load(), 0.0f);

    // nothing before the note's sample position
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (out.getSample (0, i), 0.0f);
}

TEST_F (PreparedProcessorTest, MoreNotesThanVoicesStealVoices)
{
    juce::MidiBuffer many;
    // Twenty notes for sixteen voices, so four sounding voices are stolen.
    for (int note = 40; note < 60; ++note)
        many.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), 0);

    block (many);
    EXPECT_EQ (processor.activeVoiceCount.load(), 16);
}

TEST_F (PreparedProcessorTest, ZeroSampleBlockStillHandlesMidi)
{
    const auto out = block (noteOn (60), 0);
    EXPECT_EQ (out.getNumSamples(), 0);
    EXPECT_EQ (processor.activeVoiceCount.load(), 1);

    // the learn capture sees the controller of an empty block as well
    processor.midiLearnManager.startLearning (processor.midiLearnManager.getParameterIndex ("cutoff"));
    juce::MidiBuffer cc;
    cc.addEvent (juce::MidiMessage::controllerEvent (1, 74, 127), 0);
    block (cc, 0);
    // Completes the learn, so the controller from the empty block becomes the mapping.
    processor.midiLearnManager.timerCallback();
    EXPECT_EQ (processor.midiLearnManager.getMappingsAsText(), "74=cutoff;");
}

TEST_F (PreparedProcessorTest, MonoBufferIsRenderedOnChannelZero)
{
    juce::MidiBuffer midi = noteOn (57);
    juce::AudioBuffer<float> mono (1, 512);
    // A single-channel buffer, rendered directly rather than through block(), which defaults to
    // two channels.
    processor.processBlock (mono, midi);

    const auto stats = statsOf (mono);
    EXPECT_TRUE (stats.finite);
    EXPECT_GT (stats.peak, 0.001f);
    EXPECT_LE (stats.peak, 1.0f);
}

TEST_F (PreparedProcessorTest, BufferWithoutChannelsIsLeftAlone)
{
    juce::AudioBuffer<float> none (0, 256);
    juce::MidiBuffer midi = noteOn (60);
    // A buffer with no channels still takes the MIDI, so the note counts as an active voice.
    processor.processBlock (none, midi);
    EXPECT_EQ (processor.activeVoiceCount.load(), 1);
}

TEST_F (PreparedProcessorTest, ReleasedNoteDecaysToSilence)
{
    // Both effects are off, so no reverb or chorus tail remains after the voice ends.
    setPlain (processor, "reverbMix", 0.0f);
    setPlain (processor, "chorusMix", 0.0f);
    setPlain (processor, "release", 0.05f);

    block (noteOn (60));
    // The note is held for 21 blocks of 256 samples before its release.
    for (int i = 0; i < 20; ++i)
        block();
    block (noteOff (60));

    float tail = 1.0f;
    for (int i = 0; i < 100; ++i)
        tail = statsOf (block()).peak;

    EXPECT_EQ (processor.activeVoiceCount.load(), 0);
    EXPECT_LT (tail, 1.0e-4f);
}

TEST_F (PreparedProcessorTest, GainZeroSilencesPlayingNotes)
{
    setPlain (processor, "gain", 0.0f);
    // Preparing again starts the gain smoother at zero instead of ramping down from the previous
    // gain.
    processor.prepareToPlay (48000.0, 512);
    block (noteOn (60));
    EXPECT_EQ (statsOf (block()).peak, 0.0f);
    EXPECT_GT (processor.activeVoiceCount.load(), 0);
}

TEST_F (PreparedProcessorTest, NonFiniteVoiceOutputIsContainedAndCounted)
{
    // an odd block length leaves the voice between two runaway checks, so the
    // poisoned filter reaches the voice output before the voice resets itself
    block (noteOn (60), 253);
    auto* voice = dynamic_cast<SuperSawVoice*> (Access::synth (processor).getVoice (0));
    ASSERT_NE (voice, nullptr);
    ASSERT_TRUE (voice->isVoiceActive());

    // Forces the voice's filter state to NaN between blocks.
    voice->forceFilterStateForTest (std::numeric_limits<float>::quiet_NaN());
    const auto out = block();

    EXPECT_TRUE (statsOf (out).finite);
    EXPECT_LE (statsOf (out).peak, 1.0f);
    EXPECT_EQ (processor.diagnostics.nonFiniteBlocks.load(), 1);
    EXPECT_EQ (processor.diagnostics.voiceResets.load(), 1);
    // the sanitiser ran before the effects, so none of them had to be reset
    EXPECT_EQ (processor.diagnostics.effectResets.load(), 0);

    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE (statsOf (block()).finite);
    // The voice reset cleared the NaN, so later blocks add no further non-finite count.
    EXPECT_EQ (processor.diagnostics.nonFiniteBlocks.load(), 1);
}

TEST_F (PreparedProcessorTest, PoisonedEffectsAreResetOnceAndCounted)
{
    struct Case
    {
        const char* name;
        void (*poison) (SuperSawZQ7Processor&);
    };

    const Case cases[] = {
        { "chorus",
            [] (SuperSawZQ7Processor& p)
            {
                // Feeds the chorus NaN input directly between blocks, so the NaN remains in its
                // internal state.
                float l[64], r[64];
                std::fill (l, l + 64, std::numeric_limits<float>::quiet_NaN());
                std::fill (r, r + 64, std::numeric_limits<float>::quiet_NaN());
                Access::chorus (p).process (l, r, 64);
            } },
        { "reverb",
            [] (SuperSawZQ7Processor& p)
            {
                float l[64], r[64];
                std::fill (l, l + 64, std::numeric_limits<float>::infinity());
                std::fill (r, r + 64, std::numeric_limits<float>::infinity());
                Access::reverb (p).process (l, r, 64, 0.7f, 0.5f);
            } },
    };

    for (const auto& c : cases)
    {
        // Both effects mixed in, so whichever one was poisoned keeps processing.
        setPlain (processor, "chorusMix", 0.5f);
        setPlain (processor, "reverbMix", 0.5f);
        processor.prepareToPlay (48000.0, 512);
        // The counter is zeroed for each case, because one processor runs every case.
        processor.diagnostics.effectResets.store (0);

        block (noteOn (60));
        c.poison (processor);

        for (int i = 0; i < 20; ++i)
        {
            const auto stats = statsOf (block());
            EXPECT_TRUE (stats.finite) << c.name;
            EXPECT_LE (stats.peak, 1.0f) << c.name;
        }

        // Exactly one reset over 20 blocks: after that reset the effect stays finite.
        EXPECT_EQ (processor.diagnostics.effectResets.load(), 1) << c.name;
        EXPECT_EQ (processor.diagnostics.nonFiniteBlocks.load(), 0) << c.name;
        // Releases the note before the next case prepares again.
        block (noteOff (60));
    }
}

TEST_F (PreparedProcessorTest, GateRunsBeforeTheChorus)
{
    // Offbeat sixteenths at full depth with the shortest glide, the chorus fully wet at a
    // fixed 11 ms delay and no reverb. Without a host position the gate counts from beat 0
    // at 138 BPM, so its open third step ends at beat 0.75. Gated first, the chorus's echo
    // of that step sounds on for 11 ms after the gate has closed; gated after the chorus,
    // everything would fall silent within a few glide time constants (0.5 ms).
    setPlain (processor, "gateOn", 1.0f);
    setPlain (processor, "gatePattern", 0.0f);
    setPlain (processor, "gateRate", 1.0f);
    setPlain (processor, "gateDepth", 1.0f);
    setPlain (processor, "gateSmooth", 0.0f);
    setPlain (processor, "chorusMix", 1.0f);
    setPlain (processor, "chorusDepth", 0.0f);
    setPlain (processor, "reverbMix", 0.0f);

    // ceil(0.75 × 60 / 138 × 48000) = ceil(15652.17) = 15653.
    const int closesAt = (int)std::ceil (0.75 * 60.0 / 138.0 * 48000.0);
    juce::AudioBuffer<float> out (2, closesAt + 2048);
    // Assembles 512-sample blocks into one buffer. The last copy is cut to fit the 17701 samples.
    for (int start = 0; start < out.getNumSamples(); start += 512)
    {
        const auto b = block (start == 0 ? noteOn (57) : juce::MidiBuffer(), 512);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, start, b, ch, 0, std::min (512, out.getNumSamples() - start));
    }

    // 2500 samples ending 500 before the close, while the gate is open.
    const float open = out.getRMSLevel (0, closesAt - 3000, 2500);
    const float echo = out.getRMSLevel (0, closesAt + 240, 240); // 5 to 10 ms after the close
    const float afterEcho = out.getRMSLevel (0, closesAt + 768, 1024); // from 16 ms on
    ASSERT_GT (open, 0.01f);
    EXPECT_GT (echo, 0.25f * open);
    EXPECT_LT (afterEcho, 1.0e-3f * open);
}

TEST_F (PreparedProcessorTest, ChorusSettingsReachTheChorusInTheirPlaces)
{
    setPlain (processor, "chorusRate", 2.5f);
    setPlain (processor, "chorusDepth", 0.3f);
    setPlain (processor, "chorusMix", 0.6f);
    block (noteOn (60));

    const auto& chorus = Access::chorus (processor);
    EXPECT_NEAR (plain (processor, "chorusRate"), 2.5f, 1.0e-3f);
    EXPECT_NEAR (plain (processor, "chorusDepth"), 0.3f, 1.0e-3f);
    // After one block, each chorus target equals its parameter's plain value exactly.
    EXPECT_EQ (chorus.getTargetRate(), plain (processor, "chorusRate"));
    EXPECT_EQ (chorus.getTargetDepth(), plain (processor, "chorusDepth"));
    EXPECT_EQ (chorus.getTargetMix(), plain (processor, "chorusMix"));

    // half a second later (25 of the 20 ms time constants) the smoothed values have arrived
    for (int i = 0; i < 94; ++i)
        block();
    EXPECT_NEAR (chorus.getRate(), 2.5f, 1.0e-3f);
    EXPECT_NEAR (chorus.getDepth(), 0.3f, 1.0e-3f);
    EXPECT_NEAR (chorus.getMix(), 0.6f, 1.0e-3f);
}

TEST_F (PreparedProcessorTest, HostPositionReachesTheLfo)
{
    // synced sine over one beat: the first value of a block tells where the phase starts,
    // the second how fast it runs; the second block tells a phase locked to the host's
    // position (it starts there again) from one that runs on (64 samples further)
    setPlain (processor, "lfoSync", 1.0f);
    setPlain (processor, "lfoDivision", 2.0f);
    setPlain (processor, "lfoShape", 0.0f);

    struct Case
    {
        const char* name;
        bool hasPlayHead, hasPosition;
        juce::Optional<double> bpm, ppq;
        bool playing;
        double startPhase, expectedBpm;
        bool locked;
    };

    // An unlocked case starts from phase 0 after prepare.
    const double none = 0.0;
    // The phase follows the host only when it is playing and gives a position. The tempo comes
    // from the host when given, otherwise it is 138. Pre-roll at -0.5 beats gives phase 0.5.
    const Case cases[] = {
        { "no play head", false, false, {}, {}, false, none, 138.0, false },
        { "no position", true, false, {}, {}, false, none, 138.0, false },
        { "empty position, flag playing", true, true, {}, {}, true, none, 138.0, false },
        { "tempo only, flag playing", true, true, 120.0, {}, true, none, 120.0, false },
        { "playing at 10.25 beats", true, true, 120.0, 10.25, true, 0.25, 120.0, true },
        { "position without tempo", true, true, {}, 10.25, true, 0.25, 138.0, true },
        { "stopped at 10.25 beats", true, true, 120.0, 10.25, false, none, 120.0, false },
        { "pre-roll", true, true, 90.0, -0.5, true, 0.5, 90.0, true },
    };

    for (const auto& c : cases)
    {
        FixedPlayHead playHead;
        playHead.hasPosition = c.hasPosition;
        if (c.bpm)
            playHead.info.setBpm (*c.bpm);
        if (c.ppq)
            playHead.info.setPpqPosition (*c.ppq);
        playHead.info.setIsPlaying (c.playing);

        processor.setPlayHead (c.hasPlayHead ? &playHead : nullptr);
        processor.prepareToPlay (48000.0, 512); // unlocked cases start from phase 0
        block (noteOn (60), 64);                 // a sounding voice reads the values

        const auto& lfo = Access::lfoSamples (processor);
        // Phase advance per sample, measured in cycles of one beat, for example 138 / 60 / 48000.
        const double increment = c.expectedBpm / 60.0 / 48000.0;
        const double twoPi = juce::MathConstants<double>::twoPi;
        EXPECT_NEAR (lfo[0], std::sin (twoPi * c.startPhase), 1.0e-5) << c.name;
        EXPECT_NEAR (lfo[1], std::sin (twoPi * (c.startPhase + increment)), 1.0e-6) << c.name;
        EXPECT_EQ (Access::lfoView (processor).numSamples, 64) << c.name;

        block (64);
        // A locked phase restarts at the same position, because the fixed play head never
        // advances. A free-running phase has moved on by 64 increments.
        const double secondStart = c.locked ? c.startPhase : c.startPhase + 64.0 * increment;
        EXPECT_NEAR (lfo[0], std::sin (twoPi * secondStart), 1.0e-5) << c.name << ", second block";
    }

    // The play head is a local of each loop pass, so the processor is left with no pointer to it.
    processor.setPlayHead (nullptr);
}

// With no voice to read them, the sine's values are not written but its phase runs
// on: the first block after a note starts carries on where the running phase is.
TEST_F (PreparedProcessorTest, LfoPhaseRunsOnWhileNoVoiceReadsIt)
{
    setPlain (processor, "lfoSync", 0.0f);
    setPlain (processor, "lfoRate", 1.0f);
    setPlain (processor, "lfoShape", 0.0f);
    processor.prepareToPlay (48000.0, 512);
    // 10 blocks of 512 samples make 5120 samples of a 1 Hz free sine with no voice reading it.
    for (int i = 0; i < 10; ++i)
        block (512);

    block (noteOn (60), 512);
    const auto& lfo = Access::lfoSamples (processor);
    const double twoPi = juce::MathConstants<double>::twoPi;
    // The phase has run on by 5120 samples, so the first value is sin(2π × 5120/48000).
    EXPECT_NEAR (lfo[0], std::sin (twoPi * 5120.0 / 48000.0), 1.0e-5);
    // The block's last sample has index 511, at phase 5120 + 511 = 5631 samples.
    EXPECT_NEAR (lfo[511], std::sin (twoPi * 5631.0 / 48000.0), 1.0e-5);
}

// The voices share one power of 2 per sample of the LFO buffer, keyed on the exponent. Each pair holds
// an exponent and its power, or an exponent that matches nothing (NaN) before any voice raised one:
// a pair that started as two zeros would hand a voice whose exponent is 0 a pitch ratio of 0. The
// free sine starts at exactly 0 after prepare, so the first sample of a note asks for 2 to the 0.
TEST_F (PreparedProcessorTest, SharedPitchRatiosAreTheirExponentsPowersFromPrepareOn)
{
    setPlain (processor, "lfoSync", 0.0f);
    setPlain (processor, "lfoRate", 3.0f);
    setPlain (processor, "lfoShape", 0.0f);
    setPlain (processor, "lfoPitch", 1.0f);

    const auto expectPairsHold = [this] (const char* when)
    {
        const auto& view = Access::lfoView (processor);
        ASSERT_NE (view.pitchExponents, nullptr) << when;
        ASSERT_NE (view.pitchRatios, nullptr) << when;
        for (size_t j = 0; j < Access::lfoSamples (processor).size(); ++j)
        {
            const float exponent = view.pitchExponents[j];
            if (!std::isnan (exponent))
            {
                ASSERT_EQ (view.pitchRatios[j], AudioMath::exp2 (exponent)) << when << ", sample " << j;
            }
        }
    };

    struct Case
    {
        double sampleRate;
        int maximumBlock;
    };
    // Three rate and block-size pairs, so the buffer is resized between cases.
    for (const Case c : { Case { 48000.0, 512 }, Case { 44100.0, 2048 }, Case { 96000.0, 64 } })
    {
        processor.prepareToPlay (c.sampleRate, c.maximumBlock);
        expectPairsHold ("after prepare");

        block (noteOn (60), c.maximumBlock);
        // Right after prepare the free sine is exactly 0, so its exponent is 0 and its ratio is 1.
        ASSERT_EQ (Access::lfoSamples (processor)[0], 0.0f);
        EXPECT_EQ (Access::lfoView (processor).pitchExponents[0], 0.0f);
        EXPECT_EQ (Access::lfoView (processor).pitchRatios[0], 1.0f);
        expectPairsHold ("after the first note");

        // A second note starts halfway through the block, so two voices read the same samples.
        block (noteOn (67, c.maximumBlock / 2), c.maximumBlock);
        block (noteOff (60), c.maximumBlock);
        expectPairsHold ("after two voices");
    }
}

TEST_F (PreparedProcessorTest, BlockLongerThanTheLfoBufferFillsOnlyTheBuffer)
{
    processor.prepareToPlay (48000.0, 256);
    // Prepared for 256-sample blocks, the buffer has its 4096-sample floor. A 5000-sample block
    // fills only those 4096 samples.
    block (noteOn (60), 5000);
    EXPECT_EQ (Access::lfoView (processor).numSamples, 4096);
    EXPECT_EQ (Access::lfoSamples (processor).size(), 4096u);
}

TEST_F (PreparedProcessorTest, LearnedControllerMovesItsParameter)
{
    auto& learn = processor.midiLearnManager;
    learn.startLearning (learn.getParameterIndex ("resonance"));

    juce::MidiBuffer capture;
    // Controller 71 at value 0 arrives while resonance is armed for learning.
    capture.addEvent (juce::MidiMessage::controllerEvent (1, 71, 0), 5);
    block (capture);
    learn.timerCallback();
    EXPECT_EQ (learn.getMappingsAsText(), "71=resonance;");
    EXPECT_FLOAT_EQ (plain (processor, "resonance"), 0.0f);

    juce::MidiBuffer move;
    // Value 127 on channel 3 moves resonance to the top of its range, so the mapping is not tied
    // to the channel it was learned on.
    move.addEvent (juce::MidiMessage::controllerEvent (3, 71, 127), 100);
    block (move);
    learn.timerCallback();
    EXPECT_FLOAT_EQ (plain (processor, "resonance"), 1.0f);
}
