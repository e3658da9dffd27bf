#pragma once

#include <cstdint>
#include <limits>

// The framework's generator (juce::Random's linear congruence and its nextFloat) written inline: the same
// numbers from the same seed, without a call for every sample.
class NoiseGenerator
{
public:
    void setSeed (std::int64_t newSeed) noexcept { seed = newSeed; }

    // Uniform in [0, 1).
    float nextFloat() noexcept
    {
        seed = static_cast<std::int64_t> (step (static_cast<std::uint64_t> (seed)));
        return toFloat (static_cast<std::uint64_t> (seed));
    }

    // out[k] = (nextFloat() * 2 - 1) * gain for count numbers in a row. Four interleaved runs of the
    // sequence, each four numbers ahead of itself, so that no number waits on the one before.
    void fillBipolar (float* out, int count, float gain) noexcept
    {
        int k = 0;
        if (count >= 4)
        {
            std::uint64_t s0 = step (static_cast<std::uint64_t> (seed));
            std::uint64_t s1 = step (s0);
            std::uint64_t s2 = step (s1);
            std::uint64_t s3 = step (s2);
            std::uint64_t last = s3;
            for (; k + 4 <= count; k += 4)
            {
                out[k] = bipolar (s0, gain);
                out[k + 1] = bipolar (s1, gain);
                out[k + 2] = bipolar (s2, gain);
                out[k + 3] = bipolar (s3, gain);
                last = s3;
                s0 = (s0 * multiplier4 + increment4) & mask;
                s1 = (s1 * multiplier4 + increment4) & mask;
                s2 = (s2 * multiplier4 + increment4) & mask;
                s3 = (s3 * multiplier4 + increment4) & mask;
            }
            seed = static_cast<std::int64_t> (last);
        }
        for (; k < count; ++k)
            out[k] = (nextFloat() * 2.0f - 1.0f) * gain;
    }

private:
    static constexpr std::uint64_t multiplier = 0x5deece66dULL;
    static constexpr std::uint64_t increment = 11;
    static constexpr std::uint64_t mask = 0xffffffffffffULL;
    // Four steps at once: s' = m (m (m (m s + c) + c) + c) + c, modulo 2^48.
    static constexpr std::uint64_t multiplier2 = (multiplier * multiplier) & mask;
    static constexpr std::uint64_t increment2 = (multiplier * increment + increment) & mask;
    static constexpr std::uint64_t multiplier4 = (multiplier2 * multiplier2) & mask;
    static constexpr std::uint64_t increment4 = (multiplier2 * increment2 + increment2) & mask;

    static std::uint64_t step (std::uint64_t s) noexcept { return (s * multiplier + increment) & mask; }

    static float toFloat (std::uint64_t s) noexcept
    {
        const auto value = static_cast<float> (static_cast<std::uint32_t> (s >> 16))
            / (static_cast<float> (std::numeric_limits<std::uint32_t>::max()) + 1.0f);
        return value == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : value;
    }

    static float bipolar (std::uint64_t s, float gain) noexcept { return (toFloat (s) * 2.0f - 1.0f) * gain; }

    std::int64_t seed = 0;
};
