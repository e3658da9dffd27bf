#pragma once

#include <random>
#include <vector>

// numSamples of white noise, uniform in -amplitude..amplitude; the same seed gives the same block.
inline std::vector<float> makeNoise (int numSamples, float amplitude, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    std::vector<float> samples (static_cast<size_t> (numSamples));
    for (auto& sample : samples)
        sample = distribution (generator);
    return samples;
}
