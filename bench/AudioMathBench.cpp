/*
 * Times each AudioMath function against its std counterpart, both run on the same set of 256
 * inputs for each range. spread builds those inputs once at static initialisation. runOver applies
 * one function to every input in each iteration and reports one item per call. The macro defines
 * and registers both rows of a pair.
 */
#include "engine/AudioMathFunctions.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

// The sound's own maths beside the C runtime's, over the ranges the voices and effects use: 256 arguments a
// round, independent of one another as in the loops that call them. Time per call.
namespace
{
constexpr int count = 256;

template <class T> std::array<T, count> spread (T low, T high)
{
    std::array<T, count> values {};
    // (i * 97) % 256 visits each of 0..255 exactly once because 97 is odd, so the values cover
    // [low, high) in steps of (high - low) / 256 in scrambled order: i = 1 gives index 97 and i =
    // 3 gives 35. high itself is never reached.
    for (int i = 0; i < count; ++i)
        values[static_cast<size_t> (i)]
            = low + (high - low) * static_cast<T> ((i * 97) % count) / static_cast<T> (count);
    return values;
}

template <class T, class F> void runOver (benchmark::State& state, const std::array<T, count>& in, F f)
{
    std::array<T, count> out {};
    for (auto _ : state)
    {
        for (int i = 0; i < count; ++i)
            out[static_cast<size_t> (i)] = f (in[static_cast<size_t> (i)]);
        // Passing the output to DoNotOptimize and clobbering memory keeps the compiler from
        // discarding the stores, and with them the calls.
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    // One item per call, so items per second reads as calls per second.
    state.SetItemsProcessed (state.iterations() * count);
}

const auto gains = spread (0.001f, 1.41f);
const auto turns = spread (0.0f, 6.28f);
const auto exponents = spread (-2.0f, 2.0f);
const auto decays = spread (-0.01f, 0.0f);
const auto phases = spread (0.0, 6.28);

// The lambdas take auto, so x in ours and theirs has the element type of values, which picks the
// float or double overloads.
#define KELVO_MATH_PAIR(name, values, ours, theirs)                                                                    \
    void BM_Math_##name##_Ours (benchmark::State& s)                                                                   \
    {                                                                                                                  \
        runOver (s, values, [] (auto x) noexcept { return ours; });                                                    \
    }                                                                                                                  \
    void BM_Math_##name##_Runtime (benchmark::State& s)                                                                \
    {                                                                                                                  \
        runOver (s, values, [] (auto x) { return theirs; });                                                           \
    }                                                                                                                  \
    BENCHMARK (BM_Math_##name##_Ours);                                                                                 \
    BENCHMARK (BM_Math_##name##_Runtime);

KELVO_MATH_PAIR (TanFloat, gains, AudioMath::tan (x), std::tan (x))
KELVO_MATH_PAIR (SinFloat, turns, AudioMath::sin (x), std::sin (x))
KELVO_MATH_PAIR (Exp2Float, exponents, AudioMath::exp2 (x), std::exp2 (x))
KELVO_MATH_PAIR (ExpFloat, decays, AudioMath::exp (x), std::exp (x))
KELVO_MATH_PAIR (PowFloat, gains, AudioMath::pow (x, 0.63f), std::pow (x, 0.63f))
KELVO_MATH_PAIR (SinDouble, phases, AudioMath::sin (x), std::sin (x))
KELVO_MATH_PAIR (CosDouble, phases, AudioMath::cos (x), std::cos (x))
} // namespace
