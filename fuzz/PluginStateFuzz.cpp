/*
 * Returns the shared processor to its baseline and saves, feeds the bytes to setStateInformation,
 * then saves again. It reports the first problem in this order: parameters out of range, a
 * malformed saved state, a rejected blob that changed the saved state, and a state that does not
 * restore to itself. mustBeRejected repeats the wrapper's acceptance rules so that the third check
 * knows which blobs count as rejected.
 */
#include "fuzz/PluginStateFuzz.h"

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/StateChecks.h"
#include "state/Utf8Repair.h"

namespace
{
// The wrapper's own rules: more than 8 bytes, the magic, a positive length,
// then XML text (broken UTF-8 repaired) whose root becomes a "PARAMS" tree.
bool mustBeRejected (const uint8_t* data, size_t size)
{
    if (size <= 8 || std::memcmp (data, "VC2!", 4) != 0)
        return true;

    // Bytes 4 to 7 are read as a little-endian signed length.
    const auto length = (int32_t)juce::ByteOrder::littleEndianInt (data + 4);

    if (length <= 0)
        return true;

    // The length is clipped to the bytes present. For example, a 20-byte blob claiming 100 bytes
    // parses 12.
    const int available = (int)juce::jmin (size - 8, (size_t)std::numeric_limits<int>::max());
    const auto xml = juce::parseXML (
        Utf8Repair::textFromUtf8 (reinterpret_cast<const char*> (data) + 8, juce::jmin (available, (int)length)));

    return xml == nullptr || !juce::ValueTree::fromXml (*xml).hasType ("PARAMS");
}
} // namespace

juce::String PluginStateFuzz::run (const uint8_t* data, size_t size)
{
    auto& environment = FuzzEnvironment::get();
    auto& processor = environment.processor();
    environment.restoreBaseline();

    const auto before = StateChecks::save (processor);
    processor.setStateInformation (data, (int)size);
    const auto after = StateChecks::save (processor);

    auto problem = StateChecks::describeParameterProblem (processor);

    if (problem.isEmpty())
        problem = StateChecks::describeSavedStateProblem (processor, after);

    // Only rejected blobs must leave the state as it was, since an accepted blob may still change
    // nothing.
    if (problem.isEmpty() && after != before && mustBeRejected (data, size))
        problem = "a rejected blob changed the state: " + StateChecks::describeDifference (before, after);

    if (problem.isEmpty())
        problem = StateChecks::describeRoundTripProblem (processor, after);

    return problem;
}
