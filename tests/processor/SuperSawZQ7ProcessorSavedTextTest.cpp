// Every name the plug-in saves in a project must come back when the project is opened again.

#include "processor/SuperSawZQ7Processor.h"
#include "tests/processor/ProcessorTestHelpers.h"
#include "tests/support/SavedTextCases.h"

#include <gtest/gtest.h>

using namespace ProcessorTest;
using SavedTextCases::codePointsOf;

namespace
{
// Returns the processor's state as the host would store it in a project.
juce::MemoryBlock saveState (SuperSawZQ7Processor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restore (SuperSawZQ7Processor& p, const juce::MemoryBlock& blob)
{
    p.setStateInformation (blob.getData(), (int)blob.getSize());
}

class SavedText : public ::testing::TestWithParam<SavedTextCases::Case>
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

TEST_P (SavedText, ProjectSaveRestoresIntoAFreshInstance)
{
    SuperSawZQ7Processor processor;
    // A factory preset is given a changed cutoff, the case's name and one MIDI-learn mapping, so
    // parameters, name and mapping all travel in the state.
    processor.presetStore.loadFactoryPreset (12);
    setPlain (processor, "cutoff", 3500.0f);
    processor.presetStore.setCurrentPresetName (GetParam().writtenText());
    // Maps controller 74 to resonance's index; the restored state must list it as "74=resonance;".
    processor.midiLearnManager.assignMapping (74, processor.midiLearnManager.getParameterIndex ("resonance"));
    const auto blob = saveState (processor);

    // the text itself carries the name as it reads back, not a reference XML forbids
    const auto xml = juce::parseXML (
        juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int)blob.getSize() - 9));
    // The XML text is read past the block's first 8 bytes and without its last byte; the test
    // stops here if it does not parse.
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), GetParam().readBackText())
        << codePointsOf (xml->getStringAttribute ("presetName"));

    // A separate instance, so nothing carries over except through the saved block.
    SuperSawZQ7Processor fresh;
    restore (fresh, blob);

    EXPECT_EQ (fresh.presetStore.getCurrentPresetName(), GetParam().readBackText())
        << codePointsOf (fresh.presetStore.getCurrentPresetName());
    EXPECT_FLOAT_EQ (plain (fresh, "cutoff"), 3500.0f);
    EXPECT_EQ (fresh.midiLearnManager.getMappingsAsText(), "74=resonance;");

    // Every parameter, not just cutoff, must read back the same on the fresh instance.
    for (auto* p : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (p)->paramID;
        EXPECT_EQ (plain (fresh, id.toRawUTF8()), plain (processor, id.toRawUTF8())) << id;
    }
}

// Projects saved before such names were cleaned hold the framework's numeric references to them.
TEST_P (SavedText, StateWithTheFrameworksReferencesRestores)
{
    // Built by hand with the name set raw and wrapped by copyXmlToBinary, the way such an older
    // state reaches setStateInformation.
    juce::XmlElement state ("PARAMS");
    state.setAttribute ("presetName", GetParam().writtenText());
    state.setAttribute ("midiLearnMap", "1=cutoff;");
    auto* cutoff = state.createNewChildElement ("PARAM");
    cutoff->setAttribute ("id", "cutoff");
    cutoff->setAttribute ("value", 3500.0);
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (state, blob);

    SuperSawZQ7Processor processor;
    restore (processor, blob);

    EXPECT_EQ (processor.presetStore.getCurrentPresetName(), GetParam().readBackText())
        << codePointsOf (processor.presetStore.getCurrentPresetName());
    EXPECT_FLOAT_EQ (plain (processor, "cutoff"), 3500.0f);
    EXPECT_EQ (processor.midiLearnManager.getMappingsAsText(), "1=cutoff;");
}

// Runs both tests once for each case from SavedTextCases::all, each named by its label.
INSTANTIATE_TEST_SUITE_P (SuperSawZQ7Processor, SavedText, ::testing::ValuesIn (SavedTextCases::all()),
    [] (const auto& info) { return std::string (info.param.label); });
