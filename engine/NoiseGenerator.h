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
        seed = static_cast<std::int64_t> ((static_cast<std::uint64_t> (seed) * 0x5deece66dULL + 11) & 0xffffffffffffULL);
        const auto value = static_cast<float> (static_cast<std::uint32_t> (seed >> 16))
            / (static_cast<float> (std::numeric_limits<std::uint32_t>::max()) + 1.0f);
        return value == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : value;
    }

private:
    std::int64_t seed = 0;
};
