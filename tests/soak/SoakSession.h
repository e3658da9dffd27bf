#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// The soak's musical load, the same for the hosted bundle and the in-process
// processor: dense MIDI (chords past sixteen voices, releases, sustain, wheel,
// controllers, now and then all notes off) and block-rate automation sweeping
// the parameters that shape level and tone.
namespace SoakSession
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Ten minutes of audio in all, shared across the presets; the sanitizer builds,
// several times slower, play two.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KELVO_SOAK_SHORT 1
#endif
#endif
#if KELVO_SOAK_SHORT
constexpr double totalSeconds = 120.0;
#else
constexpr double totalSeconds = 600.0;
#endif

inline int blocksPerPreset (int numPresets)
{
    return (int)std::ceil (totalSeconds * sampleRate / blockSize / numPresets);
}

// Parameters automated at block rate, each on a sweep of its own.
constexpr const char* automatedIds[] = { "cutoff", "resonance", "spread", "mix", "drive", "width", "chorusMix",
    "reverbMix", "reverbSize", "lfoRate", "gateDepth", "gain" };

inline float automationValue (int parameter, int block)
{
    const double phase = block * (0.003 + 0.0011 * parameter) + parameter;
    return (float)(0.5 + 0.5 * std::sin (phase));
}

inline void fillMidi (juce::MidiBuffer& midi, juce::Random& random, int block)
{
    midi.clear();
    const int notes = random.nextInt (5);

    for (int n = 0; n < notes; ++n)
        midi.addEvent (juce::MidiMessage::noteOn (
                           1 + random.nextInt (16), 24 + random.nextInt (84), (juce::uint8) (1 + random.nextInt (127))),
            random.nextInt (blockSize));

    for (int n = random.nextInt (5); n > 0; --n)
        midi.addEvent (
            juce::MidiMessage::noteOff (1 + random.nextInt (16), 24 + random.nextInt (84)), random.nextInt (blockSize));

    if (random.nextInt (4) == 0)
        midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), random.nextInt (blockSize));
    if (random.nextInt (3) == 0)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, random.nextBool() ? 1 : 74, random.nextInt (128)),
            random.nextInt (blockSize));
    if (block % 50 == 0)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, random.nextBool() ? 127 : 0), 0);
    if (block % 400 == 399)
        midi.addEvent (juce::MidiMessage::allNotesOff (1), blockSize - 1);
}

struct OutputCheck
{
    int badBlocks = 0;
    float peak = 0.0f;

    void check (const juce::AudioBuffer<float>& buffer)
    {
        bool good = true;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const float* samples = buffer.getReadPointer (ch);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float magnitude = std::abs (samples[i]);
                good = good && magnitude <= 1.0f;
                if (magnitude > peak)
                    peak = magnitude;
            }
        }

        badBlocks += good ? 0 : 1;
    }
};
} // namespace SoakSession
