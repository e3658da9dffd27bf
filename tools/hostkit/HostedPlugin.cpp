/*
 * Wraps one VST3 plug-in instance for a test host. load finds the bundle's classes, creates the
 * first, and points it at this object's own play head. prepare must succeed before processBlock or
 * render, and each processed block advances that play head. render splits a MIDI phrase into
 * blocks through eventsOfBlock and gathers the output channels. Parameters are found by the VST3
 * id the client derives from a string id, or by name, and are set as host automation.
 */
#include "tools/hostkit/HostedPlugin.h"

#include "tools/hostkit/Vst3Module.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& bundle, juce::String& error)
{
    if (!bundle.exists())
    {
        error = "no plug-in at " + bundle.getFullPathName();
        return nullptr;
    }

    // The framework's Linux hosting finds the shared object inside a bundle itself; on Windows it loads the path
    // it is given as the DLL, so a bundle folder is resolved to its module file here, as Windows hosts do.
    auto module = bundle;
#if JUCE_WINDOWS
    if (bundle.isDirectory())
        module = juce::File (juce::String (Vst3Module::moduleFileOf (bundle.getFullPathName().toStdString())));
#endif

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, module.getFullPathName());
    if (types.isEmpty())
    {
        error = "no VST3 class found in " + module.getFullPathName();
        return nullptr;
    }

    std::unique_ptr<HostedPlugin> hosted (new HostedPlugin());
    hosted->description = *types.getFirst();
    // The instance is created at these values; prepare sets the real rate and block size before
    // any processing.
    hosted->instance = format.createInstanceFromDescription (hosted->description, 48000.0, 512, error);
    if (hosted->instance == nullptr)
    {
        // The framework can fail without a message, so a generic one is filled in.
        if (error.isEmpty())
            error = "the plug-in could not be instantiated";
        return nullptr;
    }
    // The play head lives in this object, so the instance holds a pointer into it; see the
    // destructor.
    hosted->instance->setPlayHead (&hosted->playHead);
    return hosted;
}

HostedPlugin::~HostedPlugin()
{
    if (instance != nullptr)
    {
        release();
        // playHead is declared after instance and so is destroyed first, which is why the
        // instance's pointer to it is cleared here.
        instance->setPlayHead (nullptr);
    }
}

bool HostedPlugin::prepare (double rate, int blockSize, int outputChannels)
{
    // A second prepare first releases the earlier one, so a failure below leaves the plug-in
    // unprepared.
    release();

    auto layout = instance->getBusesLayout();
    if (layout.outputBuses.isEmpty())
        return false;
    // canonicalChannelSet gives mono for 1 and stereo for 2, set on the first output bus.
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (outputChannels);
    if (!instance->setBusesLayout (layout))
        return false;

    instance->setRateAndBufferSizeDetails (rate, blockSize);
    instance->prepareToPlay (rate, blockSize);
    sampleRate = rate;
    maximumBlockSize = blockSize;
    prepared = true;
    return true;
}

void HostedPlugin::release()
{
    if (prepared)
        instance->releaseResources();
    prepared = false;
}

void HostedPlugin::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    jassert (prepared && buffer.getNumSamples() <= maximumBlockSize);
    instance->processBlock (buffer, midi);
    // The play head moves after the block, so the plug-in sees the position of the block's start.
    playHead.advance (buffer.getNumSamples(), sampleRate);
}

juce::AudioBuffer<float> HostedPlugin::render (const juce::MidiBuffer& events, int numSamples, int blockSize)
{
    // The block size is held to 1 up to the prepared size: 2048 with 512 prepared gives 512, and 0
    // gives 1.
    blockSize = juce::jlimit (1, juce::jmax (1, maximumBlockSize), blockSize);
    // One buffer serves as both input and output, so it needs the larger of the two channel
    // counts.
    const int channels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    juce::AudioBuffer<float> output (instance->getTotalNumOutputChannels(), juce::jmax (0, numSamples));
    output.clear();
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer blockEvents;

    // 1000 samples in blocks of 512 run as 512 then 488; a numSamples of zero or less renders no
    // block.
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int n = juce::jmin (blockSize, numSamples - start);
        // Shrinking for the last block keeps the allocation, and the contents are cleared on the
        // next line.
        block.setSize (channels, n, false, false, true);
        block.clear();
        eventsOfBlock (events, start, n, blockEvents);

        processBlock (block, blockEvents);
        // Only the output channels are kept, each one copied from the block channel of the same
        // index.
        for (int c = 0; c < output.getNumChannels(); ++c)
            output.copyFrom (c, start, block, c, 0, n);
    }
    return output;
}

juce::StringArray HostedPlugin::getVst3ProgramNames()
{
    struct ComponentFinder : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } finder;
    instance->getExtensions (finder);

    juce::StringArray names;
    Steinberg::Vst::IUnitInfo* units = nullptr;
    // No VST3 component, or no unit info interface, gives an empty list.
    if (finder.component == nullptr
        || finder.component->queryInterface (
               INLINE_UID_OF (Steinberg::Vst::IUnitInfo), reinterpret_cast<void**> (&units))
            != Steinberg::kResultOk
        || units == nullptr)
        return names;

    for (Steinberg::int32 list = 0; list < units->getProgramListCount(); ++list)
    {
        Steinberg::Vst::ProgramListInfo info {};
        if (units->getProgramListInfo (list, info) != Steinberg::kResultTrue)
            continue;
        for (Steinberg::int32 i = 0; i < info.programCount; ++i)
        {
            Steinberg::Vst::String128 name {};
            // Each name comes as a fixed UTF-16 buffer; programs whose name cannot be read are
            // skipped.
            if (units->getProgramName (info.id, i, name) == Steinberg::kResultTrue)
                names.add (juce::String (
                    juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))));
        }
    }
    // Releases the reference that queryInterface added.
    units->release();
    return names;
}

void HostedPlugin::eventsOfBlock (const juce::MidiBuffer& events, int start, int numSamples, juce::MidiBuffer& block)
{
    block.clear();
    // The range is half-open: with start 512 and 488 samples, an event at 600 goes to 88, and one
    // at 1000 is left for the next block.
    for (const auto event : events)
        if (event.samplePosition >= start && event.samplePosition < start + numSamples)
            block.addEvent (event.getMessage(), event.samplePosition - start);
}

juce::MemoryBlock HostedPlugin::getState()
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

void HostedPlugin::setState (const juce::MemoryBlock& state)
{
    instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
}

const juce::Array<juce::AudioProcessorParameter*>& HostedPlugin::getParameters() const
{
    return instance->getParameters();
}

juce::String HostedPlugin::vst3ParameterIdFor (const juce::String& stringId)
{
    // The client hashes the id and clears the top bit for hosts that dislike negative ids.
    const auto hash = static_cast<juce::uint32> (stringId.hashCode()) & 0x7fffffffu;
    // The hash is turned into its decimal text, which is the form getParameterID is compared
    // against.
    return juce::String (hash);
}

juce::AudioProcessorParameter* HostedPlugin::findParameter (const juce::String& stringId) const
{
    const auto wanted = vst3ParameterIdFor (stringId);
    // Parameters that are not hosted parameters carry no id and are skipped.
    for (auto* p : getParameters())
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (withId->getParameterID() == wanted)
                return p;
    return nullptr;
}

juce::AudioProcessorParameter* HostedPlugin::findParameterByName (const juce::String& name) const
{
    for (auto* p : getParameters())
        if (p->getName (1024) == name)
            return p;
    return nullptr;
}

bool HostedPlugin::setParameter (const juce::String& stringId, float normalisedValue)
{
    auto* p = findParameter (stringId);
    if (p == nullptr)
        return false;
    // Out-of-range values are clamped, so 1.3 becomes 1.0.
    p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalisedValue));
    return true;
}

bool HostedPlugin::setParameterFromText (const juce::String& stringId, const juce::String& text)
{
    auto* p = findParameter (stringId);
    if (p == nullptr)
        return false;
    // The parameter parses the text itself, and the result is clamped the same way.
    p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, p->getValueForText (text)));
    return true;
}
