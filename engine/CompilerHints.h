#pragma once

// Attributes of the hand-tuned loops. On x86 with GCC or Clang a function can be built for an instruction
// set of its own (KELVO_TARGET) and chosen at run time (KELVO_X86_DISPATCH); elsewhere the generic builds
// serve alone.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define KELVO_X86_DISPATCH 1
#define KELVO_TARGET(isa) __attribute__ ((target (isa)))
#else
#define KELVO_X86_DISPATCH 0
#define KELVO_TARGET(isa)
#endif

#if defined(__GNUC__)
#define KELVO_ALWAYS_INLINE inline __attribute__ ((always_inline))
#define KELVO_COLD __attribute__ ((noinline, cold))
#else
#define KELVO_ALWAYS_INLINE inline
#define KELVO_COLD
#endif
