/*
 * Reports the host-set transport in 4/4 and moves it on by each block the plug-in processes.
 */
#include "tools/hostkit/HostPlayHead.h"

#include <cmath>

juce::Optional<juce::AudioPlayHead::PositionInfo> HostPlayHead::getPosition() const
{
    PositionInfo info;
    info.setBpm (tempo);
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setPpqPosition (ppq);
    // A bar is four quarters, so ppq 9.5 gives a last bar start of 8.
    info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
    info.setTimeInSamples (timeInSamples);
    info.setIsPlaying (playing);
    return info;
}

void HostPlayHead::advance (int numSamples, double sampleRate)
{
    if (!playing || numSamples <= 0 || sampleRate <= 0.0)
        return;
    timeInSamples += numSamples;
    // Without a tempo only the sample time moves; at 120 bpm, 512 samples at 48000 Hz add 512 /
    // 48000 × 2 ≈ 0.0213 quarters.
    if (tempo.hasValue())
        ppq += static_cast<double> (numSamples) / sampleRate * (*tempo / 60.0);
}
