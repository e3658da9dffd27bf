#include "processor/FdnReverbSample.h"

#if KELVO_X86_DISPATCH
#include <immintrin.h>

// The vector paths do the lines' arithmetic of the generic path lane for lane, in
// the same order and without fused multiply-adds (this file is built
// with -ffp-contract=off), so they round the same: min and max take their operands in
// the order that gives std::clamp's answer, NaN included, and the Hadamard
// butterfly forms every a + b and a - b from the same two values.

KELVO_TARGET ("avx2") void FdnReverb::restLinesAvx2 (int numSamples) noexcept
{
    const __m256 smoothing = _mm256_set1_ps (smoothingCoeff);
    const __m256 modDepth = _mm256_set1_ps (current.modDepth);
    __m256 base[2], delay[2];
    for (int h = 0; h < 2; ++h)
    {
        base[h] = _mm256_cvtepi32_ps (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (lineLength.data() + 8 * h)));
        delay[h] = _mm256_load_ps (lineDelay.data() + 8 * h);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const double* lineSines = modulators.advanceAvx2Inline() + numDiffusers;
        for (int h = 0; h < 2; ++h)
        {
            const __m256 sines = _mm256_set_m128 (
                _mm256_cvtpd_ps (_mm256_loadu_pd (lineSines + 8 * h + 4)), _mm256_cvtpd_ps (_mm256_loadu_pd (lineSines + 8 * h)));
            const __m256 target = _mm256_add_ps (base[h], _mm256_mul_ps (sines, modDepth));
            delay[h] = _mm256_add_ps (delay[h], _mm256_mul_ps (_mm256_sub_ps (target, delay[h]), smoothing));
        }
    }

    for (int h = 0; h < 2; ++h)
        _mm256_store_ps (lineDelay.data() + 8 * h, delay[h]);
}

KELVO_TARGET ("avx2") void FdnReverb::processLinesAvx2 (float* left, float* right, int numSamples) noexcept
{
    float* const storage = lineStorage.data();
    const __m256 one = _mm256_set1_ps (1.0f);
    const __m256 quarter = _mm256_set1_ps (0.25f);
    const __m256 lowClamp = _mm256_set1_ps (-3.0f);
    const __m256 highClamp = _mm256_set1_ps (3.0f);
    const __m256 c27 = _mm256_set1_ps (27.0f);
    const __m256 c9 = _mm256_set1_ps (9.0f);
    const __m256 sign = _mm256_setr_ps (1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f);
    const __m256 smoothing = _mm256_set1_ps (smoothingCoeff);
    const __m256i oneInt = _mm256_set1_epi32 (1);

    __m256 base[2], maxDelay[2], delay[2], damp[2], highPass[2];
    __m256 feedback[2], feedbackTarget[2], dampCoeff[2], dampTarget[2];
    __m256i size[2], offset[2], writePos[2];
    for (int h = 0; h < 2; ++h)
    {
        const int n = 8 * h;
        feedback[h] = _mm256_loadu_ps (current.feedback.data() + n);
        feedbackTarget[h] = _mm256_loadu_ps (targets.feedback.data() + n);
        dampCoeff[h] = _mm256_loadu_ps (current.dampCoeff.data() + n);
        dampTarget[h] = _mm256_loadu_ps (targets.dampCoeff.data() + n);
        size[h] = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (lineBufferSize.data() + n));
        offset[h] = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (lineOffset.data() + n));
        writePos[h] = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (lineWritePos.data() + n));
        base[h] = _mm256_cvtepi32_ps (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (lineLength.data() + n)));
        maxDelay[h] = _mm256_cvtepi32_ps (_mm256_sub_epi32 (size[h], _mm256_set1_epi32 (2)));
        delay[h] = _mm256_load_ps (lineDelay.data() + n);
        damp[h] = _mm256_load_ps (dampState.data() + n);
        highPass[h] = _mm256_load_ps (highPassState.data() + n);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = left[i];
        const float inR = right != nullptr ? right[i] : inL;
        const double* sines = modulators.advanceAvx2Inline();
        const double* lineSines = sines + numDiffusers;
        for (int h = 0; h < 2; ++h)
        {
            feedback[h] = _mm256_add_ps (feedback[h], _mm256_mul_ps (_mm256_sub_ps (feedbackTarget[h], feedback[h]), smoothing));
            dampCoeff[h] = _mm256_add_ps (dampCoeff[h], _mm256_mul_ps (_mm256_sub_ps (dampTarget[h], dampCoeff[h]), smoothing));
        }
        const __m256 inject = _mm256_set1_ps (frontSample (inL, inR, sines));
        const __m256 modDepth = _mm256_set1_ps (current.modDepth);

        __m256 v[2];
        for (int h = 0; h < 2; ++h)
        {
            const __m256 sines = _mm256_set_m128 (
                _mm256_cvtpd_ps (_mm256_loadu_pd (lineSines + 8 * h + 4)), _mm256_cvtpd_ps (_mm256_loadu_pd (lineSines + 8 * h)));
            const __m256 target = _mm256_add_ps (base[h], _mm256_mul_ps (sines, modDepth));
            delay[h] = _mm256_add_ps (delay[h], _mm256_mul_ps (_mm256_sub_ps (target, delay[h]), smoothing));

            const __m256 d = _mm256_min_ps (_mm256_max_ps (delay[h], one), maxDelay[h]);
            const __m256i k = _mm256_cvttps_epi32 (d);
            const __m256 f = _mm256_sub_ps (d, _mm256_cvtepi32_ps (k));
            __m256i a = _mm256_sub_epi32 (writePos[h], k);
            a = _mm256_add_epi32 (a, _mm256_and_si256 (_mm256_srai_epi32 (a, 31), size[h]));
            __m256i b = _mm256_sub_epi32 (a, oneInt);
            b = _mm256_add_epi32 (b, _mm256_and_si256 (_mm256_srai_epi32 (b, 31), size[h]));
            const __m256 va = _mm256_i32gather_ps (storage, _mm256_add_epi32 (offset[h], a), 4);
            const __m256 vb = _mm256_i32gather_ps (storage, _mm256_add_epi32 (offset[h], b), 4);
            v[h] = _mm256_add_ps (_mm256_mul_ps (va, _mm256_sub_ps (one, f)), _mm256_mul_ps (vb, f));
        }

        for (int h = 0; h < 2; ++h)
        {
            __m256 x = v[h];
            __m256 p = _mm256_permute_ps (x, 0xB1);
            x = _mm256_blend_ps (_mm256_add_ps (x, p), _mm256_sub_ps (p, x), 0xAA);
            p = _mm256_permute_ps (x, 0x4E);
            x = _mm256_blend_ps (_mm256_add_ps (x, p), _mm256_sub_ps (p, x), 0xCC);
            p = _mm256_permute2f128_ps (x, x, 0x01);
            v[h] = _mm256_blend_ps (_mm256_add_ps (x, p), _mm256_sub_ps (p, x), 0xF0);
        }
        const __m256 low = _mm256_add_ps (v[0], v[1]);
        const __m256 high = _mm256_sub_ps (v[0], v[1]);
        v[0] = _mm256_mul_ps (low, quarter);
        v[1] = _mm256_mul_ps (high, quarter);

        const __m256 drive = _mm256_set1_ps (current.loopDrive);
        const __m256 highPassCoeff = _mm256_set1_ps (current.highPassCoeff);
        alignas (32) float out[numLines];
        for (int h = 0; h < 2; ++h)
        {
            damp[h] = _mm256_add_ps (damp[h], _mm256_mul_ps (_mm256_sub_ps (v[h], damp[h]), dampCoeff[h]));
            highPass[h] = _mm256_add_ps (highPass[h], _mm256_mul_ps (_mm256_sub_ps (damp[h], highPass[h]), highPassCoeff));
            __m256 y = _mm256_mul_ps (_mm256_sub_ps (damp[h], highPass[h]), drive);
            y = _mm256_min_ps (highClamp, _mm256_max_ps (lowClamp, y));
            const __m256 square = _mm256_mul_ps (y, y);
            y = _mm256_div_ps (_mm256_mul_ps (y, _mm256_add_ps (c27, square)), _mm256_add_ps (c27, _mm256_mul_ps (c9, square)));
            y = _mm256_div_ps (y, drive);
            _mm256_store_ps (out + 8 * h, _mm256_add_ps (_mm256_mul_ps (y, feedback[h]), _mm256_mul_ps (sign, inject)));
        }

        alignas (32) int index[numLines];
        for (int h = 0; h < 2; ++h)
            _mm256_store_si256 (reinterpret_cast<__m256i*> (index + 8 * h), _mm256_add_epi32 (offset[h], writePos[h]));
        for (int n = 0; n < numLines; ++n)
            storage[index[n]] = out[n];
        for (int h = 0; h < 2; ++h)
        {
            const __m256i next = _mm256_add_epi32 (writePos[h], oneInt);
            writePos[h] = _mm256_and_si256 (next, _mm256_cmpgt_epi32 (size[h], next));
        }

        alignas (32) float lines[numLines];
        _mm256_store_ps (lines, v[0]);
        _mm256_store_ps (lines + 8, v[1]);
        outputSample (lines, left, right, i, inL, inR);
    }

    for (int h = 0; h < 2; ++h)
    {
        const int n = 8 * h;
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (lineWritePos.data() + n), writePos[h]);
        _mm256_store_ps (lineDelay.data() + n, delay[h]);
        _mm256_store_ps (dampState.data() + n, damp[h]);
        _mm256_store_ps (highPassState.data() + n, highPass[h]);
        _mm256_storeu_ps (current.feedback.data() + n, feedback[h]);
        _mm256_storeu_ps (current.dampCoeff.data() + n, dampCoeff[h]);
    }
}

// GCC 12's AVX-512 intrinsics seed their results with an "undefined" vector that
// its own uninitialised-use warnings then flag; nothing here reads one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace
{
// One stage of the butterfly: lane n meets lane partner[n]; the lanes in upper take
// a - b (their partner's value minus their own), the others a + b.
KELVO_TARGET ("avx512f") KELVO_ALWAYS_INLINE __m512 butterfly (__m512 x, __m512i partner, __mmask16 upper) noexcept
{
    const __m512 p = _mm512_permutexvar_ps (partner, x);
    return _mm512_mask_blend_ps (upper, _mm512_add_ps (x, p), _mm512_sub_ps (p, x));
}
} // namespace

KELVO_TARGET ("avx512f") void FdnReverb::restLinesAvx512 (int numSamples) noexcept
{
    const __m512 smoothing = _mm512_set1_ps (smoothingCoeff);
    const __m512 modDepth = _mm512_set1_ps (current.modDepth);
    const __m512 base = _mm512_cvtepi32_ps (_mm512_loadu_si512 (lineLength.data()));
    __m512 delay = _mm512_loadu_ps (lineDelay.data());

    for (int i = 0; i < numSamples; ++i)
    {
        const double* lineSines = modulators.advanceAvx512Inline() + numDiffusers;
        const __m256 sinesLow = _mm512_cvtpd_ps (_mm512_loadu_pd (lineSines));
        const __m256 sinesHigh = _mm512_cvtpd_ps (_mm512_loadu_pd (lineSines + 8));
        const __m512 sines = _mm512_castpd_ps (_mm512_insertf64x4 (
            _mm512_castps_pd (_mm512_castps256_ps512 (sinesLow)), _mm256_castps_pd (sinesHigh), 1));
        const __m512 target = _mm512_add_ps (base, _mm512_mul_ps (sines, modDepth));
        delay = _mm512_add_ps (delay, _mm512_mul_ps (_mm512_sub_ps (target, delay), smoothing));
    }

    _mm512_storeu_ps (lineDelay.data(), delay);
}

KELVO_TARGET ("avx512f") void FdnReverb::processLinesAvx512 (float* left, float* right, int numSamples) noexcept
{
    float* const storage = lineStorage.data();
    const __m512 one = _mm512_set1_ps (1.0f);
    const __m512 quarter = _mm512_set1_ps (0.25f);
    const __m512 lowClamp = _mm512_set1_ps (-3.0f);
    const __m512 highClamp = _mm512_set1_ps (3.0f);
    const __m512 c27 = _mm512_set1_ps (27.0f);
    const __m512 c9 = _mm512_set1_ps (9.0f);
    const __m512 sign = _mm512_setr_ps (
        1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f);
    const __m512 smoothing = _mm512_set1_ps (smoothingCoeff);
    const __m512i oneInt = _mm512_set1_epi32 (1);
    const __m512i zeroInt = _mm512_setzero_si512();

    // Lane n's partner in butterfly stage h is lane n ^ h; the lanes with bit h set take a - b.
    const __m512i partner1 = _mm512_setr_epi32 (1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
    const __m512i partner2 = _mm512_setr_epi32 (2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13);
    const __m512i partner4 = _mm512_setr_epi32 (4, 5, 6, 7, 0, 1, 2, 3, 12, 13, 14, 15, 8, 9, 10, 11);
    const __m512i partner8 = _mm512_setr_epi32 (8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7);

    const __m512i size = _mm512_loadu_si512 (lineBufferSize.data());
    const __m512i offset = _mm512_loadu_si512 (lineOffset.data());
    const __m512 base = _mm512_cvtepi32_ps (_mm512_loadu_si512 (lineLength.data()));
    const __m512 maxDelay = _mm512_cvtepi32_ps (_mm512_sub_epi32 (size, _mm512_set1_epi32 (2)));
    __m512i writePos = _mm512_loadu_si512 (lineWritePos.data());
    __m512 delay = _mm512_loadu_ps (lineDelay.data());
    __m512 damp = _mm512_loadu_ps (dampState.data());
    __m512 highPass = _mm512_loadu_ps (highPassState.data());
    __m512 feedback = _mm512_loadu_ps (current.feedback.data());
    __m512 dampCoeff = _mm512_loadu_ps (current.dampCoeff.data());
    const __m512 feedbackTarget = _mm512_loadu_ps (targets.feedback.data());
    const __m512 dampTarget = _mm512_loadu_ps (targets.dampCoeff.data());

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = left[i];
        const float inR = right != nullptr ? right[i] : inL;
        const double* modSines = modulators.advanceAvx512Inline();
        const double* lineSines = modSines + numDiffusers;
        feedback = _mm512_add_ps (feedback, _mm512_mul_ps (_mm512_sub_ps (feedbackTarget, feedback), smoothing));
        dampCoeff = _mm512_add_ps (dampCoeff, _mm512_mul_ps (_mm512_sub_ps (dampTarget, dampCoeff), smoothing));
        const __m512 inject = _mm512_set1_ps (frontSample (inL, inR, modSines));

        const __m256 sinesLow = _mm512_cvtpd_ps (_mm512_loadu_pd (lineSines));
        const __m256 sinesHigh = _mm512_cvtpd_ps (_mm512_loadu_pd (lineSines + 8));
        const __m512 sines = _mm512_castpd_ps (_mm512_insertf64x4 (
            _mm512_castps_pd (_mm512_castps256_ps512 (sinesLow)), _mm256_castps_pd (sinesHigh), 1));
        const __m512 target = _mm512_add_ps (base, _mm512_mul_ps (sines, _mm512_set1_ps (current.modDepth)));
        delay = _mm512_add_ps (delay, _mm512_mul_ps (_mm512_sub_ps (target, delay), smoothing));

        const __m512 d = _mm512_min_ps (_mm512_max_ps (delay, one), maxDelay);
        const __m512i k = _mm512_cvttps_epi32 (d);
        const __m512 f = _mm512_sub_ps (d, _mm512_cvtepi32_ps (k));
        __m512i a = _mm512_sub_epi32 (writePos, k);
        a = _mm512_mask_add_epi32 (a, _mm512_cmplt_epi32_mask (a, zeroInt), a, size);
        __m512i b = _mm512_sub_epi32 (a, oneInt);
        b = _mm512_mask_add_epi32 (b, _mm512_cmplt_epi32_mask (b, zeroInt), b, size);
        const __m512 va = _mm512_i32gather_ps (_mm512_add_epi32 (offset, a), storage, 4);
        const __m512 vb = _mm512_i32gather_ps (_mm512_add_epi32 (offset, b), storage, 4);
        __m512 v = _mm512_add_ps (_mm512_mul_ps (va, _mm512_sub_ps (one, f)), _mm512_mul_ps (vb, f));

        v = butterfly (v, partner1, 0xAAAA);
        v = butterfly (v, partner2, 0xCCCC);
        v = butterfly (v, partner4, 0xF0F0);
        v = butterfly (v, partner8, 0xFF00);
        v = _mm512_mul_ps (v, quarter);

        const __m512 drive = _mm512_set1_ps (current.loopDrive);
        damp = _mm512_add_ps (damp, _mm512_mul_ps (_mm512_sub_ps (v, damp), dampCoeff));
        highPass = _mm512_add_ps (
            highPass, _mm512_mul_ps (_mm512_sub_ps (damp, highPass), _mm512_set1_ps (current.highPassCoeff)));
        __m512 y = _mm512_mul_ps (_mm512_sub_ps (damp, highPass), drive);
        y = _mm512_min_ps (highClamp, _mm512_max_ps (lowClamp, y));
        const __m512 square = _mm512_mul_ps (y, y);
        y = _mm512_div_ps (_mm512_mul_ps (y, _mm512_add_ps (c27, square)), _mm512_add_ps (c27, _mm512_mul_ps (c9, square)));
        y = _mm512_div_ps (y, drive);
        const __m512 out = _mm512_add_ps (
            _mm512_mul_ps (y, feedback), _mm512_mul_ps (sign, inject));

        _mm512_i32scatter_ps (storage, _mm512_add_epi32 (offset, writePos), out, 4);
        const __m512i next = _mm512_add_epi32 (writePos, oneInt);
        writePos = _mm512_mask_mov_epi32 (next, _mm512_cmpge_epi32_mask (next, size), zeroInt);

        alignas (64) float lines[numLines];
        _mm512_store_ps (lines, v);
        outputSample (lines, left, right, i, inL, inR);
    }

    _mm512_storeu_si512 (lineWritePos.data(), writePos);
    _mm512_storeu_ps (lineDelay.data(), delay);
    _mm512_storeu_ps (dampState.data(), damp);
    _mm512_storeu_ps (highPassState.data(), highPass);
    _mm512_storeu_ps (current.feedback.data(), feedback);
    _mm512_storeu_ps (current.dampCoeff.data(), dampCoeff);
}

#pragma GCC diagnostic pop
#endif
