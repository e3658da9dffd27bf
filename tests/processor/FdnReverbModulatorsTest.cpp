#include "processor/FdnReverbModulators.h"
#include "tests/engine/SimdPaths.h"

#include "engine/CompilerHints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr int numLanes = FdnReverbModulators::numLanes;
constexpr double twoPi = 6.283185307179586476925;

// The reverb's modulation rates: four diffusers, then the sixteen lines.
constexpr double ratesHz[numLanes] = { 0.71, 0.97, 1.31, 1.53, 0.17, 0.23, 0.29, 0.31, 0.37, 0.41, 0.43, 0.47, 0.53,
    0.59, 0.61, 0.67, 0.71, 0.73, 0.79, 0.83 };

double startPhase (int lane)
{
    return lane < 4 ? 0.31 * lane : (lane - 4) / 16.0;
}

// The direct reading: advance the phase, subtract 1 once it reaches 1, take the sine.
struct DirectSines
{
    explicit DirectSines (double sampleRate)
    {
        for (int lane = 0; lane < numLanes; ++lane)
        {
            phase[lane] = startPhase (lane);
            increment[lane] = ratesHz[lane] / sampleRate;
        }
    }

    void advance()
    {
        for (int lane = 0; lane < numLanes; ++lane)
        {
            phase[lane] += increment[lane];
            if (phase[lane] >= 1.0)
                phase[lane] -= 1.0;
        }
    }

    double phase[numLanes];
    double increment[numLanes];
};

// The step as each path's reverb loop inlines it: built for that path's instructions, in that path's groups.
const double* stepGeneric (FdnReverbModulators& bank)
{
    return bank.advanceInGroupsOf<simd::Double4>();
}

KELVO_TARGET_AVX2 const double* stepAvx2 (FdnReverbModulators& bank)
{
    return bank.advanceInGroupsOf<simd::Double4>();
}

KELVO_TARGET_AVX512 const double* stepAvx512 (FdnReverbModulators& bank)
{
    return bank.advanceInGroupsOf<simd::Double8>();
}

// The AVX-512 path's groups in the generic build, so that every CPU checks how the lanes are grouped.
const double* stepInEights (FdnReverbModulators& bank)
{
    return bank.advanceInGroupsOf<simd::Double8>();
}

using Step = const double* (*)(FdnReverbModulators&);

struct NamedStep
{
    std::string name;
    Step step;
};

// Eight-lane groups on the generic build, then every path's own build that this CPU runs.
std::vector<NamedStep> stepsToCompare()
{
    std::vector<NamedStep> steps { { "eight-lane groups, generic build", stepInEights } };
    for (const SimdPath path : SimdPaths::availableHere())
    {
        const SimdPath build = SimdPaths::effectBuild (path);
        steps.push_back ({ SimdPaths::name (path) + " path",
            build == SimdPath::avx512 ? stepAvx512 : build == SimdPath::avx2 ? stepAvx2 : stepGeneric });
    }
    return steps;
}

FdnReverbModulators makeBank (double sampleRate)
{
    FdnReverbModulators bank;
    for (int lane = 0; lane < numLanes; ++lane)
        bank.setLane (lane, startPhase (lane), ratesHz[lane] / sampleRate);
    return bank;
}
} // namespace

class FdnReverbModulatorsRate : public ::testing::TestWithParam<double>
{
};

// About 48 minutes of audio at 8 kHz and 8 at 44.1 kHz: every sample of the first
// second is compared, then every 61st, so that a slow drift of the rotation would show.
TEST_P (FdnReverbModulatorsRate, StayWithin1e9OfTheDirectSineOverLongRuns)
{
    const double sampleRate = GetParam();
    FdnReverbModulators bank = makeBank (sampleRate);
    DirectSines direct (sampleRate);

    double worst = 0.0;
    for (long i = 0; i < 23'000'000; ++i)
    {
        const double* sines = stepGeneric (bank);
        direct.advance();
        if (i < static_cast<long> (sampleRate) || i % 61 == 0)
        {
            for (int lane = 0; lane < numLanes; ++lane)
            {
                ASSERT_EQ (bank.getPhase (lane), direct.phase[lane]) << "sample " << i << ", lane " << lane;
                worst = std::max (worst, std::abs (sines[lane] - std::sin (twoPi * direct.phase[lane])));
            }
            ASSERT_LT (worst, 1e-9) << "sample " << i;
        }
    }
    EXPECT_LT (worst, 1e-9);
}

INSTANTIATE_TEST_SUITE_P (Rates, FdnReverbModulatorsRate, ::testing::Values (8000.0, 44100.0, 192000.0));

TEST (FdnReverbModulators, MovingALaneToANewPhaseKeepsTheOthersAndTheSineExact)
{
    FdnReverbModulators bank = makeBank (48000.0);
    DirectSines direct (48000.0);

    for (int round = 0; round < 50; ++round)
    {
        // Irregular stretches, so the moves fall at every point of the re-seeding cycle.
        const int stretch = 97 + 37 * round;
        for (int i = 0; i < stretch; ++i)
        {
            const double* sines = stepGeneric (bank);
            direct.advance();
            for (int lane = 0; lane < numLanes; ++lane)
                ASSERT_NEAR (sines[lane], std::sin (twoPi * direct.phase[lane]), 1e-9) << "round " << round;
        }

        // The reverb's reset moves the line lanes back to their start phases.
        for (int lane = 4; lane < numLanes; ++lane)
        {
            bank.setPhase (lane, startPhase (lane));
            direct.phase[lane] = startPhase (lane);
        }
        for (int lane = 0; lane < numLanes; ++lane)
        {
            ASSERT_EQ (bank.getPhase (lane), direct.phase[lane]);
            ASSERT_EQ (bank.getIncrement (lane), direct.increment[lane]);
        }
    }
}

TEST (FdnReverbModulators, PhasesWrapBelowOne)
{
    FdnReverbModulators bank;
    bank.setLane (0, 0.9, 0.25);
    const double expected[] = { 0.15, 0.4, 0.65, 0.9, 0.15 };
    for (double phase : expected)
    {
        const double* sines = stepGeneric (bank);
        EXPECT_NEAR (bank.getPhase (0), phase, 1e-12);
        EXPECT_NEAR (sines[0], std::sin (twoPi * phase), 1e-12);
    }
}

// Each path's build of the step against the generic one, bit for bit, over several re-seedings.
TEST (FdnReverbModulators, EveryPathsBuildStepsTheGenericSinesExactly)
{
    for (const auto& [name, step] : stepsToCompare())
    {
        SCOPED_TRACE (name);
        FdnReverbModulators bank = makeBank (44100.0);
        FdnReverbModulators reference = makeBank (44100.0);
        for (int i = 0; i < 3 * FdnReverbModulators::resyncInterval + 5; ++i)
        {
            const double* sines = step (bank);
            const double* expected = stepGeneric (reference);
            for (int lane = 0; lane < numLanes; ++lane)
            {
                ASSERT_EQ (sines[lane], expected[lane]) << "lane " << lane << ", sample " << i;
                ASSERT_EQ (bank.getPhase (lane), reference.getPhase (lane)) << "lane " << lane << ", sample " << i;
            }
        }
    }
}
