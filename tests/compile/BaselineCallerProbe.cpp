// Plain functions that call the AVX2 and AVX-512 lane steps. Built for no instruction set, each call must fail
// to compile: built, it would run AVX code on any CPU, and stop on one without it. With PROBE_TARGETED each
// function is built for its instruction set and the file compiles. Not part of any build:
// BaselineCallerRefused.cmake compiles it both ways (the test LaneStepsRefuseABaselineCaller).
#include "engine/simd/LaneMinMax.h"
#include "processor/reverb/FdnReverbLaneOps.h"

#ifdef PROBE_TARGETED
#define PROBE_AVX2 KELVO_TARGET_AVX2
#define PROBE_AVX512 KELVO_TARGET_AVX512
#else
#define PROBE_AVX2
#define PROBE_AVX512
#endif

PROBE_AVX2 void maxOf8 (float* out, const float* a, const float* b)
{
    simd::Float8 x, y, m;
    simd::load (x, a);
    simd::load (y, b);
    LaneMinMax::maxOf (m, x, y);
    simd::store (out, m);
}

PROBE_AVX2 void minOf8 (float* out, const float* a, const float* b)
{
    simd::Float8 x, y, m;
    simd::load (x, a);
    simd::load (y, b);
    LaneMinMax::minOf (m, x, y);
    simd::store (out, m);
}

PROBE_AVX2 void gather8 (float* out, const float* base, const int* index)
{
    simd::Int8 i;
    simd::load (i, index);
    simd::Float8 v;
    FdnReverbLaneOps::gather (v, base, i);
    simd::store (out, v);
}

PROBE_AVX512 void gather16 (float* out, const float* base, const int* index)
{
    simd::Int16 i;
    simd::load (i, index);
    simd::Float16 v;
    FdnReverbLaneOps::gather (v, base, i);
    simd::store (out, v);
}

PROBE_AVX512 void join16 (float* out, const float* low, const float* high)
{
    simd::Float8 l, h;
    simd::load (l, low);
    simd::load (h, high);
    simd::Float16 v;
    FdnReverbLaneOps::joinHalves (v, l, h);
    simd::store (out, v);
}

PROBE_AVX512 void scatter16 (float* base, const int* index, const float* value)
{
    simd::Int16 i[1];
    simd::Float16 v[1];
    simd::load (i[0], index);
    simd::load (v[0], value);
    FdnReverbLaneOps::scatter (base, i, v);
}
