#pragma once

// Attributes of the hand-tuned loops, in one place.
//
// On x86 with GCC or Clang a function can be built for an instruction set of its own and chosen at run time
// (KELVO_X86_DISPATCH). Each set the plug-in builds for has one name here, so a loop and the dispatch that
// picks it agree on what the CPU must offer. Elsewhere the target names are empty, nothing picks them, and
// the generic (four-lane) builds serve alone.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define KELVO_X86_DISPATCH 1
#define KELVO_TARGET(isa) __attribute__ ((target (isa)))
#else
#define KELVO_X86_DISPATCH 0
#define KELVO_TARGET(isa)
#endif

// The instruction sets. AVX2 comes with and without FMA: the target is built with -ffp-contract=off, so
// FMA only widens what the compiler may pick for other operations, never how a sum rounds. The AVX-512
// lane selects need the DQ, VL and BW extensions; every AVX-512 server and desktop part has them.
#define KELVO_TARGET_SSE42 KELVO_TARGET ("sse4.2")
#define KELVO_TARGET_AVX2 KELVO_TARGET ("avx2")
#define KELVO_TARGET_AVX2_FMA KELVO_TARGET ("avx2,fma")
#define KELVO_TARGET_AVX512F KELVO_TARGET ("avx512f")
#define KELVO_TARGET_AVX512 KELVO_TARGET ("avx512f,avx512dq,avx512vl,avx512bw,avx2,fma")

#if defined(__GNUC__)
#define KELVO_ALWAYS_INLINE inline __attribute__ ((always_inline))
#define KELVO_COLD __attribute__ ((noinline, cold))
#else
#define KELVO_ALWAYS_INLINE inline
#define KELVO_COLD
#endif
