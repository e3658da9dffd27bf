#pragma once

#include "processor/SuperSawZQ7Processor.h"

// Reaches the processor's private audio-path members for tests that need to
// poison an effect or read what the voices are handed.
class SuperSawZQ7ProcessorTestAccess
{
public:
    static juce::Synthesiser& synth (SuperSawZQ7Processor& p) { return p.synth; }
    static StereoChorus& chorus (SuperSawZQ7Processor& p) { return p.chorus; }
    static FdnReverb& reverb (SuperSawZQ7Processor& p) { return p.reverb; }
    static const std::vector<float>& lfoSamples (SuperSawZQ7Processor& p) { return p.lfoSamples; }
    static const LfoBufferView& lfoView (SuperSawZQ7Processor& p) { return p.lfoView; }
    static juce::SmoothedValue<float>& gainSmoother (SuperSawZQ7Processor& p) { return p.outputGainSmoother; }
    static void applyOutputStage (SuperSawZQ7Processor& p, juce::AudioBuffer<float>& b) { p.applyOutputStage (b); }
};
