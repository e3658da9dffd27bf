/*
 * Checks that processBlock touches the heap on no factory preset while voices are held, stolen,
 * released and restarted. stealAndRestartPhrase builds a list of blocks. runPreset plays them,
 * wraps each processBlock alone in an AllocationCounter::Scope, and reads the synthesiser's voices
 * after three chosen blocks. The main test repeats this for every preset at three sample-rate and
 * block-size settings. Two harness tests prove the counter sees both operator new and realloc, and
 * counts each C allocation once.
 */
#include "presets/FactoryPreset.h"
#include "processor/SuperSawZQ7Processor.h"
#include "tests/processor/SuperSawZQ7ProcessorTestAccess.h"
#include "tests/realtime/AllocationCounter.h"
#include "tests/support/LayoutProcessor.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int voices = SuperSawZQ7Processor::numVoices;

struct Block
{
    juce::MidiBuffer midi;
    int numSamples;
};

// All sixteen voices held under the sustain pedal, then sixteen new notes that
// steal them (the framework keeps the lowest held note, so fifteen are taken),
// then every key released, all notes off, and a restart that sounds on all
// sixteen voices, with wheel and controllers, in blocks from empty to the
// prepared maximum.
std::vector<Block> stealAndRestartPhrase (int maximumBlockSize)
{
    std::vector<Block> blocks;
    // push_back may reallocate the vector, which invalidates the returned reference, so each
    // buffer must be filled before add is called again.
    const auto add = [&] (int numSamples) -> juce::MidiBuffer&
    {
        blocks.push_back ({ {}, numSamples });
        return blocks.back().midi;
    };

    // Block 0 holds the chord, blocks 1 to 4 are silent, block 5 steals, blocks 6 to 8 are 0, 1
    // and maximum samples long, block 9 stops, block 10 is silent, block 11 restarts, and blocks
    // 12 to 15 follow. runPreset samples voices after blocks 4, 5 and 11.
    auto& chord = add (maximumBlockSize);
    chord.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    for (int n = 0; n < voices; ++n)
        chord.addEvent (juce::MidiMessage::noteOn (1 + n % 16, 36 + n, (juce::uint8) (70 + n)), n * 3);

    for (int i = 0; i < 4; ++i)
        add (maximumBlockSize);

    auto& steal = add (maximumBlockSize / 2);
    for (int n = 0; n < voices; ++n)
        steal.addEvent (juce::MidiMessage::noteOn (1, 60 + n, (juce::uint8)127), n);

    add (0);
    add (1);
    add (maximumBlockSize);

    auto& stop = add (maximumBlockSize);
    for (int n = 0; n < voices; ++n)
    {
        // Both chords are released at samples 4 and 5, before the pedal lifts at sample 6, so the
        // release only takes effect through the pedal and the all-off messages.
        stop.addEvent (juce::MidiMessage::noteOff (1 + n % 16, 36 + n), 4);
        stop.addEvent (juce::MidiMessage::noteOff (1, 60 + n), 5);
    }
    stop.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 6);
    stop.addEvent (juce::MidiMessage::allNotesOff (1), 7);
    stop.addEvent (juce::MidiMessage::allSoundOff (1), 8);
    add (maximumBlockSize);

    auto& restart = add (maximumBlockSize);
    for (int n = 0; n < voices; ++n)
        restart.addEvent (juce::MidiMessage::noteOn (2, 48 + n, (juce::uint8)100), 2 * n);
    restart.addEvent (juce::MidiMessage::pitchWheel (2, 0), 40);
    restart.addEvent (juce::MidiMessage::controllerEvent (2, 1, 90), 41);
    restart.addEvent (juce::MidiMessage::controllerEvent (2, 74, 20), 42);

    for (int i = 0; i < 4; ++i)
        add (maximumBlockSize - 3 * i);

    return blocks;
}

// Counts voices whose current note lies in the inclusive range lowest to highest.
int countPlayingNotesIn (juce::Synthesiser& synth, int lowest, int highest)
{
    int count = 0;
    for (int i = 0; i < synth.getNumVoices(); ++i)
    {
        const int note = synth.getVoice (i)->getCurrentlyPlayingNote();
        count += note >= lowest && note <= highest ? 1 : 0;
    }
    return count;
}

struct PresetRun
{
    int allocations = 0;
    int voicesHeldBeforeSteal = 0;
    int stolenVoices = 0;
    int restartedVoices = 0;
};

// Allocations counted inside processBlock only; preset changes happen between blocks.
PresetRun runPreset (juce::AudioProcessor& processor, juce::Synthesiser* synth, int maximumBlockSize)
{
    PresetRun run;
    juce::AudioBuffer<float> buffer (2, maximumBlockSize);
    const auto phrase = stealAndRestartPhrase (maximumBlockSize);

    // the previous preset's restart chord is still sounding; a stop fades for 5 ms, so let it end
    if (synth != nullptr)
    {
        // Channel 0 with no tail-off silences every channel. Eight empty maximum-size blocks cover
        // the 5 ms fade at every setting: at 44.1 kHz with 64-sample blocks, 512 samples exceed
        // about 221.
        synth->allNotesOff (0, false);
        juce::MidiBuffer none;

        for (int i = 0; i < 8; ++i)
            processor.processBlock (buffer, none);
    }

    for (size_t b = 0; b < phrase.size(); ++b)
    {
        // processBlock takes a non-const MidiBuffer, so the const phrase is copied.
        auto midi = phrase[b].midi;
        // Block sizes never exceed the constructed size, and avoidReallocating keeps the existing
        // storage. The resize also sits outside the Scope.
        buffer.setSize (2, phrase[b].numSamples, false, false, true);
        {
            AllocationCounter::Scope scope;
            processor.processBlock (buffer, midi);
            run.allocations += scope.count();
        }

        // Block 4 is the last silent block after the chord, so all 16 pedal-held notes, 36 to 51,
        // should still sound.
        if (synth != nullptr && b == 4)
            run.voicesHeldBeforeSteal = countPlayingNotesIn (*synth, 36, 36 + voices - 1);
        if (synth != nullptr && b == 5)
            run.stolenVoices = countPlayingNotesIn (*synth, 60, 60 + voices - 1);
        if (synth != nullptr && b == 11)
            run.restartedVoices = countPlayingNotesIn (*synth, 48, 48 + voices - 1);
    }

    return run;
}

struct Setting
{
    double sampleRate;
    int maximumBlockSize;
};

class ProcessBlockAllocation : public ::testing::TestWithParam<Setting>
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
};

TEST_P (ProcessBlockAllocation, NoPresetAllocatesWhileVoicesAreStolenAndRestarted)
{
    SuperSawZQ7Processor processor;
    processor.midiLearnManager.assignMapping (74, processor.midiLearnManager.getParameterIndex ("cutoff"));
    processor.prepareToPlay (GetParam().sampleRate, GetParam().maximumBlockSize);
    auto& synth = SuperSawZQ7ProcessorTestAccess::synth (processor);

    const auto& presets = getFactoryPresets();
    ASSERT_EQ (presets.size(), 23u);

    for (size_t p = 0; p < presets.size(); ++p)
    {
        // Presets load between runs, outside any Scope, so their own allocations go uncounted.
        processor.presetStore.loadFactoryPreset ((int)p);
        const auto run = runPreset (processor, &synth, GetParam().maximumBlockSize);

        EXPECT_EQ (run.allocations, 0) << presets[p].name;
        EXPECT_EQ (run.voicesHeldBeforeSteal, voices) << presets[p].name;
        // Of the 16 new notes, 15 take voices, which gives voices - 1.
        EXPECT_EQ (run.stolenVoices, voices - 1) << presets[p].name << ": the new chord takes all but the lowest note";
        EXPECT_EQ (run.restartedVoices, voices) << presets[p].name << ": the restart should sound on every voice";
    }
}

// The 64-sample setting is the tightest for the phrase: its latest event time is sample 45.
INSTANTIATE_TEST_SUITE_P (Settings, ProcessBlockAllocation,
    ::testing::Values (Setting { 48000.0, 512 }, Setting { 96000.0, 2048 }, Setting { 44100.0, 64 }));

// Processors that grow a vector (operator new) or a framework array (realloc, as the
// framework's synthesiser once did when stealing a voice) in processBlock: the same
// harness must report both.
class AllocatingProcessor : public LayoutProcessor
{
public:
    // Each block allocates again. Array::clear releases its storage, so the next add must
    // allocate, and shrink_to_fit asks the vector to drop its capacity after each push.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        if (useFrameworkArray)
        {
            frameworkScratch.add ((float)buffer.getNumSamples());
            frameworkScratch.clear();
        }
        else
        {
            scratch.push_back ((float)buffer.getNumSamples());
            scratch.shrink_to_fit();
        }
    }
    using LayoutProcessor::processBlock;

    bool useFrameworkArray = false;
    std::vector<float> scratch;
    juce::Array<float> frameworkScratch;
};

TEST (ProcessBlockAllocationHarness, ReportsAProcessorThatAllocates)
{
    juce::ScopedJuceInitialiser_GUI juce;

    for (bool frameworkArray : { false, true })
    {
        AllocatingProcessor processor;
        processor.useFrameworkArray = frameworkArray;
        // A null synth skips the fade-out and the voice sampling, so only the allocation total is
        // read.
        EXPECT_GT (runPreset (processor, nullptr, 256).allocations, 0) << (frameworkArray ? "realloc" : "new");
    }
}

TEST (ProcessBlockAllocationHarness, CountsEachCAllocationOnce)
{
    ASSERT_TRUE (AllocationCounter::countsMalloc());

    AllocationCounter::Scope scope;
    // volatile pointers keep the compiler from removing the allocation pairs. The expected 3 is
    // malloc, realloc, and new going through malloc; free and delete add nothing.
    void* volatile p = std::malloc (16);
    p = std::realloc (p, 4096);
    std::free (p);
    auto* volatile q = new int (3);
    delete q;
    EXPECT_EQ (scope.count(), 3);
}
} // namespace
