/*
 * Decodes a fuzzer's bytes into one host session against a fresh processor and returns the first
 * broken output rule, or an empty string. Each loop turn reads an opcode: 0 to 4 queue a MIDI
 * event with a position byte, 5 sets a parameter through the host path, 6 either re-prepares at a
 * new rate and maximum block size or changes the transport, and 7 renders a block. Queued events
 * wait in pending until the next block, which places them and clears the queue. After each block
 * the samples and the active voice count are checked, and the loop stops when the input runs out
 * or a budget is spent.
 */
#include "fuzz/BlockSequenceFuzz.h"

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzInput.h"
#include "tests/support/FixedPlayHead.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Keeps one input's work bounded so the fuzzer tries many sessions.
constexpr int maxBlocks = 48;
constexpr int maxTotalSamples = 32768;
// The prepared maximum is 1 to 2048 samples. The buffer below holds 2 * 2048 + 1 samples, so every
// block length chosen later fits without a new allocation.
constexpr int maxBlockSizeLimit = 2048;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

double chooseSampleRate (FuzzInput& in)
{
    static const double rates[] = { 1.0, 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 };
    const uint8_t choice = in.byte();

    // Choices 0 to 15 pick a listed rate, two byte values per rate. For example, 11 % 8 = 3 gives
    // 44100. Any other byte reads two more bytes for a rate from 1 to 384000.
    if (choice < 2 * std::size (rates))
        return rates[choice % std::size (rates)];

    return 1.0 + 383999.0 * (double)in.unit();
}

float chooseNormalisedValue (FuzzInput& in)
{
    static const float specials[] = { nan, inf, -inf, -1.0f, 2.0f, 1.0e30f, -1.0e30f, 0.0f, 1.0f, 1.0e-40f, 0.5f };
    const uint8_t choice = in.byte();

    // Bytes 0 to 10 pick a special value, which covers about 4% of choices. Any other byte reads a
    // word for an ordinary 0..1 value.
    if (choice < std::size (specials))
        return specials[choice];

    return in.unit();
}

void setTransport (FuzzInput& in, FixedPlayHead& playHead)
{
    static const double tempos[] = { 0.0, -120.0, 1.0e9, 1.0e-9, 138.0, 174.0, 60.0 };
    const uint8_t choice = in.byte();
    juce::AudioPlayHead::PositionInfo info;

    // Bit 0 sets whether a position exists and bit 1 whether the host is playing. Bit 2 means a
    // tempo byte follows and bit 3 means a position byte follows.
    playHead.hasPosition = (choice & 1) != 0;
    info.setIsPlaying ((choice & 2) != 0);

    if ((choice & 4) != 0)
    {
        const uint8_t t = in.byte();
        // A byte from 0 to 6 picks a listed tempo and 255 gives NaN. Any other byte reads a word
        // for 20 to 1000 BPM.
        if (t < std::size (tempos))
            info.setBpm (tempos[t]);
        else if (t == 255)
            info.setBpm ((double)nan);
        else
            info.setBpm (20.0 + 980.0 * (double)in.unit());
    }

    if ((choice & 8) != 0)
    {
        const uint8_t p = in.byte();
        if (p == 0)
            info.setPpqPosition ((double)nan);
        else if (p == 1)
            info.setPpqPosition (-1.0e9);
        else if (p == 2)
            info.setPpqPosition (1.0e15);
        else
            info.setPpqPosition ((double)in.word() / 16.0 - 64.0);
    }

    playHead.info = info;
}

juce::MidiMessage makeEvent (FuzzInput& in, uint8_t kind)
{
    // The low four bits give channels 1 to 16.
    const int channel = 1 + (in.byte() & 15);

    switch (kind)
    {
        case 0:
            return juce::MidiMessage::noteOn (channel, in.byte() & 127, (juce::uint8) (in.byte() & 127));
        case 1:
            return juce::MidiMessage::noteOff (channel, in.byte() & 127, (juce::uint8) (in.byte() & 127));
        case 2:
        {
            static const int controllers[] = { 64, 120, 123, 121, 1, 74 };
            const uint8_t c = in.byte();
            // Bytes 0 to 11 pick one of the listed controllers, each by two byte values. Any other
            // byte is taken as a controller number from 0 to 127.
            const int controller = c < 2 * std::size (controllers) ? controllers[c % std::size (controllers)] : c & 127;
            return juce::MidiMessage::controllerEvent (channel, controller, in.byte() & 127);
        }
        case 3:
            // The value is masked to the wheel's 14 bits, 0 to 16383.
            return juce::MidiMessage::pitchWheel (channel, in.word() & 0x3FFF);
        default:
        {
            // raw bytes as they might come off a wire: any status, any data
            const uint8_t raw[3] = { in.byte(), in.byte(), in.byte() };
            // The first byte also sets the message length from 1 to 3 bytes, whatever the status.
            const int length = 1 + (raw[0] % 3);
            return juce::MidiMessage (raw, length);
        }
    }
}

juce::String checkBlock (const juce::AudioBuffer<float>& buffer, int block, int activeVoices)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const float* samples = buffer.getReadPointer (ch);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!(std::abs (samples[i]) <= 1.0f))
                return "block " + juce::String (block) + ", channel " + juce::String (ch) + ", sample "
                    + juce::String (i) + ": " + juce::String (samples[i], 9);
    }

    // The count must lie between 0 and the processor's voice count.
    if (activeVoices < 0 || activeVoices > SuperSawZQ7Processor::numVoices)
        return "block " + juce::String (block) + ": " + juce::String (activeVoices) + " active voices";

    return {};
}
} // namespace

juce::String BlockSequenceFuzz::run (const uint8_t* data, size_t size)
{
    // Builds the shared environment (scratch home, framework setup) before the first processor
    // exists. The session itself uses only the local processor.
    FuzzEnvironment::get();
    FuzzInput in (data, size);

    // A new processor for each input, so one session cannot leak state into the next.
    SuperSawZQ7Processor processor;
    FixedPlayHead playHead;
    playHead.hasPosition = false;
    processor.setPlayHead (&playHead);

    const auto& parameters = processor.getParameters();
    int maxBlockSize = 1 + (in.word() % maxBlockSizeLimit);
    const int numChannels = in.flag() ? 2 : 1;
    processor.setPlayConfigDetails (0, numChannels, 48000.0, maxBlockSize);
    processor.prepareToPlay (chooseSampleRate (in), maxBlockSize);

    // Allocated once at the largest size any block can take.
    juce::AudioBuffer<float> buffer (numChannels, 2 * maxBlockSizeLimit + 1);
    juce::MidiBuffer midi;
    std::vector<std::pair<juce::MidiMessage, int>> pending;
    int blocks = 0;
    int totalSamples = 0;

    while (!in.isExhausted() && blocks < maxBlocks && totalSamples < maxTotalSamples)
    {
        const uint8_t op = in.byte() % 8;

        // Opcodes 0 to 4 are five of eight values, so most turns queue an event. The position byte
        // (0 to 255) is folded into the block length only when the block is rendered.
        if (op <= 4)
        {
            auto message = makeEvent (in, op);
            pending.emplace_back (message, in.byte());
        }
        else if (op == 5)
        {
            // Any byte reaches a parameter through the modulo of the parameter count.
            auto* parameter = parameters[in.byte() % parameters.size()];
            parameter->setValueNotifyingHost (chooseNormalisedValue (in));
        }
        else if (op == 6)
        {
            // Only 16 of 256 byte values re-prepare. All the others change the transport.
            if (in.byte() < 16)
            {
                maxBlockSize = 1 + (in.word() % maxBlockSizeLimit);
                processor.prepareToPlay (chooseSampleRate (in), maxBlockSize);
            }
            else
            {
                setTransport (in, playHead);
            }
        }
        else
        {
            const uint8_t choice = in.byte();
            int numSamples;

            // For example, with a maximum of 512: 0..63 gives an empty block, 64..127 gives 512,
            // 128..159 gives 1024 (capped at 4096), 160..175 gives 513, and any higher byte reads
            // a word for 1 to 512.
            if (choice < 64)
                numSamples = 0;
            else if (choice < 128)
                numSamples = maxBlockSize;
            else if (choice < 160)
                numSamples = juce::jmin (2 * maxBlockSize, maxBlockSizeLimit * 2);
            else if (choice < 176)
                numSamples = maxBlockSize + 1;
            else
                numSamples = 1 + (in.word() % maxBlockSize);

            // The final argument keeps the allocation, since the capacity covers every length
            // chosen above.
            buffer.setSize (numChannels, numSamples, false, false, true);
            midi.clear();

            for (const auto& [message, position] : pending)
                midi.addEvent (message, numSamples > 0 ? position % (numSamples + 1) : 0);
            pending.clear();

            processor.processBlock (buffer, midi);
            ++blocks;
            totalSamples += numSamples;

            // Blocks are numbered from 1 in the message.
            const auto problem = checkBlock (buffer, blocks, processor.activeVoiceCount.load());

            if (problem.isNotEmpty())
                return problem;
        }
    }

    // The local play head is destroyed before the processor, so the processor is detached from it
    // first.
    processor.setPlayHead (nullptr);
    return {};
}
