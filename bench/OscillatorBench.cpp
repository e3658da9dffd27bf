// One oscillator model at 13 saws, one stereo sample per call as a voice drives
// it (pitch ratio set every sample), on each build of the saw loop the CPU runs.
// Counters: ns per sample and real-time factor (seconds of audio per second of
// one core), from processor time. Sixteen voices fit in a core share of 16 / real-time factor.

#include "engine/ClassicSawOscillator.h"
#include "engine/HyperSawOscillator.h"
#include "engine/JP8000Oscillator.h"
#include "engine/NordSupersawOscillator.h"
#include "tests/engine/OscillatorProbe.h"
#include "tests/engine/ScalarSuperSawReference.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <memory>

namespace
{
constexpr double benchRate = 48000.0;
constexpr int blockSize = 256;

template <class Model> using BenchOscillator = OscillatorProbe<Model>;

// Counters from the processor time of the timed loop, printed as plain numbers;
// time the thread spends preempted on a busy machine does not count.
void setCounters (benchmark::State& state, std::clock_t start, int64_t samples)
{
    const double seconds = static_cast<double> (std::clock() - start) / CLOCKS_PER_SEC;
    if (samples <= 0 || seconds <= 0.0)
        return;
    state.counters["ns_per_sample"] = seconds * 1.0e9 / (double)samples;
    state.counters["realtime_factor"] = (double)samples / benchRate / seconds;
}

template <class Osc> void configure (Osc& osc, float hz)
{
    osc.setSawCount (13);
    osc.setDetune (0.6f);
    osc.setMix (0.5f);
    osc.setWidth (1.0f);
    osc.setTight (0.3f);
    osc.setDrift (0.3f);
    osc.setFrequency (hz);
}

template <class Model> void oscillator (benchmark::State& state)
{
    const auto path = (SuperSawCore::SimdPath)state.range (0);
    if ((int)path > (int)SuperSawCore::bestSimdPath())
    {
        state.SkipWithError ("this CPU lacks the instruction set");
        return;
    }

    auto osc = std::make_unique<BenchOscillator<Model>>();
    osc->useSimdPath (path);
    osc->prepare (benchRate);
    configure (*osc, (float)state.range (1));
    osc->resetForNote();

    float pitch[blockSize];
    for (int n = 0; n < blockSize; ++n)
        pitch[n] = 1.0f + 0.001f * std::sin ((float)n * 0.05f);

    int64_t samples = 0;
    const std::clock_t start = std::clock();
    for (auto _ : state)
    {
        float sumL = 0, sumR = 0;
        for (int n = 0; n < blockSize; ++n)
        {
            float l, r;
            osc->setPitchRatio (pitch[n]);
            osc->renderSample (l, r);
            sumL += l;
            sumR += r;
        }
        benchmark::DoNotOptimize (sumL);
        benchmark::DoNotOptimize (sumR);
        samples += blockSize;
    }
    setCounters (state, start, samples);
}

// A knob turning all the time: the layout changes every block, so increments,
// gains and pans glide on every sample instead of settling.
void oscillatorGliding (benchmark::State& state)
{
    const auto path = (SuperSawCore::SimdPath)state.range (0);
    if ((int)path > (int)SuperSawCore::bestSimdPath())
    {
        state.SkipWithError ("this CPU lacks the instruction set");
        return;
    }

    auto osc = std::make_unique<BenchOscillator<JP8000Oscillator>>();
    osc->useSimdPath (path);
    osc->prepare (benchRate);
    configure (*osc, 880.0f);
    osc->resetForNote();

    int64_t samples = 0;
    int block = 0;
    const std::clock_t start = std::clock();
    for (auto _ : state)
    {
        osc->setDetune ((block++ & 1) != 0 ? 0.6f : 0.62f);
        float sumL = 0, sumR = 0;
        for (int n = 0; n < blockSize; ++n)
        {
            float l, r;
            osc->renderSample (l, r);
            sumL += l;
            sumR += r;
        }
        benchmark::DoNotOptimize (sumL);
        benchmark::DoNotOptimize (sumR);
        samples += blockSize;
    }
    setCounters (state, start, samples);
}

// The plain reading of the sample step with its branches, for comparison.
void scalarReference (benchmark::State& state)
{
    auto model = std::make_unique<BenchOscillator<JP8000Oscillator>>();
    model->prepare (benchRate);
    configure (*model, (float)state.range (0));
    model->resetForNote();

    ScalarSuperSawReference ref;
    ref.copyFrom (*model);

    int64_t samples = 0;
    const std::clock_t start = std::clock();
    for (auto _ : state)
    {
        float sumL = 0, sumR = 0;
        for (int n = 0; n < blockSize; ++n)
        {
            float l, r;
            ref.setPitchRatio (1.0f + 0.001f * std::sin ((float)n * 0.05f));
            ref.renderSample (l, r);
            sumL += l;
            sumR += r;
        }
        benchmark::DoNotOptimize (sumL);
        benchmark::DoNotOptimize (sumR);
        samples += blockSize;
    }
    setCounters (state, start, samples);
}

// Arguments: build path (0 generic x86-64, 1 x86-64-v2 / SSE4.2, 2 AVX2+FMA), note frequency.
void paths (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "path", "hz" });
    for (int path : { 0, 1, 2 })
        for (int hz : { 110, 880, 7040 })
            b->Args ({ path, hz });
}
} // namespace

BENCHMARK_TEMPLATE (oscillator, JP8000Oscillator)->Apply (paths);
BENCHMARK_TEMPLATE (oscillator, ClassicSawOscillator)->Args ({ 2, 880 })->Args ({ 1, 880 });
BENCHMARK_TEMPLATE (oscillator, NordSupersawOscillator)->Args ({ 2, 880 })->Args ({ 1, 880 });
BENCHMARK_TEMPLATE (oscillator, HyperSawOscillator)->Args ({ 2, 880 })->Args ({ 1, 880 });
BENCHMARK (oscillatorGliding)->ArgName ("path")->Arg (0)->Arg (1)->Arg (2);
BENCHMARK (scalarReference)->ArgName ("hz")->Arg (110)->Arg (880)->Arg (7040);
