#include "processor/SuperSawZQ7Processor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

juce::AudioProcessor::BusesLayout outputOnly (const Set& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (output);
    return layout;
}

class ProcessorAnswers : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    SuperSawZQ7Processor processor;
};
} // namespace

TEST_F (ProcessorAnswers, IdentityTailAndMidi)
{
    EXPECT_EQ (processor.getName(), "Kelvo Trance Synth");
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 8.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getBypassParameter(), nullptr); // the client adds the host's bypass
}

TEST_F (ProcessorAnswers, OneNamedProgramThatCannotBeChanged)
{
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");

    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
}

TEST_F (ProcessorAnswers, StartsWithOneStereoOutputAndNoInput)
{
    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 1);
    auto* bus = processor.getBus (false, 0);
    EXPECT_EQ (bus->getName(), "Output");
    EXPECT_EQ (bus->getCurrentLayout(), Set::stereo());
    EXPECT_TRUE (bus->isEnabledByDefault());
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

TEST_F (ProcessorAnswers, ParameterStateHoldsEveryParameter)
{
    EXPECT_EQ (processor.valueTreeState.state.getType().toString(), "PARAMS");
    EXPECT_EQ (processor.getParameters().size(), 41);
    EXPECT_EQ (processor.valueTreeState.undoManager, nullptr);
}

TEST_F (ProcessorAnswers, BusLayoutTable)
{
    struct Case
    {
        const char* what;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    };
    auto withInput = [] (const Set& input, const Set& output)
    {
        auto layout = outputOnly (output);
        layout.inputBuses.add (input);
        return layout;
    };
    const Case cases[] = {
        { "stereo", outputOnly (Set::stereo()), true },
        { "mono", outputOnly (Set::mono()), true },
        { "stereo with an input bus", withInput (Set::stereo(), Set::stereo()), true },
        { "mono with a surround input", withInput (Set::create5point1(), Set::mono()), true },
        { "disabled output", outputOnly (Set::disabled()), false },
        { "no output bus", {}, false },
        { "5.1", outputOnly (Set::create5point1()), false },
        { "quadraphonic", outputOnly (Set::quadraphonic()), false },
        { "one discrete channel", outputOnly (Set::discreteChannels (1)), false },
        { "two discrete channels", outputOnly (Set::discreteChannels (2)), false },
        { "single left channel", outputOnly (Set::channelSetWithChannels ({ Set::left })), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (c.layout), c.accepted) << c.what;
}

TEST_F (ProcessorAnswers, HostRequestedLayoutsGoThroughTheSameRule)
{
    EXPECT_TRUE (processor.checkBusesLayoutSupported (outputOnly (Set::mono())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (outputOnly (Set::create7point1())));
    EXPECT_TRUE (processor.setBusesLayout (outputOnly (Set::mono())));
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 1);
    EXPECT_FALSE (processor.setBusesLayout (outputOnly (Set::create5point1())));
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 1);
}
