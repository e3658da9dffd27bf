#include "engine/saw/SawRenderPaths.h"

// The saw render built for each instruction set, and the choice between the builds. Four lanes serve the
// generic and SSE 4.2 builds, eight AVX2, sixteen (every saw in one register) AVX-512. Each build records
// that it ran, for the tests.

void SuperSawCore::RenderPaths::renderGeneric (
    SuperSawCore& core, float depth, const float* ratios, float* left, float* right, int count) noexcept
{
    core.buildRan.ran (SimdPath::generic);
    renderBody<4> (core, depth, ratios, left, right, count);
}

template <bool settled>
void SuperSawCore::RenderPaths::stepGeneric (SuperSawCore& core, float depth, float& left, float& right) noexcept
{
    core.buildRan.ran (SimdPath::generic);
    stepBody<4, settled> (core, depth, left, right);
}

#if KELVO_X86_DISPATCH
KELVO_TARGET_SSE42
void SuperSawCore::RenderPaths::renderSse42 (
    SuperSawCore& core, float depth, const float* ratios, float* left, float* right, int count) noexcept
{
    core.buildRan.ran (SimdPath::sse42);
    renderBody<4> (core, depth, ratios, left, right, count);
}

template <bool settled>
KELVO_TARGET_SSE42
void SuperSawCore::RenderPaths::stepSse42 (SuperSawCore& core, float depth, float& left, float& right) noexcept
{
    core.buildRan.ran (SimdPath::sse42);
    stepBody<4, settled> (core, depth, left, right);
}

KELVO_TARGET_AVX2
void SuperSawCore::RenderPaths::renderAvx2 (
    SuperSawCore& core, float depth, const float* ratios, float* left, float* right, int count) noexcept
{
    core.buildRan.ran (SimdPath::avx2);
    renderBody<8> (core, depth, ratios, left, right, count);
}

// GCC 12 builds the gliding step's comparisons for sixteen lanes as scalar code, so the AVX-512 path glides
// with the AVX2 build; both give the same bits.
KELVO_TARGET_AVX2
int SuperSawCore::RenderPaths::glideAvx2 (
    SuperSawCore& core, float depth, const float* ratios, float* left, float* right, int count) noexcept
{
    return glideSaws<8> (core, depth, ratios, left, right, count);
}

// The AVX-512 path steps single samples with this build too: one sample gains nothing from the wider
// registers.
template <bool settled>
KELVO_TARGET_AVX2
void SuperSawCore::RenderPaths::stepAvx2 (SuperSawCore& core, float depth, float& left, float& right) noexcept
{
    core.buildRan.ran (SimdPath::avx2);
    stepBody<8, settled> (core, depth, left, right);
}

KELVO_TARGET_AVX512
void SuperSawCore::RenderPaths::renderAvx512 (
    SuperSawCore& core, float depth, const float* ratios, float* left, float* right, int count) noexcept
{
    core.buildRan.ran (SimdPath::avx512);
    const int glided = core.smoothersSettled ? 0 : glideAvx2 (core, depth, ratios, left, right, count);
    finishBlock<16> (core, depth, ratios, left, right, count, glided);
}
#endif

SuperSawCore::SawRender SuperSawCore::renderFor (SimdPath path) noexcept
{
#if KELVO_X86_DISPATCH
    if (path == SimdPath::avx512)
        return &RenderPaths::renderAvx512;

    if (path == SimdPath::avx2)
        return &RenderPaths::renderAvx2;

    if (path == SimdPath::sse42)
        return &RenderPaths::renderSse42;
#endif
    juce::ignoreUnused (path);
    return &RenderPaths::renderGeneric;
}

SuperSawCore::SawSteps SuperSawCore::stepsFor (SimdPath path) noexcept
{
#if KELVO_X86_DISPATCH
    if (path == SimdPath::avx512 || path == SimdPath::avx2)
        return { &RenderPaths::stepAvx2<false>, &RenderPaths::stepAvx2<true> };

    if (path == SimdPath::sse42)
        return { &RenderPaths::stepSse42<false>, &RenderPaths::stepSse42<true> };
#endif
    juce::ignoreUnused (path);
    return { &RenderPaths::stepGeneric<false>, &RenderPaths::stepGeneric<true> };
}

void SuperSawCore::useSimdPath (SimdPath path) noexcept
{
    simdPath = path;
    renderSaws = renderFor (path);
    stepSaws = stepsFor (path);
}
