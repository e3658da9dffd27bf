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
// length and closing zero, single-line XML with only characters XML allows, a
// "PARAMS" root with "presetName" and the current mapping text, and a child for
// every parameter whose value restores to what the parameter holds now.
juce::String describeSavedStateProblem (SuperSawZQ7Processor& processor, const juce::MemoryBlock& blob);

// A blob the processor wrote passes the plug-in's own reader, and restoring it into a new
// instance gives the same parameters, preset name and mappings there.
juce::String describeRoundTripProblem (SuperSawZQ7Processor& processor, const juce::MemoryBlock& blob);

// The same for a preset file saved under name (the file is removed afterwards): no character
// XML forbids, accepted by the reader, and loaded into a new instance it gives the same
// parameters and the name.
juce::String describePresetRoundTripProblem (SuperSawZQ7Processor& processor, const juce::String& name);

// The first differing byte of two blobs, for failure texts.
juce::String describeDifference (const juce::MemoryBlock& before, const juce::MemoryBlock& after);
} // namespace StateChecks
