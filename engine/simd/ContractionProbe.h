#pragma once

// a * b + c as the shared code compiles it, kept out of line in a file of the shared code so that it is
// built with the shared code's own options and no caller's. Every path gives the same bits only while the
// compiler rounds the product before the sum; one that fused the two (-ffp-contract=fast, the default of
// GCC for aarch64 and, where FMA is in the target, for x86) would round once, and the tests see it here.
struct ContractionProbe
{
    static float multiplyAdd (float a, float b, float c) noexcept;

    // The same built for the AVX2 path, whose target has FMA: on x86 the compiler can only fuse there.
    // Call it only where that path runs (off x86 it is the plain one).
    static float multiplyAddOnAvx2Path (float a, float b, float c) noexcept;
};
