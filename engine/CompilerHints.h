#pragma once

// Attributes of the hand-tuned loops, in one place.
//
// On x86-64 with GCC or Clang a function can be built for an instruction set of its own and chosen at run
// time (KELVO_X86_DISPATCH). Each path of the dispatch has one target here, naming exactly what its detection
// (SimdDispatch.cpp) asks the CPU for, so a loop and the dispatch that picks it agree. Elsewhere the targets
// are empty, nothing picks them, and the generic (four-lane) builds serve alone. 32-bit x86 stays generic:
// its x87 arithmetic would round by where the compiler spills, and it is neither built nor tested.
#if defined(__GNUC__) && defined(__x86_64__)
#define KELVO_X86_DISPATCH 1
#define KELVO_TARGET(isa) __attribute__ ((target (isa)))
#else
#define KELVO_X86_DISPATCH 0
#define KELVO_TARGET(isa)
#endif

// The instruction sets of the paths. FMA comes with the AVX2 path because its detection asks for it; the
// target is built with -ffp-contract=off, so FMA only widens what the compiler may pick for other
// operations, never how a sum rounds. The AVX-512 lane selects need the DQ, VL and BW extensions; every
// AVX-512 server and desktop part has them.
#define KELVO_ISA_SSE42 "sse4.2"
#define KELVO_ISA_AVX2 "avx2,fma"
#define KELVO_ISA_AVX512 "avx512f,avx512dq,avx512vl,avx512bw,avx2,fma"
#define KELVO_TARGET_SSE42 KELVO_TARGET (KELVO_ISA_SSE42)
#define KELVO_TARGET_AVX2 KELVO_TARGET (KELVO_ISA_AVX2)
#define KELVO_TARGET_AVX512 KELVO_TARGET (KELVO_ISA_AVX512)

#if defined(__GNUC__)
#define KELVO_ALWAYS_INLINE inline __attribute__ ((always_inline))
#define KELVO_COLD __attribute__ ((noinline, cold))
#else
#define KELVO_ALWAYS_INLINE inline
#define KELVO_COLD
#endif
