/*
 * Queries a freshly constructed SuperSawZQ7Processor the way a host and the framework would. First
 * comes a table of questions, each a lambda whose answer is compared by both value and type. Then
 * comes a table of output layouts with whether isBusesLayoutSupported accepts each one. A stereo
 * or mono output bus is accepted whatever input bus comes with it. A missing or disabled output,
 * multichannel and discrete sets, and a lone left channel are refused. A last test shows that
 * checkBusesLayoutSupported and setBusesLayout follow the same rule.
 */
#include "processor/SuperSawZQ7Processor.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Set = juce::AudioChannelSet;

// One output bus and no input bus; the empty layout {} in the table has no buses at all.
juce::AudioProcessor::BusesLayout outputOnly (const Set& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (output);
    return layout;
}

// The GUI initialiser is declared before the processor, so it is constructed first and destroyed
// last.
class ProcessorAnswers : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    SuperSawZQ7Processor processor;
};
} // namespace

// What a freshly constructed processor tells the framework and the host, one row per question.
// Rows run in order on one processor, so the program rows also show that trying to change the
// program or rename it leaves the one "Default" program in place.
TEST_F (ProcessorAnswers, AnswersTheHostsQuestions)
{
    struct Case
    {
        const char* question;
        // Held as a var so that a row can expect a string, a number or a bool. The literal's type
        // matters: 8.0 is a double and 1 is an int.
        juce::var expected;
        std::function<juce::var (SuperSawZQ7Processor&)> answer;
    };

    // Rows run top to bottom on the same processor, so the rows after choosing program 3 and after
    // renaming see the state those calls left.
    const Case cases[] = {
        { "name", "Kelvo Trance Synth", [] (auto& p) { return juce::var (p.getName()); } },
        { "tail in seconds", 8.0, [] (auto& p) { return juce::var (p.getTailLengthSeconds()); } },
        { "accepts MIDI", true, [] (auto& p) { return juce::var (p.acceptsMidi()); } },
        { "produces MIDI", false, [] (auto& p) { return juce::var (p.producesMidi()); } },
        { "is a MIDI effect", false, [] (auto& p) { return juce::var (p.isMidiEffect()); } },
        // the client adds the host's bypass
        { "has its own bypass", false, [] (auto& p) { return juce::var (p.getBypassParameter() != nullptr); } },
        { "programs", 1, [] (auto& p) { return juce::var (p.getNumPrograms()); } },
        { "current program", 0, [] (auto& p) { return juce::var (p.getCurrentProgram()); } },
        { "program name", "Default", [] (auto& p) { return juce::var (p.getProgramName (0)); } },
        { "current program after choosing program 3", 0,
            [] (auto& p)
            {
                // Program 3 is out of range when there is a single program; the current program
                // must stay 0.
                p.setCurrentProgram (3);
                return juce::var (p.getCurrentProgram());
            } },
        { "program name after renaming it", "Default",
            [] (auto& p)
            {
                p.changeProgramName (0, "Renamed");
                return juce::var (p.getProgramName (0));
            } },
        { "input buses", 0, [] (auto& p) { return juce::var (p.getBusCount (true)); } },
        { "input channels", 0, [] (auto& p) { return juce::var (p.getTotalNumInputChannels()); } },
        { "output buses", 1, [] (auto& p) { return juce::var (p.getBusCount (false)); } },
        { "output bus name", "Output", [] (auto& p) { return juce::var (p.getBus (false, 0)->getName()); } },
        { "output bus is stereo", true,
            [] (auto& p) { return juce::var (p.getBus (false, 0)->getCurrentLayout() == Set::stereo()); } },
        { "output bus enabled by default", true,
            [] (auto& p) { return juce::var (p.getBus (false, 0)->isEnabledByDefault()); } },
        { "output channels", 2, [] (auto& p) { return juce::var (p.getTotalNumOutputChannels()); } },
        { "parameters", 41, [] (auto& p) { return juce::var (p.getParameters().size()); } },
        { "parameter state type", "PARAMS",
            [] (auto& p) { return juce::var (p.valueTreeState.state.getType().toString()); } },
        { "parameter state has undo", false,
            [] (auto& p) { return juce::var (p.valueTreeState.undoManager != nullptr); } },
        { "MIDI-learn timer running", true, [] (auto& p) { return juce::var (p.midiLearnManager.isTimerRunning()); } },
        { "MIDI-learn timer interval in ms", 16,
            [] (auto& p) { return juce::var (p.midiLearnManager.getTimerInterval()); } },
    };

    for (const auto& c : cases)
    {
        const auto answer = c.answer (processor);
        // equalsWithSameType fails when the types differ, so an int answer to the tail row would
        // fail even if it were 8.
        EXPECT_TRUE (answer.equalsWithSameType (c.expected))
            << c.question << ": " << answer.toString() << ", expected " << c.expected.toString();
    }
}

TEST_F (ProcessorAnswers, BusLayoutTable)
{
    struct Case
    {
        const char* what;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    };
    // Adds an input bus next to the output, to show that an input does not change the verdict.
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
    // Accepted, so the processor now has one output channel.
    EXPECT_TRUE (processor.setBusesLayout (outputOnly (Set::mono())));
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 1);
    // Refused, so the mono layout set just before stays and the channel count is still 1; this is
    // why these calls run in this order.
    EXPECT_FALSE (processor.setBusesLayout (outputOnly (Set::create5point1())));
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 1);
}
