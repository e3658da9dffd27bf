/*
 * Detects the widest instruction set the CPU runs, once on first use, and caps it by a ceiling
 * tests can lower for objects built afterwards.
 */
#include "engine/simd/SimdDispatch.h"

#include "engine/CompilerHints.h"

#include <atomic>

namespace
{
// Starts at the top path, so until it is lowered the cap leaves the detected path unchanged.
std::atomic<SimdPath> testCeiling { SimdPath::avx512 };

SimdPath detectBestPath() noexcept
{
#if KELVO_X86_DISPATCH
    __builtin_cpu_init();

    // Each of these features must be present; a CPU lacking any of them falls through to the AVX2
    // check.
    if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("avx512vl")
        && __builtin_cpu_supports ("avx512bw") && __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        return SimdPath::avx512;

    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        return SimdPath::avx2;

    if (__builtin_cpu_supports ("sse4.2"))
        return SimdPath::sse42;
#endif
    return SimdPath::generic;
}
} // namespace

SimdPath SimdDispatch::bestPath() noexcept
{
    static const SimdPath best = detectBestPath();
    return best;
}

SimdPath SimdDispatch::pathForNewObjects() noexcept
{
    return lowerOf (bestPath(), testCeiling.load (std::memory_order_relaxed));
}

void SimdDispatch::limitForTesting (SimdPath ceiling) noexcept
{
    testCeiling.store (ceiling, std::memory_order_relaxed);
}
