// Cost of the voice: one voice per sample, and sixteen voices inside the
// product's synthesiser the way the processor runs them (48 kHz, blocks of
// 256). Counters per output sample of the whole case (AudioRateCounters).

#include "bench/AudioRateCounters.h"
#include "bench/PathRace.h"
#include "engine/SuperSawCore.h"
#include "engine/SuperSawSound.h"
#include "engine/SuperSawVoice.h"
#include "processor/SuperSawSynthesiser.h"
#include "tests/support/LayoutProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double benchRate = 48000.0;
constexpr int benchBlock = 256;

struct BenchSynth
{
    explicit BenchSynth (int numVoices)
    {
        for (int i = 0; i < numVoices; ++i)
        {
            auto* v = new SuperSawVoice (host.state, &lfoView, &counters);
            voices.push_back (v);
            synth.addVoice (v);
        }
        synth.addSound (new SuperSawSound());
        synth.setNoteStealingEnabled (true);
        synth.setCurrentPlaybackSampleRate (benchRate);
        for (auto* v : voices)
            v->prepare (benchRate);

        set ("voiceCount", 13.0f);
        set ("filterSlope", 1.0f);
        set ("drive", 0.5f);
        set ("noiseLevel", 0.2f);
        set ("sustain", 0.8f);

        lfo.resize (benchBlock);
        for (int i = 0; i < benchBlock; ++i)
            lfo[static_cast<size_t> (i)] = std::sin (0.01f * static_cast<float> (i));
        lfoView = { lfo.data(), benchBlock };

        for (int i = 0; i < numVoices; ++i)
            synth.noteOn (1, 40 + 3 * i, 0.9f);
    }

    void set (const char* id, float value) { host.state.getRawParameterValue (id)->store (value); }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    LayoutProcessor host;
    LfoBufferView lfoView;
    DiagnosticCounters counters;
    std::vector<float> lfo;
    SuperSawSynthesiser synth;
    std::vector<SuperSawVoice*> voices;
};

// One voice, 13 saws, 24 dB, drive and noise on, one sample per render call.
void oneVoicePerSample (benchmark::State& state)
{
    BenchSynth rig (1);
    auto& voice = *rig.voices.front();
    juce::AudioBuffer<float> buffer (2, benchBlock);
    buffer.clear();
    int position = 0;
    const AudioRateCounters counters (benchRate);
    for (auto _ : state)
    {
        voice.renderNextBlock (buffer, position, 1);
        position = (position + 1) % benchBlock;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    counters.report (state, static_cast<double> (state.iterations()));
}
BENCHMARK (oneVoicePerSample);

// One voice rendering whole blocks: the cost per voice-sample without the per-call overhead.
void oneVoiceBlocks (benchmark::State& state)
{
    BenchSynth rig (1);
    auto& voice = *rig.voices.front();
    juce::AudioBuffer<float> buffer (2, benchBlock);
    const AudioRateCounters counters (benchRate);
    for (auto _ : state)
    {
        buffer.clear();
        voice.renderNextBlock (buffer, 0, benchBlock);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    counters.report (state, static_cast<double> (state.iterations()) * benchBlock);
}
BENCHMARK (oneVoiceBlocks);

// Sixteen voices of 13 saws through the synthesiser, 48 kHz, 256-sample blocks, on each build of the
// per-saw loop the CPU has (0 generic x86-64, 1 the x86-64-v2 baseline, 2 AVX2, 3 AVX-512), against the
// same on the generic build in the same run (PathRace).
void sixteenVoicesInSynthesiser (benchmark::State& state)
{
    SimdPath path;
    if (!PathRace::pathOf (state, path))
        return;

    SimdDispatch::limitForTesting (path);
    BenchSynth rig (16);
    SimdDispatch::limitForTesting (SimdPath::generic);
    BenchSynth genericRig (16);
    SimdDispatch::limitForTesting (SimdPath::avx512);

    juce::AudioBuffer<float> buffer (2, benchBlock);
    juce::MidiBuffer midi;
    const auto render = [&] (BenchSynth& synth)
    {
        buffer.clear();
        synth.synth.renderNextBlock (buffer, midi, 0, benchBlock);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    };
    PathRace::run (
        state, benchRate, benchBlock, [&] { render (rig); }, [&] { render (genericRig); });
}
BENCHMARK (sixteenVoicesInSynthesiser)->ArgName ("path")->DenseRange (0, 3)->UseManualTime();
} // namespace

namespace
{
// Sixteen voices with a new note at the start of every block, so each block steals a voice.
void sixteenVoicesStealingEveryBlock (benchmark::State& state)
{
    BenchSynth rig (16);
    juce::AudioBuffer<float> buffer (2, benchBlock);
    juce::MidiBuffer midi;
    int note = 0;
    const AudioRateCounters counters (benchRate);
    for (auto _ : state)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 40 + note, 0.9f), 0);
        note = (note + 7) % 48;
        buffer.clear();
        rig.synth.renderNextBlock (buffer, midi, 0, benchBlock);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    counters.report (state, static_cast<double> (state.iterations()) * benchBlock);
}
BENCHMARK (sixteenVoicesStealingEveryBlock);
} // namespace
