/*
 * Helpers shared by processor tests: they look up and set parameters by ID through the processor's
 * value tree state as a host would, read plain values back, and gather a buffer's peak and
 * finiteness.
 */
#pragma once

#include "processor/SuperSawZQ7Processor.h"
#include "tests/support/FixedPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace ProcessorTest
{
// The ID must name an existing parameter; only debug builds check it.
inline juce::RangedAudioParameter& parameter (SuperSawZQ7Processor& p, const char* id)
{
    auto* param = p.valueTreeState.getParameter (id);
    jassert (param != nullptr);
    return *param;
}

// Sets a parameter from its plain value, as a host would.
inline void setPlain (SuperSawZQ7Processor& p, const char* id, float plain)
{
    auto& param = parameter (p, id);
    param.setValueNotifyingHost (param.convertTo0to1 (plain));
}

inline float plain (SuperSawZQ7Processor& p, const char* id)
{
    return p.valueTreeState.getRawParameterValue (id)->load();
}

struct BlockStats
{
    float peak = 0.0f;
    bool finite = true;
};

inline BlockStats statsOf (const juce::AudioBuffer<float>& buffer)
{
    BlockStats s;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float x = buffer.getSample (ch, i);
            // Once any sample is NaN or infinite, the finite flag stays false; std::max keeps the
            // old peak when given a NaN, so the peak alone would miss it.
            s.finite = s.finite && std::isfinite (x);
            s.peak = std::max (s.peak, std::abs (x));
        }
    }

    return s;
}
} // namespace ProcessorTest
