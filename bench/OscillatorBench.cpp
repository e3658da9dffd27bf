// One oscillator model at 13 saws, one stereo sample per call (pitch ratio set
// every sample) and a block at a time as a voice drives it, on each build of the
// saw loop the CPU runs. Counters per stereo sample (AudioRateCounters). Sixteen
// voices fit in a core share of 16 / real-time factor.

#include "bench/AudioRateCounters.h"
#include "bench/PathRace.h"
#include "engine/ClassicSawOscillator.h"
#include "engine/HyperSawOscillator.h"
#include "engine/JP8000Oscillator.h"
#include "engine/NordSupersawOscillator.h"
#include "tests/engine/OscillatorProbe.h"
#include "tests/engine/ScalarSuperSawReference.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
constexpr double benchRate = 48000.0;
constexpr int blockSize = 256;

template <class Model> using BenchOscillator = OscillatorProbe<Model>;

// Renders blocks of single samples from source until the benchmark stops; beforeBlock runs ahead
// of each block, beforeSample (with the sample's index) ahead of each sample.
template <class Source, class BeforeBlock, class BeforeSample>
void renderBlocks (benchmark::State& state, Source& source, BeforeBlock beforeBlock, BeforeSample beforeSample)
{
    const AudioRateCounters counters (benchRate);
    for (auto _ : state)
    {
        beforeBlock();
        float sumL = 0, sumR = 0;
        for (int n = 0; n < blockSize; ++n)
        {
            float l, r;
            beforeSample (n);
            source.renderSample (l, r);
            sumL += l;
            sumR += r;
        }
        benchmark::DoNotOptimize (sumL);
        benchmark::DoNotOptimize (sumR);
    }
    counters.report (state, static_cast<double> (state.iterations()) * blockSize);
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

// A configured oscillator on the build path of the first argument, or nullptr (and the benchmark
// skipped) when this CPU cannot run that path.
template <class Model> std::unique_ptr<BenchOscillator<Model>> makeOscillator (benchmark::State& state, float hz)
{
    const auto path = (SimdPath)state.range (0);
    if (!SimdDispatch::runsHere (path))
    {
        state.SkipWithError ("this CPU lacks the instruction set");
        return nullptr;
    }

    auto osc = std::make_unique<BenchOscillator<Model>>();
    osc->useSimdPath (path);
    osc->prepare (benchRate);
    configure (*osc, hz);
    osc->resetForNote();
    return osc;
}

template <class Model> void oscillator (benchmark::State& state)
{
    auto osc = makeOscillator<Model> (state, (float)state.range (1));
    if (osc == nullptr)
        return;

    float pitch[blockSize];
    for (int n = 0; n < blockSize; ++n)
        pitch[n] = 1.0f + 0.001f * std::sin ((float)n * 0.05f);

    renderBlocks (
        state, *osc, [] {}, [&] (int n) { osc->setPitchRatio (pitch[n]); });
}

// A knob turning all the time: the layout changes every block, so increments,
// gains and pans glide on every sample instead of settling.
void oscillatorGliding (benchmark::State& state)
{
    auto osc = makeOscillator<JP8000Oscillator> (state, 880.0f);
    if (osc == nullptr)
        return;

    int block = 0;
    renderBlocks (
        state, *osc, [&] { osc->setDetune ((block++ & 1) != 0 ? 0.6f : 0.62f); }, [] (int) {});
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

    renderBlocks (
        state, ref, [] {}, [&] (int n) { ref.setPitchRatio (1.0f + 0.001f * std::sin ((float)n * 0.05f)); });
}

// Blocks of 256 samples with a pitch ratio per sample, as a voice renders its model, against the
// same on the generic build in the same run (PathRace).
void oscillatorBlocks (benchmark::State& state)
{
    SimdPath path;
    if (!PathRace::pathOf (state, path))
        return;

    auto build = std::make_unique<BenchOscillator<JP8000Oscillator>>();
    auto generic = std::make_unique<BenchOscillator<JP8000Oscillator>>();
    build->useSimdPath (path);
    generic->useSimdPath (SimdPath::generic);
    for (auto* osc : { build.get(), generic.get() })
    {
        osc->prepare (benchRate);
        configure (*osc, 880.0f);
        osc->resetForNote();
    }

    float pitch[blockSize], left[blockSize], right[blockSize];
    for (int n = 0; n < blockSize; ++n)
        pitch[n] = 1.0f + 0.001f * std::sin ((float)n * 0.05f);

    // several blocks per turn, so that reading the clock costs little beside them
    constexpr int blocksPerTurn = 8;
    const auto render = [&] (BenchOscillator<JP8000Oscillator>& osc)
    {
        for (int b = 0; b < blocksPerTurn; ++b)
        {
            osc.renderBlock (pitch, left, right, blockSize);
            benchmark::DoNotOptimize (left);
            benchmark::DoNotOptimize (right);
        }
    };
    PathRace::run (
        state, benchRate, blocksPerTurn * blockSize, [&] { render (*build); }, [&] { render (*generic); });
}

// Arguments: build path (0 generic x86-64, 1 x86-64-v2 / SSE4.2, 2 AVX2+FMA, 3 AVX-512), note frequency.
void paths (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "path", "hz" });
    for (int path : { 0, 1, 2, 3 })
        for (int hz : { 110, 880, 7040 })
            b->Args ({ path, hz });
}
} // namespace

BENCHMARK_TEMPLATE (oscillator, JP8000Oscillator)->Apply (paths);
BENCHMARK_TEMPLATE (oscillator, ClassicSawOscillator)->Args ({ 3, 880 })->Args ({ 2, 880 })->Args ({ 1, 880 });
BENCHMARK_TEMPLATE (oscillator, NordSupersawOscillator)->Args ({ 3, 880 })->Args ({ 2, 880 })->Args ({ 1, 880 });
BENCHMARK_TEMPLATE (oscillator, HyperSawOscillator)->Args ({ 3, 880 })->Args ({ 2, 880 })->Args ({ 1, 880 });
BENCHMARK (oscillatorGliding)->ArgName ("path")->DenseRange (0, 3);
BENCHMARK (oscillatorBlocks)->ArgName ("path")->DenseRange (0, 3)->UseManualTime();
BENCHMARK (scalarReference)->ArgName ("hz")->Arg (110)->Arg (880)->Arg (7040);
