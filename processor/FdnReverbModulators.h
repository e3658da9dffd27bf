#pragma once

#include "engine/simd/SimdDispatch.h"

#include "engine/CompilerHints.h"

#if KELVO_X86_DISPATCH
#include <immintrin.h>
#endif

// Sines of a bank of steadily advancing phases, one per lane, for the reverb's
// delay modulation. Each lane keeps its phase (0 to below 1) exactly as a direct
// evaluation would, and a rotating phasor gives sin (2 pi phase) without a sine
// call per sample. Every phasor is re-seeded from its phase at a fixed interval
// of samples, which bounds the drift of the rotation (far below 1e-9) without
// any re-normalising, and keeps the values independent of how the host splits
// its blocks.
class FdnReverbModulators
{
public:
    static constexpr int numLanes = 20;
    static constexpr int resyncInterval = 256;

    FdnReverbModulators();

    // Sets a lane's phase and step per sample (both in cycles) and restarts the
    // re-seeding count for the whole bank.
    void setLane (int lane, double phase, double increment) noexcept;

    // Moves one lane to a new phase; its step and the other lanes are kept.
    void setPhase (int lane, double phase) noexcept;

    // Advances every lane by its step (subtracting 1 once the phase reaches 1)
    // and returns sin (2 pi phase) of the new phases, one per lane.
    const double* advance() noexcept { return (this->*step)(); }

    // Steps the lanes with the path's vector instructions: the same arithmetic,
    // lane for lane, so every path gives the same values.
    void useSimdPath (SimdPath path) noexcept;

#if KELVO_X86_DISPATCH
    // advance() written out for AVX-512 and AVX2, to be inlined into the reverb's
    // vector loops (built, like them, without fused multiply-adds). The lanes go in
    // the groups those loops read them in, diffusers 0..3 and then the lines in
    // eights (AVX-512) or fours (AVX2), so that every read finds its values in
    // one earlier store.
    __attribute__ ((target ("avx512f"), always_inline)) inline const double* advanceAvx512Inline() noexcept
    {
        const __m512d one = _mm512_set1_pd (1.0);
        const __m256d oneHalf = _mm256_set1_pd (1.0);
        const bool rotate = --samplesUntilResync > 0;
        {
            const __m256d next = _mm256_add_pd (_mm256_loadu_pd (phases), _mm256_loadu_pd (increments));
            const __m256d wrapped = _mm256_sub_pd (next, oneHalf);
            _mm256_storeu_pd (phases, _mm256_blendv_pd (next, wrapped, _mm256_cmp_pd (next, oneHalf, _CMP_GE_OQ)));
            if (rotate)
                rotateGroup4 (0);
        }
        for (int lane = 4; lane < numLanes; lane += 8)
        {
            const __m512d next = _mm512_add_pd (_mm512_loadu_pd (phases + lane), _mm512_loadu_pd (increments + lane));
            const __mmask8 wrap = _mm512_cmp_pd_mask (next, one, _CMP_GE_OQ);
            _mm512_storeu_pd (phases + lane, _mm512_mask_sub_pd (next, wrap, next, one));
            if (rotate)
                rotateGroup8 (lane);
        }
        if (!rotate)
            reseed();
        return sines;
    }

    __attribute__ ((target ("avx2"), always_inline)) inline const double* advanceAvx2Inline() noexcept
    {
        const __m256d one = _mm256_set1_pd (1.0);
        const bool rotate = --samplesUntilResync > 0;
        for (int lane = 0; lane < numLanes; lane += 4)
        {
            const __m256d next = _mm256_add_pd (_mm256_loadu_pd (phases + lane), _mm256_loadu_pd (increments + lane));
            const __m256d wrapped = _mm256_sub_pd (next, one);
            _mm256_storeu_pd (phases + lane, _mm256_blendv_pd (next, wrapped, _mm256_cmp_pd (next, one, _CMP_GE_OQ)));
            if (rotate)
                rotateGroup4 (lane);
        }
        if (!rotate)
            reseed();
        return sines;
    }

#endif

    double getPhase (int lane) const noexcept { return phases[lane]; }
    double getIncrement (int lane) const noexcept { return increments[lane]; }

private:
    void seedLane (int lane) noexcept;
    // Every lane re-seeded from its phase, the count restarted.
    void reseed() noexcept;

#if KELVO_X86_DISPATCH
    // Each lane's sine and cosine turned on by its step angle, four or eight lanes from `lane`.
    __attribute__ ((target ("avx512f"), always_inline)) inline void rotateGroup8 (int lane) noexcept
    {
        const __m512d s = _mm512_loadu_pd (sines + lane);
        const __m512d c = _mm512_loadu_pd (cosines + lane);
        const __m512d stepC = _mm512_loadu_pd (stepCosines + lane);
        const __m512d stepS = _mm512_loadu_pd (stepSines + lane);
        _mm512_storeu_pd (sines + lane, _mm512_add_pd (_mm512_mul_pd (s, stepC), _mm512_mul_pd (c, stepS)));
        _mm512_storeu_pd (cosines + lane, _mm512_sub_pd (_mm512_mul_pd (c, stepC), _mm512_mul_pd (s, stepS)));
    }

    __attribute__ ((target ("avx2"), always_inline)) inline void rotateGroup4 (int lane) noexcept
    {
        const __m256d s = _mm256_loadu_pd (sines + lane);
        const __m256d c = _mm256_loadu_pd (cosines + lane);
        const __m256d stepC = _mm256_loadu_pd (stepCosines + lane);
        const __m256d stepS = _mm256_loadu_pd (stepSines + lane);
        _mm256_storeu_pd (sines + lane, _mm256_add_pd (_mm256_mul_pd (s, stepC), _mm256_mul_pd (c, stepS)));
        _mm256_storeu_pd (cosines + lane, _mm256_sub_pd (_mm256_mul_pd (c, stepC), _mm256_mul_pd (s, stepS)));
    }
#endif
    const double* advanceLanes() noexcept;
    const double* advanceGeneric() noexcept;
    const double* advanceAvx2() noexcept;
    const double* advanceAvx512() noexcept;

    alignas (32) double phases[numLanes];
    alignas (32) double increments[numLanes];
    alignas (32) double sines[numLanes];
    alignas (32) double cosines[numLanes];
    alignas (32) double stepSines[numLanes];
    alignas (32) double stepCosines[numLanes];
    int samplesUntilResync = resyncInterval;
    const double* (FdnReverbModulators::*step)() noexcept = &FdnReverbModulators::advanceGeneric;
};
