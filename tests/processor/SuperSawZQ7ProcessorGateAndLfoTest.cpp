// What processBlock hands the trance gate and the LFO: the host's position from every block, a
// block of no samples included, and the working sample rate the voices run at.

#include "processor/SuperSawZQ7Processor.h"
#include "tests/processor/ProcessorTestHelpers.h"
#include "tests/processor/SuperSawZQ7ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace ProcessorTest;
using Access = SuperSawZQ7ProcessorTestAccess;

namespace
{
// Adds a constant to both channels while its note sounds. With the chorus and reverb dry and the
// output gain at 1, the processor's output is that constant times the gate's gain.
struct LevelVoice : juce::SynthesiserVoice
{
    static constexpr float level = 0.5f;

    bool canPlaySound (juce::SynthesiserSound*) override { return true; }
    void startNote (int, float, juce::SynthesiserSound*, int) override { }
    void stopNote (float, bool) override { clearCurrentNote(); }
    void pitchWheelMoved (int) override { }
    void controllerMoved (int, int) override { }
    void renderNextBlock (juce::AudioBuffer<float>& out, int start, int n) override
    {
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            for (int i = start; i < start + n; ++i)
                out.addSample (ch, i, level);
    }
    using juce::SynthesiserVoice::renderNextBlock;
};

class GateAndLfoThroughTheProcessorTest : public ::testing::Test
{
protected:
    // The gate as the cases use it: Offbeat (steps 2, 6, 10 and 14 open), full depth, shortest glide.
    void setGate (bool on, float rate)
    {
        setPlain (processor, "gateOn", on ? 1.0f : 0.0f);
        setPlain (processor, "gatePattern", 0.0f);
        setPlain (processor, "gateRate", rate);
        setPlain (processor, "gateDepth", 1.0f);
        setPlain (processor, "gateSmooth", 0.0f);
    }

    void prepare (double sampleRate, int maximumBlock)
    {
        setPlain (processor, "gain", 1.0f);
        setPlain (processor, "chorusMix", 0.0f);
        setPlain (processor, "reverbMix", 0.0f);

        auto& synth = Access::synth (processor);
        synth.clearVoices();
        synth.addVoice (new LevelVoice());

        playHead.info.setBpm (120.0);
        processor.setPlayHead (&playHead);

        // The chorus learns its dry setting from a block and starts on it at the next preparation,
        // so nothing glides in the cases.
        processor.prepareToPlay (sampleRate, maximumBlock);
        juce::AudioBuffer<float> silence (2, 1);
        juce::MidiBuffer none;
        processor.processBlock (silence, none);
        processor.prepareToPlay (sampleRate, maximumBlock);
        noteStarted = false;
    }

    void playAt (double ppq)
    {
        playHead.info.setPpqPosition (ppq);
        playHead.info.setIsPlaying (true);
    }

    void stop() { playHead.info.setIsPlaying (false); }

    // One block at the play head's position; the gate's gain per sample, read from channel 0.
    std::vector<float> gains (int numSamples)
    {
        juce::MidiBuffer midi;
        if (!noteStarted)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0);
        noteStarted = true;

        juce::AudioBuffer<float> buffer (2, numSamples);
        processor.processBlock (buffer, midi);

        std::vector<float> out ((size_t)numSamples);
        for (int i = 0; i < numSamples; ++i)
            out[(size_t)i] = buffer.getSample (0, i) / LevelVoice::level;
        return out;
    }

    void TearDown() override { processor.setPlayHead (nullptr); }

    juce::ScopedJuceInitialiser_GUI juce;
    SuperSawZQ7Processor processor;
    FixedPlayHead playHead;
    bool noteStarted = false;
};
} // namespace

// A gate switched on after the host stopped counts on from where the host was, also when it was off
// (and so untouched) all the while the host played.
TEST_F (GateAndLfoThroughTheProcessorTest, GateSwitchedOnAfterTheHostStopsCountsOnFromTheLastHostPosition)
{
    struct Case
    {
        double firstPpq;
        bool open; // the step the host stopped in, 0.2 beats later
    };
    const Case cases[] = {
        { 1.0, true }, // stops at beat 1.2: step 2
        { 1.4, false }, // stops at beat 1.6: step 3
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.firstPpq);
        setGate (false, 0.0f); // eighths: 0.5 beats a step
        prepare (48000.0, 480);

        // ten blocks of 0.02 beats each, passed untouched
        for (int b = 0; b < 10; ++b)
        {
            playAt (c.firstPpq + 0.02 * b);
            for (float g : gains (480))
                ASSERT_NEAR (g, 1.0f, 1.0e-6f) << "block " << b;
        }

        stop();
        setGate (true, 0.0f);
        const auto out = gains (480);
        if (c.open)
        {
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_NEAR (out[i], 1.0f, 1.0e-6f) << "sample " << i;
        }
        else
        {
            // a 24-sample glide from full level
            EXPECT_LT (out[0], 1.0f);
            EXPECT_LT (out.back(), 1.0e-6f);
        }
    }
}

// A block of no samples (a host jumping in a loop) still moves the gate and the LFO to its position:
// a stopped host's next block carries on from there.
TEST_F (GateAndLfoThroughTheProcessorTest, ZeroLengthBlockCarriesItsHostPositionIntoTheGateAndTheLfo)
{
    setGate (true, 0.0f);
    setPlain (processor, "lfoSync", 1.0f);
    setPlain (processor, "lfoDivision", 2.0f); // one beat a cycle
    setPlain (processor, "lfoShape", 0.0f);
    prepare (48000.0, 480);

    playAt (0.0);
    const auto closing = gains (480); // step 0, closed
    ASSERT_LT (closing.back(), 1.0e-6f);

    playAt (1.0);
    gains (0);

    stop();
    const auto out = gains (480); // on its own count from beat 1.0: step 2, open
    const float coefficient = 1.0f - std::exp (-1.0f / 24.0f); // 0.5 ms at 48 kHz
    EXPECT_NEAR (out[0], coefficient, 1.0e-5f);
    for (size_t i = 1; i < out.size(); ++i)
        ASSERT_GE (out[i], out[i - 1]) << "sample " << i;
    EXPECT_GT (out.back(), 0.9999f);

    // the LFO's cycle starts again at beat 1.0, and not 480 samples (0.02 beats) on
    const auto& lfo = Access::lfoSamples (processor);
    EXPECT_NEAR (lfo[0], 0.0f, 1.0e-6f);
    EXPECT_NEAR (lfo[1], std::sin (juce::MathConstants<double>::twoPi * 120.0 / 60.0 / 48000.0), 1.0e-6);
}

// A host rate past the largest one is taken as the largest one by every stage: the gate's steps and the
// LFO's cycles last as long in samples as they do at 1,536,000 Hz, where the voices run.
TEST_F (GateAndLfoThroughTheProcessorTest, RatePastTheLargestRunsTheGateAndLfoAtTheVoicesRate)
{
    setGate (true, 2.0f); // 1/32 at 120 BPM: 0.0625 s, 96,000 samples a step at 1,536,000 Hz
    setPlain (processor, "lfoSync", 0.0f);
    setPlain (processor, "lfoRate", 5.0f);
    setPlain (processor, "lfoShape", 0.0f);
    prepare (3072000.0, 4096);
    stop();

    std::vector<float> gate;
    float lastLfo = 0.0f;
    for (int b = 0; b < 100; ++b)
    {
        const auto part = gains (4096);
        gate.insert (gate.end(), part.begin(), part.end());
        lastLfo = Access::lfoSamples (processor)[4095];
    }
    ASSERT_EQ (gate.size(), 409600u);

    // sample 409,599 at 5 Hz: phase 1 1/3 cycles, sin (120 degrees)
    EXPECT_NEAR (lastLfo, std::sqrt (3.0f) / 2.0f, 1.0e-4f);

    struct Probe
    {
        size_t sample;
        bool open;
    };
    const Probe probes[] = {
        { 191999, false }, // end of step 1
        { 287999, true }, // end of step 2
        { 383999, false }, // end of step 3
        { 409599, false }, // in step 4
    };
    for (const auto& p : probes)
    {
        if (p.open)
            EXPECT_GT (gate[p.sample], 0.9999f) << "sample " << p.sample;
        else
            EXPECT_LT (gate[p.sample], 1.0e-6f) << "sample " << p.sample;
    }
}
