// libFuzzer driver for one target, chosen at build time by KELVO_FUZZ_TARGET.
#include "fuzz/FuzzTargets.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Looked up once per process by the name fixed at build time.
    static const FuzzTarget* target = findFuzzTarget (KELVO_FUZZ_TARGET);

    if (target == nullptr)
    {
        std::fprintf (stderr, "unknown fuzz target %s\n", KELVO_FUZZ_TARGET);
        std::abort();
    }

    // An empty string means every rule held. Anything else aborts, so libFuzzer keeps the input as
    // a crash.
    const auto problem = target->run (data, size);

    if (problem.isNotEmpty())
    {
        std::fprintf (stderr, "%s: %s\n", KELVO_FUZZ_TARGET, problem.toRawUTF8());
        std::abort();
    }

    return 0;
}
