#pragma once

#include "engine/SuperSawSound.h"
#include "engine/SuperSawVoice.h"
#include "processor/SuperSawSynthesiser.h"
#include "tests/support/LayoutProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <vector>

// A synthesiser with voices over the real parameter state; by default the
// product's synthesiser, which steals without the heap. Two rigs built with
// the same seed render identical audio: every random generator of the voice
// and its models is seeded from the framework's shared generator, which the
// rig sets first (by assignment, as setSeed refuses to reseed it): each
// voice draws its left then its right noise seed, and preparing it draws one
// seed for each model in choice order.
template <class Synthesiser> struct BasicVoiceRig
{
    explicit BasicVoiceRig (double rate = 48000.0, juce::int64 seed = 1234, int numVoices = 1, bool withCounters = true)
        : sampleRate (rate)
    {
        juce::Random::getSystemRandom() = juce::Random (seed);
        for (int i = 0; i < numVoices; ++i)
        {
            auto* v = new SuperSawVoice (host.state, &lfoView, withCounters ? &counters : nullptr);
            voices.push_back (v);
            synth.addVoice (v);
        }
        synth.addSound (new SuperSawSound());
        synth.setNoteStealingEnabled (true);
        synth.setCurrentPlaybackSampleRate (rate);
        for (auto* v : voices)
            v->prepare (rate);
        // plain, deterministic defaults for measuring; tests override what they look at
        set ("drift", 0.0f);
        set ("attack", 0.0f);
        set ("decay", 0.0f);
        set ("sustain", 1.0f);
    }

    SuperSawVoice& voice() { return *voices.front(); }

    void set (const char* id, float value) { host.state.getRawParameterValue (id)->store (value); }

    void noteOn (int note, float velocity = 1.0f) { synth.noteOn (1, note, velocity); }
    void noteOff (int note, bool tailOff = true) { synth.noteOff (1, note, 0.0f, tailOff); }
    // Through MIDI, so the synthesiser also hands the value to the next note.
    void wheel (int value)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::pitchWheel (1, value), 0);
        juce::AudioBuffer<float> none (2, 1);
        synth.renderNextBlock (none, midi, 0, 0);
    }

    // Renders n samples through the synthesiser in blocks; returns the buffer.
    juce::AudioBuffer<float> render (int n, int channels = 2, int blockSize = 256)
    {
        juce::AudioBuffer<float> buffer (channels, std::max (n, 1));
        buffer.clear();
        juce::MidiBuffer midi;
        for (int start = 0; start < n; start += blockSize)
            synth.renderNextBlock (buffer, midi, start, std::min (blockSize, n - start));
        return buffer;
    }

    int seconds (double s) const { return static_cast<int> (s * sampleRate); }

    double sampleRate;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    LayoutProcessor host;
    LfoBufferView lfoView;
    DiagnosticCounters counters;
    Synthesiser synth;
    std::vector<SuperSawVoice*> voices;
};

using VoiceRig = BasicVoiceRig<SuperSawSynthesiser>;

namespace measure
{
// Hann-windowed copy of x, scaled so that a sine of amplitude a shows magnitude a.
inline std::vector<double> windowed (const float* x, int n)
{
    std::vector<double> w (static_cast<size_t> (n));
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double hann = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (n - 1));
        w[static_cast<size_t> (i)] = x[i] * hann;
        sum += hann;
    }
    for (auto& v : w)
        v *= 2.0 / sum;
    return w;
}

// Magnitude of the DFT of a windowed signal at frequency f (Goertzel).
inline double magnitudeAt (const std::vector<double>& x, double sampleRate, double f)
{
    const double w = 2.0 * juce::MathConstants<double>::pi * f / sampleRate;
    const double c = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (double v : x)
    {
        const double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double re = s1 - s2 * std::cos (w);
    const double im = s2 * std::sin (w);
    return std::sqrt (re * re + im * im);
}

inline double magnitudeAt (const float* x, int n, double sampleRate, double f)
{
    return magnitudeAt (windowed (x, n), sampleRate, f);
}

// Frequency of the strongest component between lo and hi, to about 0.01 Hz.
inline double peakFrequency (const float* x, int n, double sampleRate, double lo, double hi)
{
    const auto w = windowed (x, n);
    double best = lo, bestMagnitude = -1.0;
    for (double step : { 1.0, 0.1, 0.01 })
    {
        for (double f = lo; f <= hi; f += step)
        {
            const double m = magnitudeAt (w, sampleRate, f);
            if (m > bestMagnitude)
            {
                bestMagnitude = m;
                best = f;
            }
        }
        lo = best - step;
        hi = best + step;
    }
    return best;
}

inline double rms (const float* x, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return n > 0 ? std::sqrt (sum / n) : 0.0;
}

inline bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (!std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}

inline float peak (const juce::AudioBuffer<float>& b)
{
    float p = 0.0f;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            p = std::max (p, std::abs (b.getSample (c, i)));
    return p;
}
} // namespace measure
