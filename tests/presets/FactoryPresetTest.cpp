/*
 * Checks the factory preset table returned by getFactoryPresets() against the live parameter
 * layout and against the separate copy in FactoryPresetTable. ParameterHost supplies the layout,
 * and each test reads the same shared table. The tests cover the table's size and identity, full
 * id coverage (the gate parameters appear only in listed records), legal values, name prefix and
 * uniqueness, and the category list. A parameterised suite compares each record field by field
 * with its table row.
 */
#include "presets/FactoryPreset.h"
#include "tests/presets/FactoryPresetTable.h"
#include "tests/presets/PresetTestSupport.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
const std::set<juce::String> gateGroup { "gateOn", "gatePattern", "gateRate", "gateDepth", "gateSmooth" };
// Indices into getFactoryPresets() of the only records expected to list the gate parameters; every
// other record must list the layout minus gateGroup.
const std::set<size_t> recordsWithGate { 11, 16, 20 };

// Collects the paramID of each parameter that is a RangedAudioParameter; any other kind of
// parameter is skipped, so it never counts toward coverage.
std::set<juce::String> layoutIds (PresetTesting::ParameterHost& host)
{
    std::set<juce::String> ids;

    for (auto* p : host.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            ids.insert (ranged->paramID);

    return ids;
}
} // namespace

TEST (FactoryPresets, TableIsBuiltOnceAndHolds23Records)
{
    const auto& first = getFactoryPresets();
    const auto& second = getFactoryPresets();
    // Equal addresses show that both calls return one shared table rather than building a new one
    // each time.
    EXPECT_EQ (&first, &second);
    EXPECT_EQ (first.size(), 23u);
}

TEST (FactoryPresets, EveryRecordCoversTheLayoutWithTheGateGroupOnlyWhereListed)
{
    PresetTesting::ParameterHost host;
    const auto allIds = layoutIds (host);
    std::set<juce::String> withoutGate;
    // std::set_difference needs sorted inputs, and std::set iterates in its own order, so both
    // sets qualify.
    std::set_difference (allIds.begin(), allIds.end(), gateGroup.begin(), gateGroup.end(),
        std::inserter (withoutGate, withoutGate.begin()));

    const auto& presets = getFactoryPresets();

    for (size_t index = 0; index < presets.size(); ++index)
    {
        const auto& preset = presets[index];
        SCOPED_TRACE (preset.name.toStdString());

        std::set<juce::String> ids;

        // insert() returns false in .second when the id is already present, so any repeated id
        // fails here even though the set collapses it.
        for (const auto& pair : preset.values)
            EXPECT_TRUE (ids.insert (pair.first).second) << "duplicate id " << pair.first;

        const bool hasGate = recordsWithGate.count (index) > 0;
        // The size check catches repeats that the set comparison below cannot see, because the set
        // holds each id only once.
        EXPECT_EQ (preset.values.size(), hasGate ? allIds.size() : withoutGate.size());
        EXPECT_EQ (ids, hasGate ? allIds : withoutGate);
    }
}

TEST (FactoryPresets, EveryValueIsLegalForItsParameter)
{
    PresetTesting::ParameterHost host;

    for (const auto& preset : getFactoryPresets())
    {
        for (const auto& [id, value] : preset.values)
        {
            auto* parameter = host.state.getParameter (id);
            ASSERT_NE (parameter, nullptr) << preset.name << ": " << id;

            // snapToLegalValue clamps into the range and rounds to its interval, so equality means
            // the value is in range and on a legal step.
            EXPECT_EQ (parameter->getNormalisableRange().snapToLegalValue (value), value) << preset.name << ": " << id;

            // For a continuous parameter, getNumSteps() returns the largest int, so any smaller
            // count marks a stepped parameter whose value must be whole.
            if (parameter->isDiscrete() || parameter->isBoolean() || parameter->getNumSteps() < 0x7fffffff)
            {
                EXPECT_EQ (std::round (value), value) << preset.name << ": " << id;
            }
        }
    }
}

TEST (FactoryPresets, NamesAreUniqueAndCarryThePrefix)
{
    std::set<juce::String> names;

    for (const auto& preset : getFactoryPresets())
    {
        // The prefix is three characters long, which is why the test-name generator below strips
        // it with substring (3).
        EXPECT_TRUE (preset.name.startsWith ("Q7 ")) << preset.name;
        EXPECT_TRUE (names.insert (preset.name).second) << preset.name;
    }
}

// Exists only to carry the record index into TEST_P.
class FactoryPresetRecord : public ::testing::TestWithParam<size_t>
{
};

// Every record against the independent copy of the table: its place, name, category, which
// parameters it lists and each listed value exactly (the nearest float to the printed decimal).
TEST_P (FactoryPresetRecord, HoldsEveryValueOfTheTableInItsPlace)
{
    const size_t index = GetParam();
    const auto& expected = FactoryPresetTable::rows.at (index);
    const auto& presets = getFactoryPresets();
    // The sizes are compared first so that presets.at (index) cannot throw when the two tables
    // disagree in length.
    ASSERT_EQ (presets.size(), FactoryPresetTable::rows.size());
    const auto& preset = presets.at (index);

    EXPECT_EQ (preset.name, expected.name);
    EXPECT_EQ (preset.category, expected.category);
    EXPECT_EQ (preset.values.size(), (size_t)expected.numValues);

    int listed = 0;

    for (int column = 0; column < FactoryPresetTable::numColumns; ++column)
    {
        const juce::String id = FactoryPresetTable::columnIds[(size_t)column];
        const float value = expected.values[(size_t)column];
        const auto found = std::find_if (
            preset.values.begin(), preset.values.end(), [&] (const auto& pair) { return pair.first == id; });

        // A NaN cell in the table marks a parameter the record must not list.
        if (std::isnan (value))
        {
            EXPECT_EQ (found, preset.values.end()) << id << " is listed";
            continue;
        }

        ++listed;

        if (found == preset.values.end())
            ADD_FAILURE() << id << " is not listed";
        else
            EXPECT_EQ (found->second, value) << id;
    }

    // Together with the size check above, this makes the table's numValues agree with its non-NaN
    // cells.
    EXPECT_EQ (listed, expected.numValues);
}

INSTANTIATE_TEST_SUITE_P (FactoryPresets, FactoryPresetRecord, ::testing::Range<size_t> (0, 23),
    [] (const ::testing::TestParamInfo<size_t>& info)
    {
        // A record at index 5 named "Q7 Big Lead" would become "record5_Big Lead", and the filter
        // below drops the space to give "record5_BigLead", since gtest names allow only letters,
        // digits and underscores.
        juce::String name = "record" + juce::String ((int)info.param) + "_"
            + juce::String (FactoryPresetTable::rows.at (info.param).name).substring (3);
        return name.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_").toStdString();
    });

TEST (FactoryPresets, CategoriesAreDistinctAndSortedIgnoringCase)
{
    const juce::StringArray expected { "Bass", "FX", "Init", "Lead", "Pad", "Pluck" };
    // The second call must give the same list, so the result cannot change between calls.
    EXPECT_EQ (getFactoryPresetCategories(), expected);
    EXPECT_EQ (getFactoryPresetCategories(), expected);

    for (const auto& preset : getFactoryPresets())
        EXPECT_TRUE (expected.contains (preset.category)) << preset.name;
}
