#pragma once

#include "engine/CompilerHints.h"
#include "engine/SuperSawCore.h"
#include "engine/saw/SawLaneState.h"
#include "engine/saw/SawOutputStages.h"

// The saw render of a block and of a single sample, as templates over the lane width; each instruction set
// builds them once (SuperSawCoreDispatch.cpp). A block first glides its saws until their smoothers settle,
// their sums going through the output stages after them, then holds them settled, the output stages of each
// run of four samples overlapping the saw steps of the next. A run never draws new drift targets.
struct SuperSawCore::RenderPaths
{
    // Saw sums into left and right while increments, gains and pans still move; stops after the step that
    // leaves them settled. Returns the samples rendered.
    template <int laneWidth>
    static KELVO_ALWAYS_INLINE int glideSaws (
        SuperSawCore& core, float depth, const float* ratios, float* left, float* right, int count) noexcept
    {
        using State = LaneState<laneWidth>;
        HeldLanes<laneWidth, false> lanes;
        lanes.load (core);
        const float sharedTerm = 0.3f * core.sharedDrift;
        float pitch = core.pitchRatio;
        int n = 0;

        while (n < count)
        {
            pitch = nextPitch (ratios[n], pitch);
            const typename State::Inputs in (depth, sharedTerm, pitch, core.smoothingCoeff, core.driftSmoothingCoeff);
            const bool moved = lanes.step (in, left[n], right[n]);
            ++n;

            if (!moved)
            {
                core.smoothersSettled = true;
                break;
            }
        }

        core.pitchRatio = pitch;
        lanes.store (core);
        return n;
    }

    // Saw sums into left and right once settled, and through the output stages. The stages wait on their
    // filters' latency, so each run of four samples goes through them during the saw steps of the next.
    template <int laneWidth>
    static KELVO_ALWAYS_INLINE void holdSaws (SuperSawCore& core, float depth, const float* ratios, float* left,
        float* right, int count, OutputStages& output) noexcept
    {
        using State = LaneState<laneWidth>;
        using Vector = typename State::Vector;
        HeldLanes<laneWidth, true> lanes;
        lanes.load (core);
        const float sharedTerm = 0.3f * core.sharedDrift;
        float pitch = core.pitchRatio;

        // Four samples from n on; their sums share the shuffles. With a waiting run, one of its samples goes
        // through the output stages after each step.
        const auto stepFour = [&](int n, bool outputWaiting) __attribute__ ((always_inline))
        {
            SawLaneKernel::Folded<Vector> folded[4];
#pragma GCC unroll 4
            for (int k = 0; k < 4; ++k)
            {
                pitch = nextPitch (ratios[n + k], pitch);
                const typename State::Inputs in (
                    depth, sharedTerm, pitch, core.smoothingCoeff, core.driftSmoothingCoeff);
                Vector partLeft[State::vectors], partRight[State::vectors];
                lanes.advance (in, partLeft, partRight);
                SawLaneKernel::foldToFours (folded[k], partLeft, partRight);
                if (outputWaiting)
                    output.processOne (left[n - 4 + k], right[n - 4 + k]);
            }
            SawLaneKernel::sumFour<Vector> (folded, left + n, right + n);
        };

        int n = 0;
        if (count >= 4)
        {
            stepFour (0, false);
            for (n = 4; n + 4 <= count; n += 4)
                stepFour (n, true);
            output.process (left + n - 4, right + n - 4, 4);
        }

        const int rest = n;
        for (; n < count; ++n)
        {
            pitch = nextPitch (ratios[n], pitch);
            const typename State::Inputs in (depth, sharedTerm, pitch, core.smoothingCoeff, core.driftSmoothingCoeff);
            lanes.step (in, left[n], right[n]);
        }
        output.process (left + rest, right + rest, count - rest);

        core.pitchRatio = pitch;
        lanes.store (core);
    }

    // The rest of a block whose first `glided` samples hold saw sums: those through the output stages, then
    // the settled saws with their output stages.
    template <int holdWidth>
    static KELVO_ALWAYS_INLINE void finishBlock (
        SuperSawCore& core, float depth, const float* ratios, float* left, float* right, int count, int glided) noexcept
    {
        OutputStages output (core);
        output.process (left, right, glided);
        if (glided < count)
            holdSaws<holdWidth> (core, depth, ratios + glided, left + glided, right + glided, count - glided, output);
        output.store (core);
    }

    template <int laneWidth>
    static KELVO_ALWAYS_INLINE void renderBody (
        SuperSawCore& core, float depth, const float* ratios, float* left, float* right, int count) noexcept
    {
        const int glided = core.smoothersSettled ? 0 : glideSaws<laneWidth> (core, depth, ratios, left, right, count);
        finishBlock<laneWidth> (core, depth, ratios, left, right, count, glided);
    }

    // One sample straight from and back to the core's arrays, for callers that render a sample at a time: a
    // run of one through the block render would pay for its setup on every call. The arithmetic is the lane
    // step's, and the output stages round as their lanes do, so the bits are the same. Gliding and settled
    // steps are builds of their own: as two branches of one function, GCC 12 moves the loads they share
    // ahead of the branch and spills them.
    template <int laneWidth, bool settled>
    static KELVO_ALWAYS_INLINE void stepBody (SuperSawCore& core, float depth, float& left, float& right) noexcept
    {
        using State = LaneState<laneWidth>;
        const typename State::Inputs in (
            depth, 0.3f * core.sharedDrift, core.pitchRatio, core.smoothingCoeff, core.driftSmoothingCoeff);
        // The sums stay in locals: written through left and right, they would go through memory.
        float sumLeft, sumRight;
        State::template stepInPlace<settled> (core, in, sumLeft, sumRight);
        OutputStages::processInPlace (core, sumLeft, sumRight);
        left = sumLeft;
        right = sumRight;
    }

    // The builds of each instruction set.
    static void renderGeneric (
        SuperSawCore& core, float depth, const float* ratios, float* left, float* right, int count) noexcept;
    template <bool settled>
    static void stepGeneric (SuperSawCore& core, float depth, float& left, float& right) noexcept;
#if KELVO_X86_DISPATCH
    static void renderSse42 (
        SuperSawCore& core, float depth, const float* ratios, float* left, float* right, int count) noexcept;
    template <bool settled> static void stepSse42 (SuperSawCore& core, float depth, float& left, float& right) noexcept;
    static int glideAvx2 (
        SuperSawCore& core, float depth, const float* ratios, float* left, float* right, int count) noexcept;
    static void renderAvx2 (
        SuperSawCore& core, float depth, const float* ratios, float* left, float* right, int count) noexcept;
    template <bool settled> static void stepAvx2 (SuperSawCore& core, float depth, float& left, float& right) noexcept;
    static void renderAvx512 (
        SuperSawCore& core, float depth, const float* ratios, float* left, float* right, int count) noexcept;
#endif
};
