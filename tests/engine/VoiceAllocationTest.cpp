// Voices render on the audio thread and must never touch the heap there. The
// global allocation functions of this test executable count every call made
// on the thread that armed them, so a render that allocates or frees fails.

#include "VoiceTestRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// The flag is per thread, so allocations made on other threads are not counted while this thread
// is armed.
thread_local bool armed = false;
// The count is atomic because the replaced operators can run on any thread; only an armed thread
// adds to it.
std::atomic<int> heapCalls { 0 };

// Every operator new comes here. The call is counted first. A zero size becomes 1 so that a usable
// pointer comes back. Over-aligned requests go to aligned_alloc with the size rounded up to a
// multiple of the alignment, for example 40 bytes at 64-byte alignment becomes 64.
void* allocate (std::size_t size, std::size_t alignment)
{
    if (armed)
        ++heapCalls;
    if (size == 0)
        size = 1;
    if (alignment <= alignof (std::max_align_t))
        return std::malloc (size);
    return std::aligned_alloc (alignment, (size + alignment - 1) / alignment * alignment);
}

// Deleting null is not a heap call and is not counted. Every operator delete ends here, and free
// releases blocks from both malloc and aligned_alloc.
void release (void* p) noexcept
{
    if (armed && p != nullptr)
        ++heapCalls;
    std::free (p);
}

// The throwing forms report failure with bad_alloc, while the nothrow forms call allocate directly
// and may return null.
void* allocateOrThrow (std::size_t size, std::size_t alignment)
{
    if (auto* p = allocate (size, alignment))
        return p;
    throw std::bad_alloc();
}

// This is the alignment the plain forms pass; any request at or below it is served by malloc.
constexpr std::size_t plain = alignof (std::max_align_t);

// Scope guard: on construction it zeroes the count and arms the current thread, and on destruction
// it disarms it, so only work done inside the scope is counted.
struct Armed
{
    Armed()
    {
        heapCalls = 0;
        armed = true;
    }
    ~Armed() { armed = false; }
};
} // namespace

// Replacing these global operators sends every plain, array, sized, aligned and nothrow allocation
// in this executable through the counting helpers.
void* operator new (std::size_t size)
{
    return allocateOrThrow (size, plain);
}
void* operator new[] (std::size_t size)
{
    return allocateOrThrow (size, plain);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate (size, plain);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate (size, plain);
}
void* operator new (std::size_t size, std::align_val_t a)
{
    return allocateOrThrow (size, static_cast<std::size_t> (a));
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    return allocateOrThrow (size, static_cast<std::size_t> (a));
}
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocate (size, static_cast<std::size_t> (a));
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocate (size, static_cast<std::size_t> (a));
}
void operator delete (void* p) noexcept
{
    release (p);
}
void operator delete[] (void* p) noexcept
{
    release (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    release (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    release (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    release (p);
}
void operator delete (void* p, const std::nothrow_t&) noexcept
{
    release (p);
}
void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    release (p);
}

TEST (VoiceAllocationTest, CountingIsLiveWhenArmed)
{
    // guards the guard: an armed allocation must be seen
    {
        Armed scope;
        // The volatile pointer keeps the new and delete pair from being optimised away; one
        // allocation plus one release makes the expected two calls.
        int* volatile p = new int (3);
        delete p;
    }
    EXPECT_EQ (heapCalls.load(), 2);
}

TEST (VoiceAllocationTest, SixteenVoicesRenderWithoutTouchingTheHeap)
{
    constexpr int blockSize = 256;
    VoiceRig rig (48000.0, 99, 16);
    rig.set ("noiseLevel", 0.4f);
    rig.set ("drive", 0.6f);
    rig.set ("lfoPitch", 0.3f);
    rig.set ("lfoFilter", 0.5f);
    rig.set ("lfoAmp", 0.4f);
    rig.set ("release", 0.05f);

    // Allocated before any armed scope; the voices read it through lfoView.
    std::vector<float> lfo (blockSize);
    for (int i = 0; i < blockSize; ++i)
        lfo[static_cast<size_t> (i)] = std::sin (0.05f * static_cast<float> (i));
    rig.lfoView = { lfo.data(), blockSize };

    // Every block carries events: more notes than voices (stealing), note
    // offs with and without tail-off, the pitch wheel and the sustain pedal.
    std::vector<juce::MidiBuffer> blocks (64);
    for (int b = 0; b < 64; ++b)
    {
        auto& midi = blocks[static_cast<size_t> (b)];
        for (int e = 0; e < 6; ++e)
        {
            // Notes fall in 36 to 95. For example, block 1, event 2 gives 36 + (7 + 10) % 60 = 53.
            // Six note-ons per block over 64 blocks far outnumber the 16 voices.
            const int note = 36 + (b * 7 + e * 5) % 60;
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), e * 40);
            // Only even events add a note-off, and it is for a note computed differently, so some
            // note-offs hit playing notes and others miss.
            if (e % 2 == 0)
                midi.addEvent (juce::MidiMessage::noteOff (1, 36 + (b * 3 + e) % 60), e * 40 + 17);
        }
        // The wheel value sweeps through its 0 to 16383 range. Controller 64 is held for four
        // blocks, then released for four.
        midi.addEvent (juce::MidiMessage::pitchWheel (1, (b * 1021) % 16384), 100);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, b % 8 < 4 ? 127 : 0), 130);
        // Every sixteenth block also sends all-notes-off.
        if (b % 16 == 15)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 200);
    }

    juce::AudioBuffer<float> stereo (2, blockSize), mono (1, blockSize);
    int calls = 0;
    int mostActive = 0;
    for (int b = 0; b < 64; ++b)
    {
        // model changes start cross-fades, the slope flips, one voice runs away
        rig.set ("oscModel", static_cast<float> ((b / 4) % 4));
        rig.set ("filterSlope", static_cast<float> (b % 2));
        // At block 20, one voice's filter state is forced huge, which later shows up in the
        // voiceResets counter.
        if (b == 20)
            rig.voices[3]->forceFilterStateForTest (1.0e6f);

        // Every fifth block renders into the one-channel buffer. Both buffers are allocated before
        // any scope is armed.
        auto& buffer = b % 5 == 4 ? mono : stereo;
        buffer.clear();
        {
            Armed scope;
            rig.synth.renderNextBlock (buffer, blocks[static_cast<size_t> (b)], 0, blockSize);
            // The count is read inside the scope, before disarming, so it covers only the render.
            calls = heapCalls.load();
        }
        ASSERT_EQ (calls, 0) << "block " << b;

        int active = 0;
        for (auto* v : rig.voices)
            active += v->isVoiceActive() ? 1 : 0;
        mostActive = std::max (mostActive, active);
    }
    EXPECT_EQ (mostActive, 16); // the voices really played, all of them at once
    EXPECT_GE (rig.counters.voiceResets.load(), 1);
    EXPECT_TRUE (measure::allFinite (stereo));
}
