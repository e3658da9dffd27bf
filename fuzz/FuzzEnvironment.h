#pragma once

#include "processor/SuperSawZQ7Processor.h"

#include <memory>

// What every fuzz target shares, built once per process: the framework's
// message manager, a home folder of its own (so user preset files land in a
// scratch folder, never in the user's), and one long-lived processor whose
// state a target returns to a known baseline before each input.
class FuzzEnvironment
{
public:
    static FuzzEnvironment& get();

    SuperSawZQ7Processor& processor() noexcept { return *sharedProcessor; }

    // A customised state (non-default values, a preset name, two mappings),
    // restored before each input so that inputs do not depend on each other.
    const juce::MemoryBlock& baselineState() const noexcept { return baseline; }
    void restoreBaseline();

    ~FuzzEnvironment();

private:
    FuzzEnvironment();

    juce::File scratchHome;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInitialiser;
    std::unique_ptr<SuperSawZQ7Processor> sharedProcessor;
    juce::MemoryBlock baseline;
};
