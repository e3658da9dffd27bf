/*
 * Runs the audio path and the saved state. prepareToPlay sizes the LFO buffers and prepares the
 * voices and effects; each processBlock renders the global LFO into a shared view, lets the voices
 * render into a cleared buffer, then runs the trance gate, chorus and reverb, with sanitiseBuffer
 * zeroing non-finite samples and clamping between stages, before applyOutputStage applies smoothed
 * gain and a soft clip. State is written as XML in the framework's binary wrapper, with the preset
 * name and MIDI-learn map added, and read back through a screening parser.
 */
#include "processor/SuperSawZQ7Processor.h"

#include "editor/SuperSawZQ7ProcessorEditor.h"
#include "engine/AudioLimits.h"
#include "engine/SuperSawSound.h"
#include "engine/SuperSawVoice.h"
#include "processor/LfoSettings.h"
#include "state/SavedTreeReader.h"
#include "state/SavedXmlReader.h"
#include "state/Utf8Repair.h"
#include "state/XmlCharacters.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
// Each sanitising pass clamps to plus or minus this, so no later stage receives a sample larger
// than 16 in magnitude.
constexpr float sanitiseLimit = 16.0f;
// Compared with the peak taken before the soft clip, so a block can count as overloaded while its
// output stays below 1.
constexpr float overloadThreshold = 1.5f;
// At 48 kHz this gives floor(0.05 * 48000) = 2400 smoother steps.
constexpr double gainRampSeconds = 0.05;
constexpr int minimumLfoBufferSize = 4096;

bool isNonFinite (float x) noexcept
{
    return !std::isfinite (x);
}

void zeroNonFinite (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        if (isNonFinite (samples[i]))
            samples[i] = 0.0f;
}

void clampSamples (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = juce::jlimit (-sanitiseLimit, sanitiseLimit, samples[i]);
}
} // namespace

namespace
{
// True when every sample is +0 or -0: read as bits, so the loop vectorises.
bool isAllZero (const float* samples, int numSamples) noexcept
{
    // An empty range leaves bits at 0 and counts as all zero; a NaN, infinity or denormal sets a
    // bit below the sign bit and fails.
    std::uint32_t bits = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t b;
        std::memcpy (&b, samples + i, sizeof (b));
        bits |= b;
    }
    return (bits & 0x7fffffffu) == 0;
}
} // namespace

bool sanitiseBuffer (float* left, float* right, int numSamples) noexcept
{
    // An empty or negative count reports a finite block and touches nothing.
    if (numSamples <= 0)
        return false;

    // silence: the sum is zero and nothing needs clamping
    if (isAllZero (left, numSamples) && (right == nullptr || isAllZero (right, numSamples)))
        return false;

    // one running sum finds any NaN or infinity; an overflowing sum of finite samples counts too
    float sum = 0.0f;

    if (right != nullptr)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            sum += left[i];
            sum += right[i];
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            sum += left[i];
    }

    // A NaN in either channel makes the sum NaN, and an infinity makes it infinite or NaN, so one
    // test covers the whole block.
    const bool nonFinite = isNonFinite (sum);

    if (nonFinite)
    {
        zeroNonFinite (left, numSamples);
        if (right != nullptr)
            zeroNonFinite (right, numSamples);
    }

    // Clamping must follow the zeroing: a NaN fails both comparisons in jlimit and would pass
    // through unchanged, while an infinity just clamps to 16.
    clampSamples (left, numSamples);
    if (right != nullptr)
        clampSamples (right, numSamples);

    return nonFinite;
}

// The synthesiser takes ownership of these voices and the sound; each voice gets pointers to
// valueTreeState, lfoView and diagnostics.
SuperSawZQ7Processor::SuperSawZQ7Processor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , valueTreeState (*this, nullptr, "PARAMS", createParameterLayout())
    , presetStore (valueTreeState, "Dunovek", ".q7ss")
    , midiLearnManager (valueTreeState)
{
    for (int i = 0; i < numVoices; ++i)
        synth.addVoice (new SuperSawVoice (valueTreeState, &lfoView, &diagnostics));

    synth.addSound (new SuperSawSound());
    synth.setNoteStealingEnabled (true);

    // Looked up once by ID so the audio thread reads each setting with a single atomic load.
    gainParam = valueTreeState.getRawParameterValue ("gain");
    gateOnParam = valueTreeState.getRawParameterValue ("gateOn");
    gatePatternParam = valueTreeState.getRawParameterValue ("gatePattern");
    gateRateParam = valueTreeState.getRawParameterValue ("gateRate");
    gateDepthParam = valueTreeState.getRawParameterValue ("gateDepth");
    gateSmoothParam = valueTreeState.getRawParameterValue ("gateSmooth");
    chorusMixParam = valueTreeState.getRawParameterValue ("chorusMix");
    chorusRateParam = valueTreeState.getRawParameterValue ("chorusRate");
    chorusDepthParam = valueTreeState.getRawParameterValue ("chorusDepth");
    reverbMixParam = valueTreeState.getRawParameterValue ("reverbMix");
    reverbSizeParam = valueTreeState.getRawParameterValue ("reverbSize");

    lfoRateParam = valueTreeState.getRawParameterValue ("lfoRate");
    lfoSyncParam = valueTreeState.getRawParameterValue ("lfoSync");
    lfoDivisionParam = valueTreeState.getRawParameterValue ("lfoDivision");
    lfoShapeParam = valueTreeState.getRawParameterValue ("lfoShape");

    presetStore.loadFactoryPreset (0);
}

SuperSawZQ7Processor::~SuperSawZQ7Processor() = default;

const juce::String SuperSawZQ7Processor::getName() const
{
    return "Kelvo Trance Synth";
}

void SuperSawZQ7Processor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // a host's numbers are outside input: past the documented limits they are taken as the limits
    const double hostRate = AudioLimits::preparedSampleRate (sampleRate);
    const int maximumBlock = juce::jmin (maximumExpectedSamplesPerBlock, AudioLimits::maxBlockSize);

    // The synthesiser, voices and reverb take the limited host rate; the gate, chorus and LFO take
    // usableSampleRate's result.
    synth.setCurrentPlaybackSampleRate (hostRate);

    const double rate = AudioLimits::usableSampleRate (hostRate);

    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<SuperSawVoice*> (synth.getVoice (i)))
            voice->prepare (hostRate);

    tranceGate.prepare (rate);
    chorus.prepare (rate);
    globalLfo.prepare (rate);
    reverb.prepare (hostRate);

    // Blocks up to 1024 samples get 4096 entries; longer ones get four times their size, so 1025
    // gives 4100.
    const int lfoSize = maximumBlock > minimumLfoBufferSize / 4 ? 4 * maximumBlock : minimumLfoBufferSize;
    lfoSamples.assign ((size_t)lfoSize, 0.0f);
    lfoPitchExponents.assign ((size_t)lfoSize, std::numeric_limits<float>::quiet_NaN());
    lfoPitchRatios.assign ((size_t)lfoSize, 0.0f);
    // The count starts at zero, so the voices see no LFO samples before the first block.
    lfoView = { lfoSamples.data(), 0, lfoPitchExponents.data(), lfoPitchRatios.data() };

    // the step count directly: a rate that is no rate gets no ramp, without the framework's assertion
    const double rampSteps = hostRate > 0.0 ? std::floor (gainRampSeconds * hostRate) : 0.0;
    // At 44.1 kHz this is 2205 steps; a zero or negative rate gives 0 steps and makes every later
    // gain change immediate.
    outputGainSmoother.reset ((int)rampSteps);
    const float g = gainParam->load();
    // The gain is squared into a factor, 0.5 giving 0.25, and set as current and target so
    // playback starts without a ramp.
    outputGainSmoother.setCurrentAndTargetValue (g * g);

    MeterValues::publishVoiceCount (activeVoiceCount, 0);
}

void SuperSawZQ7Processor::releaseResources() { }

bool SuperSawZQ7Processor::voicesMayRead (const juce::MidiBuffer& midi) const noexcept
{
    if (synth.countActiveVoices() > 0)
        return true;

    for (const auto metadata : midi)
        if (metadata.getMessage().isNoteOn())
            return true;

    return false;
}

void SuperSawZQ7Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    // Everything after is rendered from silence, so nothing the host passed in reaches the output.
    buffer.clear();

    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    midiLearnManager.handleIncomingMidi (midi);

    // Without a play head or tempo the block runs at 138 BPM, position 0, stopped.
    double bpm = defaultTempo;
    double ppq = 0.0;
    bool isPlaying = false;

    if (auto* playHead = getPlayHead())
    {
        if (const auto position = playHead->getPosition())
        {
            if (const auto tempo = position->getBpm())
                bpm = *tempo;

            // the playing flag only counts when the host says where it is
            if (const auto musicalPosition = position->getPpqPosition())
            {
                ppq = *musicalPosition;
                isPlaying = position->getIsPlaying();
            }
        }
    }

    const auto lfoSettings = LfoSettings::fromParameters (
        lfoSyncParam->load(), lfoRateParam->load(), lfoDivisionParam->load(), lfoShapeParam->load());
    // A block longer than the LFO buffer gets LFO values only for its first lfoSamples.size()
    // samples, and the view's count says so.
    const int lfoCount = juce::jmin (numSamples, (int)lfoSamples.size());
    globalLfo.render (lfoSamples.data(), lfoCount, lfoSettings, ppq, bpm, isPlaying, voicesMayRead (midi));
    // Refreshed before the synthesiser renders, because the voices read this block's LFO values
    // through the view.
    lfoView = { lfoSamples.data(), lfoCount, lfoPitchExponents.data(), lfoPitchRatios.data() };

    synth.renderNextBlock (buffer, midi, 0, numSamples);

    MeterValues::publishVoiceCount (activeVoiceCount, synth.countActiveVoices());

    // the bus layout never admits a buffer without channels; touch nothing if one arrives
    if (numChannels < 1)
        return;

    float* left = buffer.getWritePointer (0);
    // On a mono buffer right is null, and the sanitiser and all three effects accept that.
    float* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    // Catches non-finite voice output before any effect sees it; clamping happens even when the
    // block is finite.
    if (sanitiseBuffer (left, right, numSamples))
        diagnostics.nonFiniteBlocks.fetch_add (1);

    tranceGate.setParameters (gateOnParam->load(), gatePatternParam->load(), gateRateParam->load(),
        gateDepthParam->load(), gateSmoothParam->load());
    tranceGate.process (left, right, numSamples, bpm, ppq, isPlaying);

    chorus.setParameters (chorusRateParam->load(), chorusDepthParam->load(), chorusMixParam->load());
    chorus.process (left, right, numSamples);

    // Only a non-finite result resets the chorus, silencing its delay lines so later taps do not
    // read the bad values back; a merely loud block is just clamped.
    if (sanitiseBuffer (left, right, numSamples))
    {
        chorus.reset();
        diagnostics.effectResets.fetch_add (1);
    }

    reverb.process (left, right, numSamples, reverbSizeParam->load(), reverbMixParam->load());

    // The same check clears the reverb's state when it produced a non-finite sample.
    if (sanitiseBuffer (left, right, numSamples))
    {
        reverb.reset();
        diagnostics.effectResets.fetch_add (1);
    }

    applyOutputStage (buffer);
}

void SuperSawZQ7Processor::applyOutputStage (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    float* const* channels = buffer.getArrayOfWritePointers();

    const float v = gainParam->load();
    // The target is the squared parameter: a gain of 0.7 targets 0.49.
    outputGainSmoother.setTargetValue (v * v);

    // While ramping, each sample index takes one smoother value and applies it to every channel,
    // keeping the channels in step.
    if (outputGainSmoother.isSmoothing())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float gi = outputGainSmoother.getNextValue();

            for (int ch = 0; ch < numChannels; ++ch)
                channels[ch][i] *= gi;
        }
    }
    else
    {
        // settled: every sample gets the same factor the smoother would hand out
        const float g = outputGainSmoother.getNextValue();

        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::multiply (channels[ch], g, numSamples);
    }

    // Taken only from finite samples and before the soft clip, so it can exceed 1 and reach
    // overloadThreshold.
    float peak = 0.0f;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* samples = channels[ch];

        // zeros leave the peak at zero and pass the clip unchanged
        if (isAllZero (samples, numSamples))
            continue;

        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];

            if (isNonFinite (x))
            {
                samples[i] = 0.0f;
                continue;
            }

            peak = juce::jmax (peak, std::abs (x));
            samples[i] = softClip (x);
        }
    }

    if (peak > overloadThreshold)
        diagnostics.overloadBlocks.fetch_add (1);

    // Keeps the largest peak seen across blocks.
    if (peak > diagnostics.maxPeak.load (std::memory_order_relaxed))
        diagnostics.maxPeak.store (peak, std::memory_order_relaxed);

    MeterValues::raisePeak (outputPeak, peak);
}

double SuperSawZQ7Processor::getTailLengthSeconds() const
{
    return 8.0;
}
bool SuperSawZQ7Processor::acceptsMidi() const
{
    return true;
}
bool SuperSawZQ7Processor::producesMidi() const
{
    return false;
}

juce::AudioProcessorEditor* SuperSawZQ7Processor::createEditor()
{
    return new SuperSawZQ7ProcessorEditor (*this);
}
bool SuperSawZQ7Processor::hasEditor() const
{
    return true;
}

int SuperSawZQ7Processor::getNumPrograms()
{
    return 1;
}
int SuperSawZQ7Processor::getCurrentProgram()
{
    return 0;
}
void SuperSawZQ7Processor::setCurrentProgram (int) { }

// Hosts that check VST3 conformance reject an unnamed program in the program list.
const juce::String SuperSawZQ7Processor::getProgramName (int)
{
    return "Default";
}
void SuperSawZQ7Processor::changeProgramName (int, const juce::String&) { }

void SuperSawZQ7Processor::getStateInformation (juce::MemoryBlock& destData)
{
    // A copy, so the two added properties never enter the live tree.
    auto copy = valueTreeState.copyState();
    copy.setProperty ("presetName", presetStore.getCurrentPresetName(), nullptr);
    // the live tree's map is never kept current, so the copy gets the tables' text
    copy.setProperty ("midiLearnMap", midiLearnManager.getMappingsAsText(), nullptr);

    // If no XML can be made, destData is left as passed in.
    if (const auto xml = copy.createXml())
    {
        // so that what we write reads back, here and in any strict reader
        XmlCharacters::replaceIllegal (*xml);
        copyXmlToBinary (*xml, destData);
    }
}

namespace
{
// Reads the framework's XML-in-binary wrapper exactly as the framework does, but screens the text before
// parsing: a project file is outside input, and the framework's parser recurses once per nested element,
// so a deeply nested blob would overflow the host's stack.
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356; // "VC2!"

    // At least one byte of text must follow the 4-byte header word and the 4-byte length.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    // A stored length with its top bit set becomes negative here and is refused below.
    const auto stringLength = (int)juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (stringLength <= 0)
        return {};

    // Only bytes actually present are read: 100 bytes given with a stored length of 500 yields the
    // 92 bytes after the header.
    return SavedXmlReader::parse (
        Utf8Repair::textFromUtf8 (static_cast<const char*> (data) + 8, juce::jmin (sizeInBytes - 8, stringLength)));
}
} // namespace

void SuperSawZQ7Processor::setStateInformation (const void* data, int sizeInBytes)
{
    // Unreadable data, or a tree of another type, returns early and leaves the current state
    // untouched.
    const auto xml = readStateXml (data, sizeInBytes);

    if (xml == nullptr)
        return;

    const auto tree = SavedTreeReader::treeFromXml (*xml);

    if (!tree.isValid() || !tree.hasType (valueTreeState.state.getType()))
        return;

    // Held while the preset name, parameter tree and learn mappings are replaced, ending when the
    // function returns.
    const MidiLearnManager::RestoreScope restoring (midiLearnManager);

    if (tree.hasProperty ("presetName"))
        presetStore.setCurrentPresetName (tree.getProperty ("presetName").toString());

    valueTreeState.replaceState (tree);

    if (tree.hasProperty ("midiLearnMap"))
        midiLearnManager.restoreMappingsFromText (tree.getProperty ("midiLearnMap").toString());
}

bool SuperSawZQ7Processor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& main = layouts.getMainOutputChannelSet();
    // Only mono or stereo main outputs pass, so processBlock normally sees one or two channels.
    return main == juce::AudioChannelSet::mono() || main == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SuperSawZQ7Processor();
}
