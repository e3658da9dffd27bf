#pragma once

#include "processor/SuperSawZQ7Processor.h"

// Invariants of the processor's parameters and saved state that every outside
// input must leave intact. Each check returns an empty string when all holds,
// otherwise a description of the first broken rule.
namespace StateChecks
{
juce::MemoryBlock save (SuperSawZQ7Processor& processor);

// Every parameter's plain value finite and inside its range.
juce::String describeParameterProblem (SuperSawZQ7Processor& processor);

// A blob as the processor writes it: the framework's wrapper with a consistent
// length and closing zero, single-line XML, a "PARAMS" root with "presetName"
// and the current mapping text, and a child for every parameter whose value
// restores to what the parameter holds now.
juce::String describeSavedStateProblem (SuperSawZQ7Processor& processor, const juce::MemoryBlock& blob);

// Restoring a saved blob and saving again gives the same bytes.
juce::String describeRoundTripProblem (SuperSawZQ7Processor& processor, const juce::MemoryBlock& blob);

// The first differing byte of two blobs, for failure texts.
juce::String describeDifference (const juce::MemoryBlock& before, const juce::MemoryBlock& after);
} // namespace StateChecks
