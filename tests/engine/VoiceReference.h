/*
 * A bit-exact model of one synth voice, plus a pairing that drives a one-voice rig and this model
 * alike and finds the first sample where their outputs differ. VoiceReference keeps its own
 * oscillator probes, envelopes, four filter stages, smoothers and noise generators. noteOn,
 * noteOff and wheel change its note state, and render runs renderBlock block by block while a note
 * is active, reading parameters from the shared state at the start of each block.
 * VoiceAndReference forwards each action to both sides and reseeds the system random generator
 * before each side prepares. It compares the results bit by bit, with two NaNs counted as equal.
 */
#pragma once

#include "VoiceTestRig.h"
#include "engine/AudioMathFunctions.h"
#include "engine/MultiplicativeSmoother.h"
#include "tests/engine/OscillatorProbe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

// No fused multiply-adds, whatever the build flags: the voice rounds every product.
#pragma GCC push_options
#pragma GCC optimize("fp-contract=off")

// One voice's sample chain read plainly, step by step as the voice is meant
// to work: the chosen model (and the fading one), the sub sine, both noise
// generators, the control step with its runaway guard, drive, filter and
// gain. It holds its own object of each model, seeded the way a voice seeds them and
// run one sample at a time on the generic build of the saw loop, so a rig
// with one voice and this reference built from the same seed must agree bit
// for bit, whichever build the voice runs. The sub is the voice's own sine
// (checked against the library sine on its own). Parameters come from the
// rig's parameter state at the moments the voice reads them.
class VoiceReference
{
public:
    // The process-wide random generator is reseeded from seed and the two noise seeds are drawn
    // from it, left first. Every probe is then switched to the generic saw path, and only then
    // does prepare run.
    VoiceReference (
        juce::AudioProcessorValueTreeState& parameterState, const LfoBufferView& view, double rate, juce::int64 seed)
        : state (parameterState)
        , lfoView (view)
    {
        // This replaces the state of the shared system generator, so everything in the process
        // that draws from it afterwards sees this sequence.
        juce::Random::getSystemRandom() = juce::Random (seed);
        noiseLeft.setSeed (juce::Random::getSystemRandom().nextInt64());
        noiseRight.setSeed (juce::Random::getSystemRandom().nextInt64());
        std::apply ([] (auto&... probe) { (probe.useSimdPath (SimdPath::generic), ...); }, probes);
        prepare (rate);
    }

    // What the synthesiser does with its single voice.
    void noteOn (int note, float velocity)
    {
        // A sounding voice is stopped before the new note. Repeating the current note first gets a
        // tailed stop, then a hard stop as with any other note, so fastRelease ends up true either
        // way.
        if (active)
        {
            if (note == currentNote)
                stopNote (true);
            stopNote (false);
        }
        currentNote = note;
        active = true;
        // Passing the stored wheel position means a note that starts after a wheel move starts
        // already bent.
        startNote (note, velocity, wheelPosition);
    }

    void noteOff (int note, bool tailOff)
    {
        // A note-off for any note other than the current one is ignored.
        if (active && note == currentNote)
            stopNote (tailOff);
    }

    void wheel (int value)
    {
        wheelPosition = value;
        // The position is stored even while silent and applied at the next noteOn.
        if (active)
            pitchWheelMoved (value);
    }

    // The buffer is filled in fixed-size blocks, the last one possibly shorter. Once renderBlock
    // finds the amp envelope idle, the remaining blocks stay silent. The buffer always holds at
    // least one sample, so n = 0 still returns a valid buffer.
    juce::AudioBuffer<float> render (int n, int channels = 2, int blockSize = 256)
    {
        juce::AudioBuffer<float> buffer (channels, std::max (n, 1));
        buffer.clear();
        for (int start = 0; start < n; start += blockSize)
            if (active)
                renderBlock (buffer, start, std::min (blockSize, n - start));
        return buffer;
    }

    // Only the first integrator of the first left-channel stage is set.
    void forceFilterState (float value) { stages[0].ic1eq = value; }

    // Counts how many times the runaway guard has fired.
    int resets = 0;
    int crossfadeRemaining = 0;

    void prepare (double rate)
    {
        for (auto* m : models)
            m->prepare (rate);
        crossfadeRemaining = 0;
        previousModel = 0;
        currentModel = 0;
        // The crossfade lasts 12 ms in samples, at least 1; at 48 kHz that is 576.
        crossfadeLength = std::max (1, static_cast<int> (rate * 0.012));
        subSampleRate = rate;
        subPhase = 0.0f;
        for (auto& s : stages)
        {
            s.sampleRate = rate;
            s.clear();
        }
        amp.prepare (rate);
        filter.prepare (rate);
        cutoffSmoother.reset (rate, 0.02);
        resonanceSmoother.reset (rate, 0.02);
        driveSmoother.reset (rate, 0.02);
        // Drive starts at its current parameter value instead of gliding to it.
        driveSmoother.setCurrentAndTargetValue (get ("drive"));
        // These are one-pole coefficients of the form 1 - e^(-1/(τ·rate)), with τ of 3 ms for
        // velocity and 10 ms for the LFO amounts; 3 ms is 144 samples at 48 kHz.
        velocityCoeff = 1.0f - AudioMath::exp (-1.0f / (0.003f * static_cast<float> (rate)));
        lfoAmountCoeff = 1.0f - AudioMath::exp (-1.0f / (0.01f * static_cast<float> (rate)));
    }

private:
    // Reads the atomic raw value directly, with no normalisation.
    float get (const char* id) const { return state.getRawParameterValue (id)->load(); }

    void updateEnvelopes()
    {
        amp.setParameters (get ("attack"), get ("decay"), get ("sustain"), get ("release"), fastRelease);
        filter.setParameters (get ("fAttack"), get ("fDecay"), get ("fSustain"), get ("fRelease"), fastRelease);
    }

    void startNote (int note, float velocity, int wheelValue)
    {
        // Oscillator, sub phase, filter states, smoothers, velocity and LFO amounts are reset only
        // when the amp envelope is idle. A note that arrives while the voice still sounds only
        // retargets them.
        const bool fresh = amp.getState() == VoiceEnvelope::Idle;
        // Equal-tempered pitch from note 69 at 440 Hz; for example, note 57 gives 220 Hz.
        noteFrequency = static_cast<float> (440.0 * AudioMath::exp2 ((note - 69) / 12.0));
        velocityTarget = velocity;
        fastRelease = false;
        pitchWheelMoved (wheelValue);
        if (fresh)
        {
            models[currentModel]->resetForNote();
            crossfadeRemaining = 0;
            samplesSinceNoteStart = 0;
            subPhase = 0.0f;
            for (auto& s : stages)
                s.clear();
            // The cutoff is floored at 20 Hz here and again at the start of every block.
            cutoffSmoother.setCurrentAndTargetValue (std::max (get ("cutoff"), 20.0f));
            resonanceSmoother.setCurrentAndTargetValue (get ("resonance"));
            driveSmoother.setCurrentAndTargetValue (get ("drive"));
            this->velocity = velocity;
            // The LFO pitch and filter depths are doubled, while the amplitude depth is used as it
            // is.
            lfoPitchAmount = 2.0f * get ("lfoPitch");
            lfoFilterAmount = 2.0f * get ("lfoFilter");
            lfoAmpAmount = get ("lfoAmp");
            controlCounter = 0;
        }
        // The envelopes receive the current settings, with fastRelease cleared, before their
        // noteOn.
        updateEnvelopes();
        amp.noteOn();
        filter.noteOn();
    }

    void stopNote (bool tailOff)
    {
        // No tail-off means a fast release. The settings are reapplied so the envelopes see the
        // flag before noteOff.
        fastRelease = !tailOff;
        updateEnvelopes();
        amp.noteOff();
        filter.noteOff();
    }

    void pitchWheelMoved (int value)
    {
        // The wheel range 0 to 16383 is centred on 8192 and maps to ±2 semitones; for example,
        // 16383 gives 2^((2·8191/8192)/12), just under 2^(1/6).
        pitchBendRatio = static_cast<float> (AudioMath::exp2 (((value - 8192) * 2.0 / 8192.0) / 12.0));
        for (auto* m : models)
            m->setFrequency (pitchBendRatio * noteFrequency);
        // The sub sits an octave below the bent pitch and is clamped to 10 Hz to 20 kHz.
        subFrequency = std::clamp (pitchBendRatio * noteFrequency * 0.5f, 10.0f, 20000.0f);
    }

    // Parameters are read once per block. Then, for each sample, the method advances the
    // envelopes, smoothers and glides, and mixes the model, any crossfade, the sub and the noise.
    // It also runs the control step every eighth sample, applies drive, filters, and adds the
    // result with gain into the buffer.
    void renderBlock (juce::AudioBuffer<float>& buffer, int start, int n)
    {
        updateEnvelopes();
        cutoffSmoother.setTargetValue (std::max (get ("cutoff"), 20.0f));
        resonanceSmoother.setTargetValue (get ("resonance"));
        driveSmoother.setTargetValue (get ("drive"));

        // A model change crossfades from the old model only once the note has played at least one
        // crossfade length; before that it switches hard. The new model is reset either way.
        const int m = std::clamp (juce::roundToInt (get ("oscModel")), 0, OscillatorModels::count - 1);
        if (m != currentModel)
        {
            previousModel = currentModel;
            currentModel = m;
            models[m]->resetForNote();
            crossfadeRemaining = samplesSinceNoteStart >= crossfadeLength ? crossfadeLength : 0;
        }
        // Every model gets every setting, so a model that is fading out stays in step.
        for (auto* x : models)
            x->setSawCount (juce::roundToInt (get ("voiceCount")));
        for (auto* x : models)
            x->setDetune (get ("spread"));
        for (auto* x : models)
            x->setMix (get ("mix"));
        for (auto* x : models)
            x->setWidth (get ("width"));
        for (auto* x : models)
            x->setTight (get ("tight"));
        for (auto* x : models)
            x->setDrift (get ("drift"));

        const float subLevel = get ("subLevel");
        const float noiseLevel = get ("noiseLevel");
        const float envAmount = get ("envAmount");
        const bool slope24 = get ("filterSlope") > 0.5f;
        // The cutoff is scaled by (frequency/261.6256)^keytrack; at a keytrack of 1, a note at
        // twice that frequency doubles the cutoff.
        const float keyFactor = AudioMath::pow (noteFrequency / 261.6256f, get ("keytrack"));
        const float lfoPitchTarget = 2.0f * get ("lfoPitch");
        const float lfoFilterTarget = 2.0f * get ("lfoFilter");
        const float lfoAmpTarget = get ("lfoAmp");
        const float subBase = pitchBendRatio * noteFrequency * 0.5f;
        const float noiseGain = noiseLevel * 0.35f;
        const bool stereo = buffer.getNumChannels() >= 2;

        for (int k = 0; k < n; ++k)
        {
            const int j = start + k;
            const float ampLevel = amp.nextLevel();
            const float filterLevel = filter.nextLevel();
            const float cutoff = cutoffSmoother.getNextValue();
            const float resonance = resonanceSmoother.getNextValue();
            const float drive = driveSmoother.getNextValue();
            // Velocity and the three LFO depths follow their targets by one-pole glides, one step
            // per sample.
            velocity += (velocityTarget - velocity) * velocityCoeff;
            // The LFO reads as 0 when there is no view or when the sample lies past the end of the
            // view.
            const float lfo = lfoView.data != nullptr && j < lfoView.numSamples ? lfoView.data[j] : 0.0f;
            lfoPitchAmount += (lfoPitchTarget - lfoPitchAmount) * lfoAmountCoeff;
            lfoAmpAmount += (lfoAmpTarget - lfoAmpAmount) * lfoAmountCoeff;
            lfoFilterAmount += (lfoFilterTarget - lfoFilterAmount) * lfoAmountCoeff;
            // At depths of 0.0001 or less, the ratio is exactly 1 instead of a value from exp2.
            const float ratio = lfoPitchAmount > 0.0001f ? AudioMath::exp2 (lfoPitchAmount * lfo / 12.0f) : 1.0f;
            // This ratio is stored so the fading model gets the same one as the current model.
            lfoPitchRatio = ratio;
            subFrequency = std::clamp (ratio * subBase, 10.0f, 20000.0f);
            // The count stops at 1073741823 so it cannot overflow.
            if (samplesSinceNoteStart < 1073741823)
                ++samplesSinceNoteStart;

            float L = 0.0f, R = 0.0f;
            models[currentModel]->setPitchRatio (ratio);
            models[currentModel]->renderSample (L, R);
            if (crossfadeRemaining > 0)
            {
                float pL = 0.0f, pR = 0.0f;
                models[previousModel]->setPitchRatio (lfoPitchRatio);
                models[previousModel]->renderSample (pL, pR);
                // The weight runs from 0 towards 1. With 576 samples left out of 576, the first
                // crossfade sample is all old model; the last, with 1 left, is 575/576 new model.
                const float w = 1.0f - static_cast<float> (crossfadeRemaining) / static_cast<float> (crossfadeLength);
                crossfadeRemaining -= 1;
                L = pL + (L - pL) * w;
                R = pR + (R - pR) * w;
            }

            // The sub phase is kept in cycles within [0, 1) and wraps by one subtraction.
            const float s = SuperSawVoice::sineOfPhase (subPhase);
            subPhase += static_cast<float> (subFrequency / subSampleRate);
            if (subPhase >= 1.0f)
                subPhase -= 1.0f;
            L += s * subLevel * 0.5f;
            R += s * subLevel * 0.5f;

            // Below this level the noise generators are not advanced at all.
            if (noiseLevel > 0.0001f)
            {
                L += (noiseLeft.nextFloat() * 2.0f - 1.0f) * noiseGain;
                R += (noiseRight.nextFloat() * 2.0f - 1.0f) * noiseGain;
            }

            // The post-increment makes sample 0 a control sample, and every eighth sample after
            // it. The guard runs first, then the cutoff and the coefficients are updated.
            if (controlCounter++ % 8 == 0)
            {
                float sum = 0.0f;
                for (const auto& st : stages)
                    sum += std::abs (st.ic1eq) + std::abs (st.ic2eq);
                // The test is written as "not all below", so NaN, which fails every comparison,
                // also trips the guard.
                if (!(std::abs (L) < 1000.0f && std::abs (R) < 1000.0f && sum < 10000.0f))
                {
                    for (auto* x : models)
                        x->hardReset();
                    crossfadeRemaining = 0;
                    for (auto& st : stages)
                        st.clear();
                    ++resets;
                    L = R = 0.0f;
                }

                // The floor is 80% of the bent pitch but at least 20 Hz, and the ceiling is 20
                // kHz. The envelope adds up to envAmount·4 octaves.
                const float low = std::max (0.8f * pitchBendRatio * noteFrequency, 20.0f);
                float fc
                    = AudioMath::exp2 (filterLevel * envAmount * 4.0f + lfo * lfoFilterAmount) * (cutoff * keyFactor);
                fc = low > fc ? low : std::min (fc, 20000.0f);
                // Resonance above 0.25 lowers the output; at 1.0 the compensation is 1/(0.75·1.2 +
                // 1) = 1/1.9.
                compensation = resonance <= 0.25f ? 1.0f : 1.0f / ((resonance - 0.25f) * 1.2f + 1.0f);

                const double rate = stages[0].sampleRate;
                const float limit = static_cast<float> (0.45 * rate);
                // A second clamp keeps the cutoff within 10 Hz to 0.45 of the rate. The
                // coefficients use the trapezoidal formulas, written directly into each stage.
                fc = fc < 10.0f ? 10.0f : std::min (fc, limit);
                const float g = AudioMath::tan (juce::MathConstants<float>::pi * fc / static_cast<float> (rate));
                for (int i = 0; i < 4; ++i)
                {
                    // The first stage of each channel takes the resonance, with k going from 2 at
                    // zero resonance down to 0.1 at full. The cascaded stages keep Butterworth
                    // damping.
                    const float kd = i % 2 == 0 ? 2.0f - std::clamp (resonance, 0.0f, 1.0f) * 1.9f : 1.4142f;
                    stages[i].k = kd;
                    stages[i].a1 = 1.0f / (1.0f + g * (g + kd));
                    stages[i].a2 = g * stages[i].a1;
                    stages[i].a3 = g * stages[i].a2;
                }
            }

            if (drive > 0.001f)
            {
                for (float* x : { &L, &R })
                {
                    // Drive raises the pre-gain from 1 up to 4. The result is clamped to ±3, where
                    // y(27 + y²)/(27 + 9y²) reaches exactly ±1, so the curve meets its limit
                    // smoothly.
                    const float y = std::clamp ((1.0f + 3.0f * drive) * *x, -3.0f, 3.0f);
                    *x = y * (27.0f + y * y) / (27.0f + 9.0f * (y * y));
                }
            }

            // Stages 0 and 1 filter the left channel and stages 2 and 3 the right; the 24 dB slope
            // cascades the second stage of each.
            L = stages[0].processLowPass (L);
            R = stages[2].processLowPass (R);
            if (slope24)
            {
                L = stages[1].processLowPass (L);
                R = stages[3].processLowPass (R);
            }

            // The LFO, running from -1 to 1, is mapped to 0 to 1 and lowers the gain by up to
            // lfoAmpAmount.
            const float gain
                = (1.0f - (lfo * 0.5f + 0.5f) * lfoAmpAmount) * (ampLevel * velocity * 0.35f) * compensation;
            if (stereo)
            {
                buffer.addSample (0, j, L * gain);
                buffer.addSample (1, j, R * gain);
            }
            else
            {
                // The mono output averages the two channels.
                buffer.addSample (0, j, (L + R) * 0.5f * gain);
            }
        }

        // The voice ends after the block in which the amp envelope reaches idle.
        if (amp.getState() == VoiceEnvelope::Idle)
            active = false;
    }

    juce::AudioProcessorValueTreeState& state;
    const LfoBufferView& lfoView;

    ModelProbes probes;
    // Holds a pointer to each probe in the tuple, so it has to be declared after probes.
    std::array<ISuperSawOscillator*, OscillatorModels::count> models = std::apply (
        [] (auto&... probe) { return std::array<ISuperSawOscillator*, OscillatorModels::count> { &probe... }; },
        probes);
    VoiceEnvelope amp, filter;
    SvfStage stages[4];
    MultiplicativeSmoother cutoffSmoother { 1.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> resonanceSmoother { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> driveSmoother { 0.0f };
    juce::Random noiseLeft, noiseRight;

    bool active = false;
    int currentNote = -1;
    int wheelPosition = 8192;
    int currentModel = 0, previousModel = 0, crossfadeLength = 512;
    // Reset to 0 on each note that starts from idle.
    int samplesSinceNoteStart = 1073741823;
    double subSampleRate = 44100.0;
    float subFrequency = 220.0f, subPhase = 0.0f, lfoPitchRatio = 1.0f;
    float noteFrequency = 440.0f, pitchBendRatio = 1.0f, velocityTarget = 0.0f, velocity = 0.0f;
    float velocityCoeff = 0.01f, lfoAmountCoeff = 0.002f, compensation = 1.0f;
    float lfoPitchAmount = 0.0f, lfoFilterAmount = 0.0f, lfoAmpAmount = 0.0f;
    bool fastRelease = false;
    std::uint32_t controlCounter = 0;
};

#pragma GCC pop_options

// A one-voice rig and its reference, driven alike.
struct VoiceAndReference
{
    // The reference reads the rig's own parameter state and LFO view, so a parameter set once, or
    // a view assigned once, reaches both sides.
    explicit VoiceAndReference (double rate = 48000.0, juce::int64 seed = 1234)
        : rig (rate, seed)
        , reference (rig.host.state, rig.lfoView, rate, seed)
    {
    }

    // Only the rig is told, because the reference reads the same state when its next block starts.
    void set (const char* id, float value) { rig.set (id, value); }
    void forceFilterState (float value)
    {
        rig.voice().forceFilterStateForTest (value);
        reference.forceFilterState (value);
    }
    void noteOn (int note, float velocity = 1.0f)
    {
        rig.noteOn (note, velocity);
        reference.noteOn (note, velocity);
    }
    void noteOff (int note, bool tailOff = true)
    {
        rig.noteOff (note, tailOff);
        reference.noteOff (note, tailOff);
    }
    void wheel (int value)
    {
        rig.wheel (value);
        reference.wheel (value);
    }
    // The host preparing playback again while a note sounds; both draw the same model seeds.
    void prepare (double rate, juce::int64 seed = 99)
    {
        // Each side reseeds the system generator just before preparing, so both start from the
        // same sequence.
        juce::Random::getSystemRandom() = juce::Random (seed);
        rig.voice().prepare (rate);
        juce::Random::getSystemRandom() = juce::Random (seed);
        reference.prepare (rate);
    }

    // Renders both; returns the first sample where they part, or -1.
    int renderAndCompare (int n, int channels = 2, int blockSize = 256)
    {
        // Both sides render into new buffers; lastRendered keeps the voice's output for later
        // checks.
        const auto a = rig.render (n, channels, blockSize);
        const auto b = reference.render (n, channels, blockSize);
        lastRendered = a;
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
            {
                const float x = a.getSample (c, i), y = b.getSample (c, i);
                const bool bothNaN = std::isnan (x) && std::isnan (y);
                // Two NaNs count as equal. Anything else is compared bit by bit, so +0 and -0
                // count as different.
                if (!bothNaN && std::memcmp (&x, &y, sizeof (float)) != 0)
                {
                    // Records the first difference in sample order, with channels checked within
                    // each sample.
                    partedAt = { i, c, x, y };
                    return i;
                }
            }
        return -1;
    }

    // A sample and channel of -1 mean no difference has been recorded.
    struct Parting
    {
        int sample = -1, channel = -1;
        float voice = 0, expected = 0;
    };

    VoiceRig rig;
    VoiceReference reference;
    juce::AudioBuffer<float> lastRendered;
    Parting partedAt;
};
