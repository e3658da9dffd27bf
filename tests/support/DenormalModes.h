#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

// The two floating-point environments the sound must agree in: the audio thread's, where processBlock
// flushes denormals to zero (FTZ and DAZ on x86, FZ on Arm), and plain IEEE arithmetic with gradual
// underflow, which every other thread and most tests have. A path-equality test runs in both, so that a
// path or a reference that leans on one of them shows.
namespace DenormalModes
{
enum class Mode
{
    ieee,
    flushed
};

inline const Mode both[] = { Mode::ieee, Mode::flushed };

inline const char* name (Mode mode)
{
    return mode == Mode::flushed ? "flushed" : "ieee";
}

inline std::ostream& operator<< (std::ostream& out, Mode mode)
{
    return out << name (mode);
}

// Whether this thread's arithmetic now flushes: a product that underflows into the denormal range comes
// out as zero, and a denormal operand counts as zero.
inline bool flushesDenormals()
{
    volatile float tiny = 1.0e-30f;
    volatile float scale = 1.0e-10f;
    volatile float denormal = 1.0e-40f;
    const float product = tiny * scale;
    const float passed = denormal * 1.0f;
    return product == 0.0f && passed == 0.0f;
}

// Puts the thread into a mode for its lifetime and gives the previous one back after. It checks that the
// mode took, so a test that claims to run flushed does.
class Scope
{
public:
    explicit Scope (Mode mode)
    {
        if (mode == Mode::flushed)
            guard.emplace();

        EXPECT_EQ (flushesDenormals(), mode == Mode::flushed) << "the thread is not in the " << name (mode) << " mode";
    }

private:
    std::optional<juce::ScopedNoDenormals> guard;
};
} // namespace DenormalModes
