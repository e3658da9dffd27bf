#include "processor/SuperSawZQ7Processor.h"

SuperSawZQ7Processor::SuperSawZQ7Processor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, "PARAMS", createParameterLayout())
{
}

SuperSawZQ7Processor::~SuperSawZQ7Processor() = default;

const juce::String SuperSawZQ7Processor::getName() const { return "Kelvo Trance Synth"; }

void SuperSawZQ7Processor::prepareToPlay (double, int) {}

void SuperSawZQ7Processor::releaseResources() {}

void SuperSawZQ7Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
}

double SuperSawZQ7Processor::getTailLengthSeconds() const { return 8.0; }
bool SuperSawZQ7Processor::acceptsMidi() const { return true; }
bool SuperSawZQ7Processor::producesMidi() const { return false; }

juce::AudioProcessorEditor* SuperSawZQ7Processor::createEditor() { return nullptr; }
bool SuperSawZQ7Processor::hasEditor() const { return false; }

int SuperSawZQ7Processor::getNumPrograms() { return 1; }
int SuperSawZQ7Processor::getCurrentProgram() { return 0; }
void SuperSawZQ7Processor::setCurrentProgram (int) {}

// Hosts that check VST3 conformance reject an unnamed program in the program list.
const juce::String SuperSawZQ7Processor::getProgramName (int) { return "Default"; }
void SuperSawZQ7Processor::changeProgramName (int, const juce::String&) {}

void SuperSawZQ7Processor::getStateInformation (juce::MemoryBlock&) {}
void SuperSawZQ7Processor::setStateInformation (const void*, int) {}

bool SuperSawZQ7Processor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& main = layouts.getMainOutputChannelSet();
    return main == juce::AudioChannelSet::mono() || main == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SuperSawZQ7Processor();
}
