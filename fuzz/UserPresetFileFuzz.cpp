/*
 * Feeds raw bytes into the user-preset loading path: writes them to the file for a fixed preset
 * name, loads that into the shared processor reset to its baseline, then applies the StateChecks
 * in turn, each only while no earlier problem was found. The file is deleted before returning, and
 * an empty result means every check passed.
 */
#include "fuzz/UserPresetFileFuzz.h"

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/StateChecks.h"
#include "state/SavedXmlReader.h"

namespace
{
const char* const presetName = "Fuzz Preset";

// What any reader must refuse: text that is no XML document with a "PARAMS" root.
bool mustBeRefused (const juce::File& file)
{
    // from the text alone, so that the check itself resolves nothing beside the file
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    // Uses the plug-in's text decoding but the framework's parser, so refusal is judged apart from
    // the plug-in's own reader.
    const auto xml = juce::parseXML (SavedXmlReader::decodeText (data));
    return xml == nullptr || !xml->hasTagName ("PARAMS");
}
} // namespace

juce::String UserPresetFileFuzz::run (const uint8_t* data, size_t size)
{
    auto& environment = FuzzEnvironment::get();
    auto& processor = environment.processor();
    // Resetting first makes before reflect only the baseline, not an earlier input.
    environment.restoreBaseline();

    const auto file = processor.presetStore.getUserPresetFile (presetName);

    if (!file.replaceWithData (data, size))
        return "cannot write " + file.getFullPathName();

    const auto before = StateChecks::save (processor);
    const auto mappingsBefore = processor.midiLearnManager.getMappingsAsText();

    processor.presetStore.loadUserPresetFile (presetName);

    const auto after = StateChecks::save (processor);
    auto problem = StateChecks::describeParameterProblem (processor);

    if (problem.isEmpty())
        problem = StateChecks::describeSavedStateProblem (processor, after);

    if (problem.isEmpty() && processor.midiLearnManager.getMappingsAsText() != mappingsBefore)
        problem = "loading a preset file changed the MIDI-learn mappings";

    // A change counts as a fault only when the file is no PARAMS document.
    if (problem.isEmpty() && after != before && mustBeRefused (file))
        problem
            = "a file that is no PARAMS document changed the state: " + StateChecks::describeDifference (before, after);

    if (problem.isEmpty())
        problem = StateChecks::describeRoundTripProblem (processor, after);

    if (problem.isEmpty())
        problem = StateChecks::describePresetRoundTripProblem (processor, "Fuzz Preset Saved Again");

    file.deleteFile();
    return problem;
}
