#include "bench/AudioRateCounters.h"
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

void runHeldNotes (benchmark::State& state, SuperSawZQ7Processor& processor, int numNotes)
{
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer notes;
    for (int n = 0; n < numNotes; ++n)
        notes.addEvent (juce::MidiMessage::noteOn (1, 40 + 3 * n, (juce::uint8)100), 0);
    processor.processBlock (buffer, notes);

    // past the attack, so every voice runs its steady state
    juce::MidiBuffer none;
    for (int i = 0; i < 50; ++i)
        processor.processBlock (buffer, none);

    const AudioRateCounters counters (sampleRate);
    for (auto _ : state)
    {
        processor.processBlock (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    counters.report (state, static_cast<double> (state.iterations()) * blockSize);
    state.counters["voices"] = (double)processor.activeVoiceCount.load();
}

// Silence after a phrase: eight notes held for half a second, released, then 20 s of
// silence so every envelope and effect tail has died away before the timing starts.
void runAtRest (benchmark::State& state, SuperSawZQ7Processor& processor)
{
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer notes;
    for (int n = 0; n < 8; ++n)
        notes.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * n, (juce::uint8)100), 0);
    processor.processBlock (buffer, notes);

    juce::MidiBuffer none;
    const int blocksPerSecond = (int)(sampleRate / blockSize);
    for (int i = 0; i < blocksPerSecond / 2; ++i)
        processor.processBlock (buffer, none);

    juce::MidiBuffer releases;
    for (int n = 0; n < 8; ++n)
        releases.addEvent (juce::MidiMessage::noteOff (1, 48 + 3 * n), 0);
    processor.processBlock (buffer, releases);

    for (int i = 0; i < 20 * blocksPerSecond; ++i)
        processor.processBlock (buffer, none);

    const AudioRateCounters counters (sampleRate);
    for (auto _ : state)
    {
        processor.processBlock (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    counters.report (state, static_cast<double> (state.iterations()) * blockSize);
    state.counters["voices"] = (double)processor.activeVoiceCount.load();
    // -140 dBFS: what is left of a tail is inaudible
    if (buffer.getMagnitude (0, blockSize) > 1.0e-7f)
        state.SkipWithError ("the instrument is not silent at rest");
}

void ProcessorWorstCase (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    SuperSawZQ7Processor processor;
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
    runHeldNotes (state, processor, 16);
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
BENCHMARK (ProcessorDefaultPreset)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
BENCHMARK (ProcessorAtRestDefaultPreset)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
BENCHMARK (ProcessorAtRestEffectsHalf)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
