#include "bench/AudioRateCounters.h"
#include "bench/PathRace.h"
#include "processor/SuperSawZQ7Processor.h"

#include <benchmark/benchmark.h>

// Whole-block cost of the processor at 48 kHz stereo in 256-sample blocks; counters per
// sample frame (AudioRateCounters).
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

void setPlain (SuperSawZQ7Processor& p, const char* id, float value)
{
    auto* param = p.valueTreeState.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Plays numNotes held notes, from firstNote up in minor thirds, and renders blocks more blocks, past
// their attack, so every voice runs its steady state.
void holdNotes (SuperSawZQ7Processor& processor, juce::AudioBuffer<float>& buffer, int numNotes, int firstNote = 40,
    int blocks = 50)
{
    processor.prepareToPlay (sampleRate, blockSize);

    juce::MidiBuffer notes;
    for (int n = 0; n < numNotes; ++n)
        notes.addEvent (juce::MidiMessage::noteOn (1, firstNote + 3 * n, (juce::uint8)100), 0);
    processor.processBlock (buffer, notes);

    juce::MidiBuffer none;
    for (int i = 0; i < blocks; ++i)
        processor.processBlock (buffer, none);
}

// The timed loop: one block with no MIDI an iteration, then the counters and the voices still sounding.
void timeBlocks (benchmark::State& state, SuperSawZQ7Processor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer none;
    const AudioRateCounters counters (sampleRate);
    for (auto _ : state)
    {
        processor.processBlock (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    counters.report (state, static_cast<double> (state.iterations()) * blockSize);
    state.counters["voices"] = (double)processor.activeVoiceCount.load();
}

void runHeldNotes (benchmark::State& state, SuperSawZQ7Processor& processor, int numNotes)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    holdNotes (processor, buffer, numNotes);
    timeBlocks (state, processor, buffer);
}

// Silence after a phrase: eight notes held for half a second, released, then 20 s of
// silence so every envelope and effect tail has died away before the timing starts.
void runAtRest (benchmark::State& state, SuperSawZQ7Processor& processor)
{
    constexpr int numNotes = 8;
    constexpr int firstNote = 48;
    const int blocksPerSecond = (int)(sampleRate / blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    holdNotes (processor, buffer, numNotes, firstNote, blocksPerSecond / 2);

    juce::MidiBuffer releases;
    for (int n = 0; n < numNotes; ++n)
        releases.addEvent (juce::MidiMessage::noteOff (1, firstNote + 3 * n), 0);
    processor.processBlock (buffer, releases);

    juce::MidiBuffer none;
    for (int i = 0; i < 20 * blocksPerSecond; ++i)
        processor.processBlock (buffer, none);

    timeBlocks (state, processor, buffer);
    // -140 dBFS: what is left of a tail is inaudible
    if (buffer.getMagnitude (0, blockSize) > 1.0e-7f)
        state.SkipWithError ("the instrument is not silent at rest");
}

// 16 held notes of 13 saws, 24 dB, drive, noise, gate, chorus, reverb and the LFO on pitch, filter and amp.
void setWorstCase (SuperSawZQ7Processor& processor)
{
    setPlain (processor, "voiceCount", 13.0f);
    setPlain (processor, "filterSlope", 1.0f);
    setPlain (processor, "drive", 0.8f);
    setPlain (processor, "noiseLevel", 0.3f);
    setPlain (processor, "sustain", 1.0f);
    setPlain (processor, "gateOn", 1.0f);
    setPlain (processor, "chorusMix", 0.5f);
    setPlain (processor, "reverbMix", 0.4f);
    setPlain (processor, "lfoPitch", 0.2f);
    setPlain (processor, "lfoFilter", 0.3f);
    setPlain (processor, "lfoAmp", 0.2f);
}

void ProcessorWorstCase (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    SuperSawZQ7Processor processor;
    setWorstCase (processor);
    runHeldNotes (state, processor, 16);
}

// The worst case with the voices' saw loop on each build the CPU has (0 generic, 1 SSE4.2, 2 AVX2,
// 3 AVX-512), against the same processor on the generic build in the same run (PathRace).
void ProcessorWorstCaseByPath (benchmark::State& state)
{
    SimdPath path;
    if (!PathRace::pathOf (state, path))
        return;

    juce::ScopedJuceInitialiser_GUI juce;
    SimdDispatch::limitForTesting (path);
    SuperSawZQ7Processor processor;
    SimdDispatch::limitForTesting (SimdPath::generic);
    SuperSawZQ7Processor generic;
    SimdDispatch::limitForTesting (SimdPath::avx512);

    juce::AudioBuffer<float> buffer (2, blockSize), genericBuffer (2, blockSize);
    setWorstCase (processor);
    setWorstCase (generic);
    holdNotes (processor, buffer, 16);
    holdNotes (generic, genericBuffer, 16);

    juce::MidiBuffer none;
    PathRace::run (
        state, sampleRate, blockSize,
        [&]
        {
            processor.processBlock (buffer, none);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        },
        [&]
        {
            generic.processBlock (genericBuffer, none);
            benchmark::DoNotOptimize (genericBuffer.getReadPointer (0));
        });
    state.counters["voices"] = (double)processor.activeVoiceCount.load();
}

void ProcessorDefaultPreset (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    SuperSawZQ7Processor processor;
    runHeldNotes (state, processor, 8);
}

void ProcessorAtRestDefaultPreset (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    SuperSawZQ7Processor processor;
    runAtRest (state, processor);
}

void ProcessorAtRestEffectsHalf (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    SuperSawZQ7Processor processor;
    setPlain (processor, "chorusMix", 0.5f);
    setPlain (processor, "reverbMix", 0.5f);
    runAtRest (state, processor);
}
} // namespace

BENCHMARK (ProcessorWorstCase)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
BENCHMARK (ProcessorWorstCaseByPath)
    ->ArgName ("path")
    ->DenseRange (0, 3)
    ->Unit (benchmark::kMicrosecond)
    ->MinTime (2.0)
    ->UseManualTime();
BENCHMARK (ProcessorDefaultPreset)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
BENCHMARK (ProcessorAtRestDefaultPreset)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
BENCHMARK (ProcessorAtRestEffectsHalf)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
