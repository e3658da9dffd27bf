#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A play head that reports whatever position it is given; fields left empty are absent, and
// without a position the host says nothing at all.
class FixedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!hasPosition)
            return {};
        return info;
    }

    bool hasPosition = true;
    PositionInfo info;
};
