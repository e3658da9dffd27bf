#include "processor/reverb/FdnReverbLineLanes.h"

// The reverb's paths: the one lane template of reverb/FdnReverbLineLanes.h, built for any CPU with four
// vectors of four lines, for AVX2 with two vectors of eight and for AVX-512 with one of sixteen. The
// target is built without fused multiply-adds, so each lane rounds alike on every path.
void FdnReverb::processLinesGeneric (float* left, float* right, int numSamples) noexcept
{
    linesRan.ran (SimdPath::generic);
    processLinesInLanes<4> (left, right, numSamples);
}

void FdnReverb::restLinesGeneric (int numSamples) noexcept
{
    linesRan.ran (SimdPath::generic);
    restLinesInLanes<4> (numSamples);
}

#if KELVO_X86_DISPATCH
KELVO_TARGET_AVX2 void FdnReverb::processLinesAvx2 (float* left, float* right, int numSamples) noexcept
{
    linesRan.ran (SimdPath::avx2);
    processLinesInLanes<8> (left, right, numSamples);
}

KELVO_TARGET_AVX2 void FdnReverb::restLinesAvx2 (int numSamples) noexcept
{
    linesRan.ran (SimdPath::avx2);
    restLinesInLanes<8> (numSamples);
}

KELVO_TARGET_AVX512 void FdnReverb::processLinesAvx512 (float* left, float* right, int numSamples) noexcept
{
    linesRan.ran (SimdPath::avx512);
    processLinesInLanes<16> (left, right, numSamples);
}

KELVO_TARGET_AVX512 void FdnReverb::restLinesAvx512 (int numSamples) noexcept
{
    linesRan.ran (SimdPath::avx512);
    restLinesInLanes<16> (numSamples);
}
#endif
