#include "presets/FactoryPreset.h"
#include "tests/presets/PresetTestSupport.h"

#include <set>

namespace
{
const std::set<juce::String> gateGroup { "gateOn", "gatePattern", "gateRate", "gateDepth", "gateSmooth" };
const std::set<size_t> recordsWithGate { 11, 16, 20 };

std::set<juce::String> layoutIds (PresetTesting::ParameterHost& host)
{
    std::set<juce::String> ids;

    for (auto* p : host.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            ids.insert (ranged->paramID);

    return ids;
}

float valueOf (const FactoryPreset& preset, const juce::String& id)
{
    for (const auto& [key, value] : preset.values)
        if (key == id)
            return value;

    ADD_FAILURE() << preset.name << " has no " << id;
    return 0.0f;
}
} // namespace

TEST (FactoryPresets, TableIsBuiltOnceAndHolds23Records)
{
    const auto& first = getFactoryPresets();
    const auto& second = getFactoryPresets();
    EXPECT_EQ (&first, &second);
    EXPECT_EQ (first.size(), 23u);
}

TEST (FactoryPresets, EveryRecordCoversTheLayoutWithTheGateGroupOnlyWhereListed)
{
    PresetTesting::ParameterHost host;
    const auto allIds = layoutIds (host);
    std::set<juce::String> withoutGate;
    std::set_difference (allIds.begin(), allIds.end(), gateGroup.begin(), gateGroup.end(),
        std::inserter (withoutGate, withoutGate.begin()));

    const auto& presets = getFactoryPresets();

    for (size_t index = 0; index < presets.size(); ++index)
    {
        const auto& preset = presets[index];
        SCOPED_TRACE (preset.name.toStdString());

        std::set<juce::String> ids;

        for (const auto& pair : preset.values)
            EXPECT_TRUE (ids.insert (pair.first).second) << "duplicate id " << pair.first;

        const bool hasGate = recordsWithGate.count (index) > 0;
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

            EXPECT_EQ (parameter->getNormalisableRange().snapToLegalValue (value), value) << preset.name << ": " << id;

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
        EXPECT_TRUE (preset.name.startsWith ("Q7 ")) << preset.name;
        EXPECT_TRUE (names.insert (preset.name).second) << preset.name;
    }
}

struct TableEntry
{
    size_t index;
    const char* name;
    const char* category;
    const char* id;
    float value;
};

class FactoryPresetEntry : public ::testing::TestWithParam<TableEntry>
{
};

TEST_P (FactoryPresetEntry, HoldsTheValueOfTheTable)
{
    const auto& entry = GetParam();
    const auto& preset = getFactoryPresets().at (entry.index);
    EXPECT_EQ (preset.name, entry.name);
    EXPECT_EQ (preset.category, entry.category);
    EXPECT_EQ (valueOf (preset, entry.id), entry.value);
}

INSTANTIATE_TEST_SUITE_P (FactoryPresets, FactoryPresetEntry,
    ::testing::Values (TableEntry { 0, "Q7 Init", "Init", "cutoff", 8000.0f },
        TableEntry { 2, "Q7 Psy Lead", "Lead", "cutoff", 11000.0f },
        TableEntry { 4, "Q7 Full-On Psy Lead", "Lead", "gain", 0.72f },
        TableEntry { 9, "Q7 Classic Pluck", "Pluck", "filterSlope", 0.0f },
        TableEntry { 11, "Q7 Gated Trance Chords", "Pluck", "gatePattern", 2.0f },
        TableEntry { 12, "Q7 Warm Pad", "Pad", "release", 4.0f },
        TableEntry { 13, "Q7 Ethereal Pad", "Pad", "voiceCount", 11.0f },
        TableEntry { 16, "Q7 Offbeat Pump Pad", "Pad", "gateSmooth", 0.45f },
        TableEntry { 18, "Q7 Tremolo Pad", "Pad", "lfoShape", 1.0f },
        TableEntry { 18, "Q7 Tremolo Pad", "Pad", "lfoAmp", 0.5f },
        TableEntry { 19, "Q7 Bass", "Bass", "voiceCount", 3.0f },
        TableEntry { 20, "Q7 Canonic Bass", "Bass", "gateOn", 0.0f },
        TableEntry { 20, "Q7 Canonic Bass", "Bass", "gateDepth", 0.0f },
        TableEntry { 21, "Q7 Riser FX", "FX", "lfoSync", 0.0f },
        TableEntry { 22, "Q7 Noise Sweep", "FX", "attack", 3.0f },
        TableEntry { 22, "Q7 Noise Sweep", "FX", "decay", 4.0f },
        TableEntry { 22, "Q7 Noise Sweep", "FX", "sustain", 1.0f },
        TableEntry { 22, "Q7 Noise Sweep", "FX", "release", 1.5f },
        TableEntry { 22, "Q7 Noise Sweep", "FX", "cutoff", 2000.0f },
        TableEntry { 22, "Q7 Noise Sweep", "FX", "gain", 0.45f }));

TEST (FactoryPresets, CategoriesAreDistinctAndSortedIgnoringCase)
{
    const juce::StringArray expected { "Bass", "FX", "Init", "Lead", "Pad", "Pluck" };
    EXPECT_EQ (getFactoryPresetCategories(), expected);
    EXPECT_EQ (getFactoryPresetCategories(), expected);

    for (const auto& preset : getFactoryPresets())
        EXPECT_TRUE (expected.contains (preset.category)) << preset.name;
}
