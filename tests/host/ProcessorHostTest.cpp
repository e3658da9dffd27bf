// The plug-in making sound, following the host's transport, learning controllers
// and keeping its state, all as a DAW sees it through the framework's VST3 hosting.

#include "tests/host/BuiltBundle.h"
#include "tools/hostkit/HostedPlugin.h"
#include "tools/hostkit/MessageLoop.h"
#include "tools/render/PluginStateChunk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// loadPrepared prepares each instance at this rate, and magnitudeAt assumes the same rate. The
// pitch checks only hold for audio rendered at 48 kHz.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Root mean square of one channel from start to start + length, summed in double. A length of 0
// divides by 1 and gives 0 instead of NaN.
float rms (const juce::AudioBuffer<float>& audio, int channel, int start, int length)
{
    double sum = 0.0;
    for (int i = start; i < start + length; ++i)
        sum += (double)audio.getSample (channel, i) * audio.getSample (channel, i);
    return (float)std::sqrt (sum / juce::jmax (1, length));
}

// Largest absolute sample across every channel in the range, taken from getMagnitude one channel
// at a time.
float peak (const juce::AudioBuffer<float>& audio, int start, int length)
{
    float p = 0.0f;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        p = juce::jmax (p, audio.getMagnitude (c, start, length));
    return p;
}

// Magnitude of one frequency in a stretch of samples (Goertzel).
double magnitudeAt (const float* x, int n, double frequency)
{
    // w is the target frequency in radians per sample, and the loop drives a resonator tuned to w.
    // The last line takes that frequency's magnitude from the final two states. Unlike an FFT bin,
    // the frequency can be any value, such as 440.3 Hz.
    const double w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    const double k = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double s = x[i] + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return std::sqrt (s1 * s1 + s2 * s2 - k * s1 * s2);
}

// The strongest frequency between lo and hi, refined to a tenth of a hertz.
double dominantFrequency (const juce::AudioBuffer<float>& audio, int start, int length, double lo, double hi)
{
    const float* x = audio.getReadPointer (0, start);
    double best = lo, bestMagnitude = -1.0;

    // Coarse pass in 1 Hz steps from lo to hi. For the 24000-sample windows used here (half a
    // second at 48 kHz), a tone's main lobe spans 2 Hz either side, so a 1 Hz step cannot skip
    // over the peak.
    for (double f = lo; f <= hi; f += 1.0)
        if (const double m = magnitudeAt (x, length, f); m > bestMagnitude)
            bestMagnitude = m, best = f;

    // Fine pass in 0.1 Hz steps across one hertz either side. bestMagnitude carries over from the
    // coarse pass, so best moves only if a finer frequency is strictly stronger.
    for (double f = best - 1.0; f <= best + 1.0; f += 0.1)
        if (const double m = magnitudeAt (x, length, f); m > bestMagnitude)
            bestMagnitude = m, best = f;

    return best;
}

double noteFrequency (int note, double semitonesBend = 0.0)
{
    // Equal temperament with note 69 at 440 Hz. For example, note 57 gives 220 Hz, and note 69
    // bent by +2 semitones gives about 493.9 Hz.
    return 440.0 * std::pow (2.0, (note - 69 + semitonesBend) / 12.0);
}

float normalisedTime (float seconds, float maximum)
{
    // Normalised position of a time on a range from 1 ms to maximum with skew 0.3, which gives
    // short times more of the 0..1 scale. plainTone uses it to ask for a 0.3 s release on an 8 s
    // range.
    return juce::NormalisableRange<float> (0.001f, maximum, 0.0f, 0.3f).convertTo0to1 (seconds);
}

// Counts the gesture starts and ends a parameter reports and ignores value changes. The counters
// are atomic, so the test thread can read them whichever thread delivers the callbacks.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { }
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }
    std::atomic<int> begins { 0 }, ends { 0 };
};

class ProcessorHost : public ::testing::Test
{
protected:
    void SetUp() override { plugin = loadPrepared(); }

    static std::unique_ptr<HostedPlugin> loadPrepared()
    {
        juce::String error;
        auto p = HostedPlugin::load (builtBundle(), error);
        // This uses EXPECT rather than ASSERT because a gtest ASSERT only compiles in functions
        // returning void. A failed load returns null, and each caller asserts on that.
        EXPECT_NE (p, nullptr) << error;
        if (p != nullptr)
        {
            EXPECT_TRUE (p->prepare (sampleRate, blockSize));
        }
        return p;
    }

    // A fatal failure inside a helper ends only the helper, not the test. The test still counts as
    // failed but carries on after an id the plug-in rejects.
    void set (const char* id, float normalised) { ASSERT_TRUE (plugin->setParameter (id, normalised)) << id; }

    // A choice by its index, over as many choices as the plug-in shows the host.
    void setChoice (const char* id, int index)
    {
        const auto* parameter = plugin->findParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        // Maps the index over steps − 1. With 4 steps, index 0 gives 0, index 1 gives 1/3, index 2
        // gives 2/3 and index 3 gives 1.
        set (id, static_cast<float> (index) / static_cast<float> (parameter->getNumSteps() - 1));
    }

    // Normalised value of the parameter. Precondition: p has a parameter with this id.
    float valueOf (HostedPlugin& p, const char* id) { return p.findParameter (id)->getValue(); }

    // One saw, no modulation and no effects: a plain tone at the note's pitch.
    void plainTone()
    {
        set ("voiceCount", 0.0f);
        setChoice ("oscModel", 1);
        set ("spread", 0.0f);
        set ("drift", 0.0f);
        set ("subLevel", 0.0f);
        set ("noiseLevel", 0.0f);
        set ("cutoff", 1.0f);
        set ("resonance", 0.0f);
        set ("drive", 0.0f);
        set ("envAmount", 0.0f);
        set ("attack", 0.0f);
        set ("sustain", 1.0f);
        set ("release", normalisedTime (0.3f, 8.0f));
        set ("lfoPitch", 0.0f);
        set ("lfoFilter", 0.0f);
        set ("lfoAmp", 0.0f);
        set ("gateOn", 0.0f);
        set ("chorusMix", 0.0f);
        set ("reverbMix", 0.0f);
        set ("gain", 0.8f);
        settle();
    }

    // Parameter changes reach the plug-in with the next block.
    void settle()
    {
        juce::MidiBuffer none;
        // The rendered audio is thrown away; only the block's side effect matters.
        plugin->render (none, blockSize, blockSize);
    }

    juce::AudioBuffer<float> play (const juce::MidiBuffer& events, double seconds)
    {
        // Seconds become samples by truncation, so 2.0 s is 96000 samples, rendered in 512-sample
        // blocks.
        return plugin->render (events, (int)(seconds * sampleRate), blockSize);
    }

    // Sends a velocity-100 note-on at sample 0 on channel 1. A negative offAt leaves the note held
    // past the end of the render.
    static juce::MidiBuffer heldNote (int note, int offAt = -1)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), 0);
        if (offAt >= 0)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), offAt);
        return midi;
    }

    std::unique_ptr<HostedPlugin> plugin;
};
} // namespace

TEST_F (ProcessorHost, NotesSoundAtTheirPitchAndReleaseToSilence)
{
    ASSERT_NE (plugin, nullptr);
    plainTone();

    for (int note : { 45, 57, 69, 81 })
    {
        // The note-off comes at sample 38400, 0.8 s in, which leaves 1.2 s of the 2 s render for
        // release and silence.
        const int offAt = (int)(0.8 * sampleRate);
        const auto out = play (heldNote (note, offAt), 2.0);

        const double expected = noteFrequency (note);
        // Pitch is measured over samples 9600 to 33600 (0.2 s to 0.7 s), inside the held part of
        // the note. The search band, 0.7x to 1.4x the expected pitch, stays within an octave
        // either way, so an octave error cannot be picked.
        EXPECT_NEAR (dominantFrequency (out, 9600, 24000, expected * 0.7, expected * 1.4), expected, 0.5) << note;
        EXPECT_GT (rms (out, 0, 9600, 24000), 0.05f) << note;
        EXPECT_LE (peak (out, 0, out.getNumSamples()), 1.0f) << note;

        // the release falls steadily and the voice then falls silent
        const float justAfter = rms (out, 0, offAt, 2400);
        // The two 50 ms windows sit at the note-off and 150 ms later. With the 0.3 s release from
        // plainTone, the level must at least halve between them.
        const float later = rms (out, 0, offAt + 7200, 2400);
        EXPECT_LT (later, justAfter * 0.5f) << note;
        // From 1.4 s to the end of the render every sample must be exactly zero, so the voice has
        // to stop rather than just fade to a tiny level.
        EXPECT_EQ (peak (out, (int)(1.4 * sampleRate), (int)(0.6 * sampleRate)), 0.0f) << note;
    }
}

TEST_F (ProcessorHost, PitchWheelBendsTwoSemitones)
{
    ASSERT_NE (plugin, nullptr);
    plainTone();

    struct Case
    {
        int wheel;
        double semitones;
    };

    // 8192 is the centre. 16383 is the top, one step short of full bend, so it expects 2 ×
    // 8191/8192 semitones. 0 is the full −2, and 4096, halfway down, is −1.
    const Case cases[] = { { 8192, 0.0 }, { 16383, 2.0 * 8191.0 / 8192.0 }, { 0, -2.0 }, { 4096, -1.0 } };

    for (const auto& c : cases)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::pitchWheel (1, c.wheel), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8)100), 0);
        midi.addEvent (juce::MidiMessage::noteOff (1, 69), (int)(0.8 * sampleRate));
        const auto out = play (midi, 1.5);

        const double expected = noteFrequency (69, c.semitones);
        // The 300 to 600 Hz band holds every expected pitch, from about 392 Hz at −2 semitones to
        // about 494 Hz at +2.
        EXPECT_NEAR (dominantFrequency (out, 9600, 24000, 300.0, 600.0), expected, 0.6) << c.wheel;
    }

    juce::MidiBuffer centre;
    centre.addEvent (juce::MidiMessage::pitchWheel (1, 8192), 0);
    play (centre, 0.02);
}

// The largest rate the plug-in prepares for (README).
constexpr double largestSampleRate = 1536000.0;

// Cycles per sample of a tone, from its rising zero crossings.
double cyclesPerSample (const juce::AudioBuffer<float>& audio, int start, int length)
{
    // Rising zero crossings are placed between samples by linear interpolation: x[i−1] = −0.2 and
    // x[i] = 0.6 give t = (i − 1) + 0.25. The first crossing only starts the count and each later
    // one adds a cycle. The rate is the number of cycles divided by the span from first to last
    // crossing; fewer than two crossings give 0.
    const float* x = audio.getReadPointer (0);
    double first = -1.0, last = -1.0;
    int cycles = 0;
    for (int i = start + 1; i < start + length; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (i - 1) + x[i - 1] / (double)(x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            else
                ++cycles;
            last = t;
        }
    }
    return cycles > 0 ? cycles / (last - first) : 0.0;
}

TEST_F (ProcessorHost, RatesPastTheLargestPlayAsTheLargest)
{
    for (double rate : { largestSampleRate, 1.0e12, 1.0e300 })
    {
        SCOPED_TRACE (juce::String (rate));
        // a fresh instance each time, so no release from the last rate sounds on
        plugin = loadPrepared();
        ASSERT_NE (plugin, nullptr);
        plainTone();
        ASSERT_TRUE (plugin->prepare (rate, blockSize));
        // The render is 230400 samples (0.15 s at the largest rate) whatever rate was prepared,
        // and the note-off comes one block before the end.
        const int length = (int)(0.15 * largestSampleRate);
        const auto out = plugin->render (heldNote (69, length - blockSize), length, blockSize);

        EXPECT_LE (peak (out, 0, length), 1.0f);
        EXPECT_GT (rms (out, 0, length / 3, length / 2), 0.05f);
        // the note keeps its pitch at the rate the plug-in runs at
        EXPECT_NEAR (cyclesPerSample (out, length / 3, length / 2) * largestSampleRate, 440.0, 2.0);
    }
}

TEST_F (ProcessorHost, GateStepsOnTheHostsBeatGrid)
{
    ASSERT_NE (plugin, nullptr);
    plainTone();
    set ("gateOn", 1.0f);
    set ("gatePattern", 0.8f); // "Staccato": open on even steps
    set ("gateRate", 0.5f); // sixteenth steps
    set ("gateDepth", 1.0f);
    set ("gateSmooth", 0.0f);
    settle();

    struct Case
    {
        double bpm, startBeat;
    };

    const Case cases[] = { { 120.0, 0.0 }, { 120.0, 0.25 }, { 60.0, 0.0 }, { 140.0, 3.0 }, { 128.0, -0.25 } };

    for (const auto& c : cases)
    {
        auto& transport = plugin->getPlayHead();
        transport.setTempo (c.bpm);
        transport.setPpqPosition (c.startBeat);
        transport.setPlaying (true);

        const auto out = play (heldNote (57, (int)(2.5 * sampleRate)), 2.5);
        transport.setPlaying (false);

        // A sixteenth is a quarter beat. At 120 bpm that is 0.25 × 0.5 s × 48000 = 6000 samples.
        const double samplesPerStep = 0.25 * 60.0 / c.bpm * sampleRate;
        float quietestOpen = 1.0f, loudestClosed = 0.0f;
        int steps = 0;

        // Starts at the third step (k = 2) and stops once a step would end past 2.3 s, short of
        // the note-off at 2.5 s.
        for (int k = 2; (k + 1) * samplesPerStep < 2.3 * sampleRate; ++k)
        {
            // the middle half of the k-th step after the start, in host beats
            const int start = (int)((k + 0.25) * samplesPerStep);
            // Only the middle half of each step is measured, away from the edges where the gate
            // opens or closes.
            const float level = rms (out, 0, start, (int)(0.5 * samplesPerStep));
            // Step number on the host grid. The 1e-9 stops an exact multiple of 0.25 that rounds
            // just low from landing one step short. With startBeat −0.25 this gives −1 + k.
            const auto step = (juce::int64)std::floor (c.startBeat / 0.25 + 1.0e-9) + k;
            // C++ % keeps the sign of the left operand, so −1 % 16 is −1. Adding 16 makes it 15,
            // which is odd, so that step is closed.
            const bool open = ((step % 16) + 16) % 2 == 0;
            (open ? quietestOpen : loudestClosed)
                = open ? juce::jmin (quietestOpen, level) : juce::jmax (loudestClosed, level);
            ++steps;
        }

        EXPECT_GE (steps, 6);
        EXPECT_GT (quietestOpen, 0.05f) << c.bpm << " " << c.startBeat;
        // With depth 1 and no smoothing, the loudest closed step must stay under 5% of the
        // quietest open one.
        EXPECT_LT (loudestClosed, quietestOpen * 0.05f) << c.bpm << " " << c.startBeat;
    }
}

TEST_F (ProcessorHost, SyncedLfoFollowsTheHostsPosition)
{
    ASSERT_NE (plugin, nullptr);
    plainTone();
    set ("lfoSync", 1.0f);
    set ("lfoDivision", 2.0f / 9.0f); // one cycle per beat
    set ("lfoShape", 0.0f);
    set ("lfoAmp", 1.0f);
    settle();

    struct Case
    {
        double bpm, startBeat;
    };

    const Case cases[] = { { 120.0, 0.0 }, { 120.0, 0.5 }, { 90.0, 0.0 }, { 150.0, 7.3 } };

    for (const auto& c : cases)
    {
        auto& transport = plugin->getPlayHead();
        transport.setTempo (c.bpm);
        transport.setPpqPosition (c.startBeat);
        transport.setPlaying (true);

        const auto out = play (heldNote (57, (int)(3.0 * sampleRate)), 3.0);
        transport.setPlaying (false);

        // sine at its top a quarter into each beat (tremolo closes), at its bottom three quarters in
        const double samplesPerBeat = 60.0 / c.bpm * sampleRate;
        const int window = (int)(0.1 * samplesPerBeat);
        int compared = 0;

        // Begins one beat after the first beat boundary at or after the start position, and runs
        // while a whole beat still fits in the render.
        for (double beat = std::ceil (c.startBeat) + 1.0;
             (beat + 1.0 - c.startBeat) * samplesPerBeat < out.getNumSamples(); beat += 1.0)
        {
            const auto at = [&] (double fraction)
            { return (int)((beat + fraction - c.startBeat) * samplesPerBeat) - window / 2; };
            const float top = rms (out, 0, at (0.25), window);
            const float bottom = rms (out, 0, at (0.75), window);
            // At the sine's top the level must fall under a tenth of the level at its bottom. This
            // checks that the tremolo phase follows the host position.
            EXPECT_LT (top, bottom * 0.1f) << c.bpm << " beat " << beat;
            EXPECT_GT (bottom, 0.05f) << c.bpm << " beat " << beat;
            ++compared;
        }

        EXPECT_GE (compared, 2);
    }
}

TEST_F (ProcessorHost, LearnedControllerMovesItsParameterWithAGesture)
{
    ASSERT_NE (plugin, nullptr);

    // a mapping that came with the project: controller 74 on "cutoff"
    const auto chunk = plugin->getState();
    auto xml = PluginStateChunk::pluginXmlOf (chunk);
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("midiLearnMap", "74=cutoff;");
    // The map reaches the plug-in only through the state chunk, as it would from a saved project.
    plugin->setState (PluginStateChunk::withPluginXml (chunk, *xml));

    auto* cutoff = plugin->findParameter ("cutoff");
    ASSERT_NE (cutoff, nullptr);
    GestureCounter gestures;
    cutoff->addListener (&gestures);

    // The plug-in applies learned values on its own timer, so give it time to run: up to 10 s, which a loaded
    // machine under Wine has been seen to need. The controller keeps sending its value meanwhile, as a held
    // hardware knob does on every move, so a value captured while the timer was late still arrives.
    const auto sendAndWait = [&] (int value, float expected)
    {
        juce::MidiBuffer cc;
        // Controller 74 on channel 5 at sample 10; the mapping above names no channel.
        cc.addEvent (juce::MidiMessage::controllerEvent (5, 74, value), 10);

        // Runs at most 1000 rounds of 10 ms, about 10 s. The controller is resent every tenth
        // round, and every round renders a silent block.
        for (int i = 0; i < 1000 && std::abs (cutoff->getValue() - expected) > 1.0e-4f; ++i)
        {
            if (i % 10 == 0)
                plugin->render (cc, blockSize, blockSize);
            settle();
            MessageLoop::runFor (10);
        }
        return cutoff->getValue();
    };

    EXPECT_NEAR (sendAndWait (0, 0.0f), 0.0f, 1.0e-4f);
    EXPECT_NEAR (sendAndWait (127, 1.0f), 1.0f, 1.0e-4f);
    // Controller values map as value / 127: 0 gives 0, 127 gives 1 and 64 gives about 0.504.
    EXPECT_NEAR (sendAndWait (64, 64.0f / 127.0f), 64.0f / 127.0f, 1.0e-4f);

    // one gesture for the burst, closed once the controller rests
    for (int i = 0; i < 200 && gestures.ends.load() == 0; ++i)
        MessageLoop::runFor (10);
    EXPECT_GE (gestures.begins.load(), 1);
    EXPECT_EQ (gestures.ends.load(), gestures.begins.load());

    // the mapping travels with the next save
    const auto saved = PluginStateChunk::pluginXmlOf (plugin->getState());
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("midiLearnMap"), "74=cutoff;");
    cutoff->removeListener (&gestures);
}

TEST_F (ProcessorHost, SavedStateRestoresIntoAFreshInstance)
{
    ASSERT_NE (plugin, nullptr);
    set ("cutoff", 0.3f);
    set ("resonance", 0.8f);
    setChoice ("oscModel", 2);
    set ("voiceCount", 4.0f / 12.0f);
    set ("gateOn", 1.0f);
    set ("gatePattern", 0.4f);
    set ("lfoShape", 1.0f);
    set ("release", 0.9f);
    settle();

    const auto chunk = plugin->getState();
    auto xml = PluginStateChunk::pluginXmlOf (chunk);
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("presetName", "Host Saved");
    xml->setAttribute ("midiLearnMap", "1=cutoff;74=resonance;");
    plugin->setState (PluginStateChunk::withPluginXml (chunk, *xml));
    settle();
    // This save carries the parameters together with the name and map added above.
    const auto saved = plugin->getState();

    auto fresh = loadPrepared();
    ASSERT_NE (fresh, nullptr);
    fresh->setState (saved);

    const auto& before = plugin->getParameters();
    const auto& after = fresh->getParameters();
    ASSERT_EQ (before.size(), after.size());
    for (int i = 0; i < before.size(); ++i)
        EXPECT_NEAR (after[i]->getValue(), before[i]->getValue(), 1.0e-6f) << before[i]->getName (64);

    EXPECT_NEAR (valueOf (*fresh, "resonance"), 0.8f, 1.0e-6f);
    const auto restored = PluginStateChunk::pluginXmlOf (fresh->getState());
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getStringAttribute ("presetName"), "Host Saved");
    EXPECT_EQ (restored->getStringAttribute ("midiLearnMap"), "1=cutoff;74=resonance;");
    // The restored save has exactly 41 children, the count the stress test treats as a minimum.
    EXPECT_EQ (restored->getNumChildElements(), 41);
}

TEST_F (ProcessorHost, StateWithUnknownOrMissingParameters)
{
    ASSERT_NE (plugin, nullptr);
    set ("resonance", 0.9f);
    settle();

    const auto chunk = plugin->getState();
    auto current = PluginStateChunk::pluginXmlOf (chunk);
    ASSERT_NE (current, nullptr);
    current->setAttribute ("midiLearnMap", "7=gain;");
    plugin->setState (PluginStateChunk::withPluginXml (chunk, *current));

    // only "cutoff" is given, plus an id the plug-in does not know; no map, no name
    juce::XmlElement partial ("PARAMS");
    auto* cutoff = partial.createNewChildElement ("PARAM");
    cutoff->setAttribute ("id", "cutoff");
    // 500.0 is a plain cutoff in hertz, not a normalised value. The check below converts it with
    // the 20 to 12000 Hz range and skew 0.25.
    cutoff->setAttribute ("value", 500.0);
    auto* ghost = partial.createNewChildElement ("PARAM");
    ghost->setAttribute ("id", "ghost");
    ghost->setAttribute ("value", 3.0);
    plugin->setState (PluginStateChunk::withPluginXml (plugin->getState(), partial));
    settle();

    const juce::NormalisableRange<float> cutoffRange (20.0f, 12000.0f, 0.0f, 0.25f);
    EXPECT_NEAR (valueOf (*plugin, "cutoff"), cutoffRange.convertTo0to1 (500.0f), 1.0e-5f);
    for (auto* p : plugin->getParameters())
    {
        const auto name = p->getName (64);
        // Apart from Cutoff, Bypass and the parameters named MIDI CC, every parameter must be back
        // at its default. That includes resonance, set to 0.9 above, so a partial state resets
        // whatever it leaves out.
        if (name == "Cutoff" || name == "Bypass" || name.startsWith ("MIDI CC"))
            continue;
        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1.0e-6f) << name;
    }

    const auto saved = PluginStateChunk::pluginXmlOf (plugin->getState());
    ASSERT_NE (saved, nullptr);
    // A state without a name saves as Custom.
    EXPECT_EQ (saved->getStringAttribute ("presetName"), "Custom");
    EXPECT_EQ (saved->getStringAttribute ("midiLearnMap"), "7=gain;"); // a state without a map keeps the mappings
    // 42 children: the 41 of a full save plus the unknown ghost, which is carried through the
    // save.
    EXPECT_EQ (saved->getNumChildElements(), 42);
    EXPECT_NE (saved->getChildByAttribute ("id", "ghost"), nullptr);
    // The unknown value comes back as the text 3.0.
    EXPECT_EQ (saved->getChildByAttribute ("id", "ghost")->getStringAttribute ("value"), "3.0");
}

TEST_F (ProcessorHost, RejectedPluginBlobLeavesEverythingAsItWas)
{
    ASSERT_NE (plugin, nullptr);
    set ("drive", 0.6f);
    settle();
    const auto chunk = plugin->getState();
    const auto before = PluginStateChunk::pluginXmlOf (chunk);
    ASSERT_NE (before, nullptr);

    juce::MemoryBlock wrongMagic;
    {
        juce::MemoryBlock valid;
        juce::XmlElement other ("PARAMS");
        other.setAttribute ("presetName", "Intruder");
        // copyXmlToBinary puts a header before the XML text. Changing the header's first byte
        // gives a blob that fails the header check while the XML after it is still well-formed.
        juce::AudioProcessor::copyXmlToBinary (other, valid);
        wrongMagic = valid;
        static_cast<char*> (wrongMagic.getData())[0] = 'X';
    }

    // Well-formed XML whose root tag is not PARAMS.
    juce::XmlElement foreignRoot ("SOMETHING");
    foreignRoot.setAttribute ("presetName", "Intruder");

    plugin->setState (PluginStateChunk::withPluginBlob (chunk, wrongMagic));
    plugin->setState (PluginStateChunk::withPluginXml (chunk, foreignRoot));
    settle();

    const auto after = PluginStateChunk::pluginXmlOf (plugin->getState());
    ASSERT_NE (after, nullptr);
    // Neither bad state may change anything. The state after both must match the one before, with
    // attribute order taken into account.
    EXPECT_TRUE (after->isEquivalentTo (before.get(), false)) << after->toString();
}

TEST_F (ProcessorHost, MonoOutputPlays)
{
    ASSERT_NE (plugin, nullptr);
    // Re-prepared with one output channel, so render returns a mono buffer.
    ASSERT_TRUE (plugin->prepare (sampleRate, blockSize, 1));
    plainTone();
    const auto out = play (heldNote (69, (int)(0.5 * sampleRate)), 1.0);
    ASSERT_EQ (out.getNumChannels(), 1);
    // Pitch is read from 0.2 s to 0.45 s, before the note-off at 0.5 s.
    EXPECT_NEAR (dominantFrequency (out, 9600, 12000, 300.0, 600.0), 440.0, 0.8);
    EXPECT_LE (peak (out, 0, out.getNumSamples()), 1.0f);
}
