/*
 * Checks the small shared records. Diagnostic counters start at zero and resetAll clears them all.
 * An LFO buffer view starts empty. The meter helpers keep a running peak and a voice count in
 * atomics.
 */
#include "engine/DiagnosticCounters.h"
#include "engine/LfoBufferView.h"
#include "engine/MeterValues.h"

#include <gtest/gtest.h>

TEST (SharedRecordsTest, NewRecordsStartAtZeroAndAnEmptyView)
{
    DiagnosticCounters counters;
    EXPECT_EQ (counters.nonFiniteBlocks.load(), 0);
    EXPECT_EQ (counters.effectResets.load(), 0);
    EXPECT_EQ (counters.voiceResets.load(), 0);
    EXPECT_EQ (counters.overloadBlocks.load(), 0);
    EXPECT_EQ (counters.maxPeak.load(), 0.0f);

    LfoBufferView view;
    EXPECT_EQ (view.data, nullptr);
    EXPECT_EQ (view.numSamples, 0);
}

TEST (SharedRecordsTest, ResetAllClearsEveryCounter)
{
    DiagnosticCounters counters;
    counters.nonFiniteBlocks = 3;
    counters.effectResets = 2;
    counters.voiceResets = 7;
    counters.overloadBlocks = 1;
    counters.maxPeak = 2.5f;
    counters.resetAll();
    EXPECT_EQ (counters.nonFiniteBlocks.load(), 0);
    EXPECT_EQ (counters.effectResets.load(), 0);
    EXPECT_EQ (counters.voiceResets.load(), 0);
    EXPECT_EQ (counters.overloadBlocks.load(), 0);
    EXPECT_EQ (counters.maxPeak.load(), 0.0f);
}

TEST (SharedRecordsTest, OutputPeakKeepsTheLargestUntilTaken)
{
    std::atomic<float> outputPeak { 0.0f };
    struct Step
    {
        float blockPeak;
        float held;
    };
    // raisePeak only ever raises: 0.2 and 0.0 after 0.5 both leave 0.5 held.
    for (auto s : { Step { 0.5f, 0.5f }, Step { 0.2f, 0.5f }, Step { 0.0f, 0.5f }, Step { 1.7f, 1.7f } })
    {
        MeterValues::raisePeak (outputPeak, s.blockPeak);
        EXPECT_EQ (outputPeak.load(), s.held);
    }
    // takePeak hands back the held peak and resets it to zero, so the next raise starts fresh.
    EXPECT_EQ (MeterValues::takePeak (outputPeak), 1.7f);
    EXPECT_EQ (outputPeak.load(), 0.0f);
    MeterValues::raisePeak (outputPeak, 0.3f);
    EXPECT_EQ (MeterValues::takePeak (outputPeak), 0.3f);
}

TEST (SharedRecordsTest, VoiceCountIsStoredAsGiven)
{
    std::atomic<int> activeVoiceCount { 0 };
    // Unlike the peak, the voice count is simply overwritten, even when the new value is lower.
    for (int n : { 16, 3, 0 })
    {
        MeterValues::publishVoiceCount (activeVoiceCount, n);
        EXPECT_EQ (activeVoiceCount.load(), n);
    }
}
