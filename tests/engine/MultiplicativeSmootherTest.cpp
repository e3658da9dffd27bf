#include "engine/MultiplicativeSmoother.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The cutoff's smoother against the framework's multiplicative SmoothedValue that it stands in for: the same
// number of steps, the same curve to within the rounding of the C library's exp and log, and the target
// exactly at the end.
namespace
{
struct Glide
{
    const char* what;
    double sampleRate;
    double seconds;
    float from;
    float to;
    // a second target, set after retargetAfter steps (0: none)
    int retargetAfter;
    float retargetTo;
};

const Glide glides[] = {
    { "down at 48 kHz", 48000.0, 0.02, 8000.0f, 600.0f, 0, 0.0f },
    { "up from the floor", 48000.0, 0.02, 20.0f, 12000.0f, 0, 0.0f },
    { "a small step at 44.1 kHz", 44100.0, 0.02, 1000.0f, 1001.0f, 0, 0.0f },
    { "turned back within the glide", 48000.0, 0.02, 8000.0f, 600.0f, 300, 12000.0f },
    { "at the highest rate", 1536000.0, 0.02, 300.0f, 9000.0f, 0, 0.0f },
    { "no ramp: a jump", 48000.0, 0.0, 8000.0f, 600.0f, 0, 0.0f },
    { "the same target again", 48000.0, 0.02, 5000.0f, 5000.0f, 0, 0.0f },
};
} // namespace

TEST (MultiplicativeSmoother, GlidesAsTheFrameworksSmootherDoes)
{
    for (const auto& glide : glides)
    {
        SCOPED_TRACE (glide.what);
        MultiplicativeSmoother ours { glide.from };
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> theirs { glide.from };
        ours.reset (glide.sampleRate, glide.seconds);
        theirs.reset (glide.sampleRate, glide.seconds);
        ours.setTargetValue (glide.to);
        theirs.setTargetValue (glide.to);

        const int steps = static_cast<int> (std::floor (glide.seconds * glide.sampleRate)) + 4;
        const int total = steps + glide.retargetAfter;
        // a ratio a unit apart from the C library's drifts by up to a unit a step
        const float drift = 2.0f * static_cast<float> (total) * std::numeric_limits<float>::epsilon();
        for (int n = 0; n < total; ++n)
        {
            if (glide.retargetAfter > 0 && n == glide.retargetAfter)
            {
                ours.setTargetValue (glide.retargetTo);
                theirs.setTargetValue (glide.retargetTo);
            }
            ASSERT_EQ (ours.isSmoothing(), theirs.isSmoothing()) << "step " << n;
            const float expected = theirs.getNextValue();
            const float value = ours.getNextValue();
            ASSERT_NEAR (value, expected, drift * expected) << "step " << n;
            if (!theirs.isSmoothing())
            {
                ASSERT_EQ (value, theirs.getTargetValue()) << "step " << n;
            }
        }
        EXPECT_FALSE (ours.isSmoothing());
        EXPECT_EQ (ours.getCurrentValue(), ours.getTargetValue());
    }
}
