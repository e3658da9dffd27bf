/*
 * Builds a * b + c out of line, under the shared options and under the AVX2 target, so tests can
 * compare how each rounds.
 */
#include "engine/simd/ContractionProbe.h"

#include "engine/CompilerHints.h"

__attribute__ ((noinline)) float ContractionProbe::multiplyAdd (float a, float b, float c) noexcept
{
    return a * b + c;
}

#if KELVO_X86_DISPATCH
KELVO_TARGET_AVX2 __attribute__ ((noinline)) float ContractionProbe::multiplyAddOnAvx2Path (
    float a, float b, float c) noexcept
{
    return a * b + c;
}
#else
float ContractionProbe::multiplyAddOnAvx2Path (float a, float b, float c) noexcept
{
    return multiplyAdd (a, b, c);
}
#endif
