/*
 * Holds the fixed table of the five fuzz targets, pairing each name with its run function. The
 * libFuzzer driver looks one up by name and the replay tests walk the whole table.
 */
#include "fuzz/FuzzTargets.h"

#include "fuzz/BlockSequenceFuzz.h"
#include "fuzz/MidiLearnMapFuzz.h"
#include "fuzz/ParameterTextFuzz.h"
#include "fuzz/PluginStateFuzz.h"
#include "fuzz/UserPresetFileFuzz.h"

#include <cstring>
#include <iterator>

namespace
{
const FuzzTarget targets[] = {
    { "parameter_text", ParameterTextFuzz::run },
    { "midi_learn_map", MidiLearnMapFuzz::run },
    { "user_preset_file", UserPresetFileFuzz::run },
    { "plugin_state", PluginStateFuzz::run },
    { "block_sequence", BlockSequenceFuzz::run },
};
} // namespace

const FuzzTarget* getFuzzTargets (size_t& count)
{
    count = std::size (targets);
    return targets;
}

const FuzzTarget* findFuzzTarget (const char* name)
{
    // Exact, case-sensitive match. An unknown name returns null, and the driver aborts on that.
    for (const auto& target : targets)
        if (std::strcmp (target.name, name) == 0)
            return &target;
    return nullptr;
}
