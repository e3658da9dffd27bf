#pragma once

// The instruction sets the vector loops are built for, in rising order, and the one choice among them that
// every object with such loops (the saw cores, the voice's passes, the reverb) takes when it is built.
enum class SimdPath
{
    generic,
    sse42,
    avx2,
    avx512
};

struct SimdDispatch
{
    // The best path this CPU runs; off x86, always the generic one.
    static SimdPath bestPath() noexcept;

    // What an object built now uses: the lower of the best path and the test ceiling.
    static SimdPath pathForNewObjects() noexcept;

    // Tests and benchmarks measure whole voices and processors on a lesser instruction set: objects built
    // afterwards use at most this path. The product never calls it.
    static void limitForTesting (SimdPath ceiling) noexcept;

    static SimdPath lowerOf (SimdPath a, SimdPath b) noexcept
    {
        return static_cast<int> (a) < static_cast<int> (b) ? a : b;
    }

    // Whether this CPU runs the path: the tests and the benchmarks skip one it does not.
    static bool runsHere (SimdPath path) noexcept
    {
        return static_cast<int> (path) <= static_cast<int> (bestPath());
    }
};
