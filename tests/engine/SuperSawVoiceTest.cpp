/*
 * Exercises the super-saw voice through VoiceRig, which sets parameters by id, sends notes and
 * wheel moves and renders buffers that the measure helpers read for pitch, filter slope, level and
 * finiteness. Many tests build two rigs alike, change one thing in one of them and compare the
 * outputs sample for sample, so any difference at all is visible. The parameterized chain and
 * script suites use VoiceAndReference, which renders the voice beside VoiceReference and reports
 * the first sample where they part, on every SIMD path in both denormal modes. The scripts replay
 * settings, notes, renders, forced filter states and preparations in order, covering fresh and
 * stolen notes, model cross-fades and the runaway guard, whose resets are counted on both sides.
 */
#include "VoiceReference.h"
#include "tests/engine/SimdPaths.h"
#include "tests/support/DenormalModes.h"
#include "VoiceTestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// One saw with nothing else on: a clean tone to measure pitch on.
void plainTone (VoiceRig& rig)
{
    // A single saw keeps detuned copies from spreading energy around the fundamental, so the peak
    // search finds one clear line.
    rig.set ("voiceCount", 1.0f);
    rig.set ("subLevel", 0.0f);
    rig.set ("noiseLevel", 0.0f);
    rig.set ("tight", 0.0f);
    // A 12 kHz cutoff with key tracking and the filter envelope off keeps the low-pass far above
    // the tones measured here, so it cannot pull the spectral peak.
    rig.set ("cutoff", 12000.0f);
    rig.set ("keytrack", 0.0f);
    rig.set ("envAmount", 0.0f);
    rig.set ("resonance", 0.0f);
}

// Discards 0.2 s so envelopes and glides settle, then returns the strongest frequency between lo
// and hi in one second of channel 0; the window lets callers keep the sub or the harmonics out of
// the search.
double measuredPeak (VoiceRig& rig, double lo, double hi)
{
    rig.render (rig.seconds (0.2)); // envelopes and glides settle
    const auto b = rig.render (rig.seconds (1.0));
    return measure::peakFrequency (b.getReadPointer (0), b.getNumSamples(), rig.sampleRate, lo, hi);
}

// Exact float comparison with no tolerance; a mismatch in channel count or length is a difference,
// so callers use it only where bit-identical output is the claim.
bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (c, i) != b.getSample (c, i))
                return false;
    return true;
}

// Non-finite values fed into parameters, forced filter states and sample rates in the bad-input
// cases.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
} // namespace

// Checks the lowest, middle and highest MIDI notes and the first and last MIDI channels.
TEST (SuperSawSoundTest, AppliesToEveryNoteAndChannel)
{
    SuperSawSound sound;
    for (int note : { 0, 69, 127 })
        EXPECT_TRUE (sound.appliesToNote (note));
    for (int channel : { 1, 16 })
        EXPECT_TRUE (sound.appliesToChannel (channel));
}

TEST (SuperSawVoiceTest, PlaysOnlyItsOwnSound)
{
    // Any sound type other than SuperSawSound; the voice must refuse it even though it accepts
    // every note and channel.
    struct OtherSound : juce::SynthesiserSound
    {
        bool appliesToNote (int) override { return true; }
        bool appliesToChannel (int) override { return true; }
    };
    VoiceRig rig;
    SuperSawSound own;
    OtherSound other;
    EXPECT_TRUE (rig.voice().canPlaySound (&own));
    EXPECT_FALSE (rig.voice().canPlaySound (&other));
    // A null sound is refused as well.
    EXPECT_FALSE (rig.voice().canPlaySound (nullptr));
}

// wheel is the 14-bit pitch-wheel value with 8192 at the centre; semitones is the bend the voice
// is expected to apply for it.
struct PitchCase
{
    int wheel;
    double semitones;
};

class VoicePitchTest : public ::testing::TestWithParam<PitchCase>
{
};

TEST_P (VoicePitchTest, SawSitsOnTheBentNoteFrequency)
{
    VoiceRig rig;
    plainTone (rig);
    rig.wheel (GetParam().wheel);
    rig.noteOn (69);
    // The bent A4: for wheel 0, 440 × 2^(−2/12) ≈ 392.0 Hz; the search window is ±15 % and the
    // tolerance 0.05 Hz.
    const double expected = 440.0 * std::pow (2.0, GetParam().semitones / 12.0);
    EXPECT_NEAR (measuredPeak (rig, 0.85 * expected, 1.15 * expected), expected, 0.05);
}

TEST_P (VoicePitchTest, SubSitsAnOctaveBelow)
{
    VoiceRig rig;
    plainTone (rig);
    rig.set ("subLevel", 1.0f);
    rig.wheel (GetParam().wheel);
    rig.noteOn (69);
    const double expected = 220.0 * std::pow (2.0, GetParam().semitones / 12.0);
    EXPECT_NEAR (measuredPeak (rig, 0.8 * expected, 1.2 * expected), expected, 0.05);
    // The stored sub frequency must agree with the measured one to 0.01 Hz.
    EXPECT_NEAR (rig.voice().getSubFrequency(), expected, 0.01);
}

// The bend is linear in the wheel over ±8192 steps for ±2 semitones: 16383 is 8191 above the
// centre, giving 2 × 8191/8192 ≈ 1.9998 semitones, and 12288 is 4096 above, giving exactly 1.
INSTANTIATE_TEST_SUITE_P (Wheel, VoicePitchTest,
    ::testing::Values (PitchCase { 8192, 0.0 }, PitchCase { 0, -2.0 }, PitchCase { 16383, 2.0 * 8191.0 / 8192.0 },
        PitchCase { 12288, 1.0 }));

TEST (SuperSawVoiceTest, PitchWheelDuringANoteRetunesIt)
{
    VoiceRig rig;
    plainTone (rig);
    rig.noteOn (69);
    rig.render (rig.seconds (0.1));
    // The wheel moves 0.1 s into the sounding note; measuredPeak then settles another 0.2 s before
    // measuring, and the expected pitch is the full −2 semitones, about 392 Hz.
    rig.wheel (0);
    const double expected = 440.0 * std::pow (2.0, -2.0 / 12.0);
    EXPECT_NEAR (measuredPeak (rig, 350.0, 430.0), expected, 0.05);
}

TEST (SuperSawVoiceTest, LfoPitchSwingsTwoSemitonesAtFullDepth)
{
    VoiceRig rig;
    plainTone (rig);
    rig.set ("lfoPitch", 1.0f);
    // A constant LFO of +1, long enough for either render call, which each read their LFO from the
    // start of the view.
    const std::vector<float> up (static_cast<size_t> (rig.seconds (1.2)), 1.0f);
    rig.lfoView = { up.data(), static_cast<int> (up.size()) };
    rig.noteOn (69);
    // the LFO buffer covers one render call, as the processor publishes it per block
    rig.render (rig.seconds (0.2), 2, rig.seconds (0.2));
    const auto b = rig.render (rig.seconds (1.0), 2, rig.seconds (1.0));
    // Full lfoPitch with the LFO at +1 adds 2 semitones: 440 × 2^(2/12) ≈ 493.9 Hz.
    const double expected = 440.0 * std::pow (2.0, 2.0 / 12.0);
    EXPECT_NEAR (
        measure::peakFrequency (b.getReadPointer (0), b.getNumSamples(), rig.sampleRate, 450.0, 540.0), expected, 0.05);
}

struct NoteCase
{
    int note;
    int wheel;
};

class ExtremeNoteTest : public ::testing::TestWithParam<NoteCase>
{
};

// Each corner of the note and wheel range must give finite, non-silent audio; the note frequency
// ignores the wheel, and the sub is half the bent note clamped to 10–20000 Hz.
TEST_P (ExtremeNoteTest, RendersFiniteAudioWithTheSubClamped)
{
    VoiceRig rig;
    rig.wheel (GetParam().wheel);
    rig.noteOn (GetParam().note);
    const auto b = rig.render (rig.seconds (0.2));
    EXPECT_TRUE (measure::allFinite (b));
    EXPECT_GT (measure::rms (b.getReadPointer (0), b.getNumSamples()), 0.0);

    // Bend in semitones is (wheel − 8192) × 2/8192, so wheel 0 gives −2 and 16383 about +2; it is
    // converted to a frequency ratio here.
    const double bend = std::pow (2.0, ((GetParam().wheel - 8192) * 2.0 / 8192.0) / 12.0);
    const double note = 440.0 * std::pow (2.0, (GetParam().note - 69) / 12.0);
    EXPECT_NEAR (rig.voice().getNoteFrequency(), note, note * 1.0e-6);
    // Worked: note 0 is about 8.18 Hz, its sub about 4.09 Hz or less, so it clamps to 10 Hz; note
    // 127 at about 12544 Hz bent up gives a sub near 7040 Hz, inside the range.
    EXPECT_NEAR (rig.voice().getSubFrequency(), std::clamp (bend * note * 0.5, 10.0, 20000.0), 0.01);
}

INSTANTIATE_TEST_SUITE_P (Range, ExtremeNoteTest,
    ::testing::Values (NoteCase { 0, 0 }, NoteCase { 0, 8192 }, NoteCase { 0, 16383 }, NoteCase { 127, 0 },
        NoteCase { 127, 8192 }, NoteCase { 127, 16383 }));

struct SlopeCase
{
    float filterSlope;
    double dbPerOctave;
};

class FilterSlopeTest : public ::testing::TestWithParam<SlopeCase>
{
};

TEST_P (FilterSlopeTest, HarmonicsFallAtTheSlopeAboveCutoff)
{
    // One 110 Hz saw through a 500 Hz cutoff: harmonics 18 and 36 lie an
    // octave apart well above it. A saw's harmonic k has amplitude 1/k, so
    // k times the measured amplitude leaves the filter's response.
    VoiceRig rig;
    plainTone (rig);
    rig.set ("cutoff", 500.0f);
    rig.set ("filterSlope", GetParam().filterSlope);
    // Note 45 is 440 × 2^(−24/12) = 110 Hz, matching the harmonics read at 1980 and 3960 Hz below.
    rig.noteOn (45);
    rig.render (rig.seconds (0.2));
    const auto b = rig.render (rig.seconds (1.0));
    // The window is applied once and both harmonics are read from the same windowed buffer.
    const auto w = measure::windowed (b.getReadPointer (0), b.getNumSamples());
    const double h18 = 18.0 * measure::magnitudeAt (w, rig.sampleRate, 18.0 * 110.0);
    const double h36 = 36.0 * measure::magnitudeAt (w, rig.sampleRate, 36.0 * 110.0);
    // The dB ratio across one octave: 0 and 0.5 on filterSlope both expect −12 dB, 1 expects −24
    // dB, each to within 1 dB.
    EXPECT_NEAR (20.0 * std::log10 (h36 / h18), GetParam().dbPerOctave, 1.0);
}

INSTANTIATE_TEST_SUITE_P (Slopes, FilterSlopeTest,
    ::testing::Values (SlopeCase { 0.0f, -12.0 }, SlopeCase { 0.5f, -12.0 }, SlopeCase { 1.0f, -24.0 }));

TEST (SuperSawVoiceTest, CutoffNeverFallsBelowFourFifthsOfTheBentNote)
{
    // At note 81 (880 Hz) every cutoff below 704 Hz gives the same filter.
    auto renderWithCutoff = [] (float cutoff)
    {
        VoiceRig rig;
        // Key tracking and the filter envelope are off so the cutoff parameter alone sets the
        // filter, apart from the floor.
        rig.set ("keytrack", 0.0f);
        rig.set ("envAmount", 0.0f);
        rig.set ("cutoff", cutoff);
        rig.noteOn (81);
        return rig.render (rig.seconds (0.1));
    };
    // 20, 100 and 700 Hz all lie below the 704 Hz floor (0.8 × 880 Hz) and must render
    // identically, while 2000 Hz lies above it and must not.
    const auto at20 = renderWithCutoff (20.0f);
    EXPECT_TRUE (sameAudio (at20, renderWithCutoff (100.0f)));
    EXPECT_TRUE (sameAudio (at20, renderWithCutoff (700.0f)));
    EXPECT_FALSE (sameAudio (at20, renderWithCutoff (2000.0f)));
}

TEST (SuperSawVoiceTest, VelocityScalesTheOutput)
{
    VoiceRig loud, soft;
    loud.noteOn (60, 1.0f);
    soft.noteOn (60, 0.5f);
    const auto a = loud.render (loud.seconds (0.1));
    const auto b = soft.render (soft.seconds (0.1));
    ASSERT_GT (measure::peak (a), 0.01f);
    // Exact equality holds because scaling by 0.5 is exact in floating point; any other path to
    // the lower level would show as a difference in some sample.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (b.getSample (c, i), 0.5f * a.getSample (c, i)) << "sample " << i;
}

TEST (SuperSawVoiceTest, OneChannelBufferGetsTheMeanOfLeftAndRight)
{
    VoiceRig stereo, mono;
    for (auto* rig : { &stereo, &mono })
    {
        rig->set ("noiseLevel", 0.5f);
        rig->noteOn (60);
    }
    const auto s = stereo.render (stereo.seconds (0.1), 2);
    const auto m = mono.render (mono.seconds (0.1), 1);
    ASSERT_EQ (m.getNumChannels(), 1);

    double sideDifference = 0.0;
    for (int i = 0; i < s.getNumSamples(); ++i)
    {
        const float mean = 0.5f * (s.getSample (0, i) + s.getSample (1, i));
        // The tolerance is relative, 1e-6 of the mean's size plus a floor, allowing for rounding
        // in the mix.
        ASSERT_NEAR (m.getSample (0, i), mean, 1.0e-6f * (1.0f + std::abs (mean))) << "sample " << i;
        sideDifference
            = std::max (sideDifference, static_cast<double> (std::abs (s.getSample (0, i) - s.getSample (1, i))));
    }
    EXPECT_GT (sideDifference, 0.01); // left and right really differ
}

// --- Model cross-fade --------------------------------------------------------

struct SwitchCase
{
    // The rate sets the cross-fade length; samplesBeforeSwitch counts samples rendered since the
    // note started; fades says whether the switch is expected to cross-fade.
    double sampleRate;
    int samplesBeforeSwitch;
    bool fades;
};

class ModelSwitchTest : public ::testing::TestWithParam<SwitchCase>
{
};

TEST_P (ModelSwitchTest, SwitchesHardEarlyAndCrossFadesLater)
{
    const auto c = GetParam();
    VoiceRig switching (c.sampleRate), staying (c.sampleRate);
    for (auto* rig : { &switching, &staying })
    {
        rig->noteOn (60);
        rig->render (c.samplesBeforeSwitch);
    }
    // The cross-fade lasts 12 ms: 48000 × 0.012 = 576 samples, and 44100 × 0.012 = 529.2,
    // truncated to 529.
    const int length = static_cast<int> (c.sampleRate * 0.012);
    EXPECT_EQ (switching.voice().getCrossfadeLength(), length);

    switching.set ("oscModel", 2.0f);
    // A single sample is rendered so the cross-fade counter can be read after exactly one step.
    const auto a = switching.render (1);
    const auto b = staying.render (1);
    EXPECT_EQ (switching.voice().getCurrentModel(), 2);

    if (c.fades)
    {
        // the fade starts from the old model alone
        EXPECT_EQ (switching.voice().getPreviousModel(), 0);
        EXPECT_EQ (switching.voice().getCrossfadeRemaining(), length - 1);
        // On the first sample the fade is still all old model, so the output equals the twin that
        // never switched.
        EXPECT_EQ (a.getSample (0, 0), b.getSample (0, 0));
        EXPECT_EQ (a.getSample (1, 0), b.getSample (1, 0));
        // After 1 + (length − 2) samples one step remains, and the next sample ends the fade: the
        // fade spans exactly length samples.
        switching.render (length - 2);
        EXPECT_EQ (switching.voice().getCrossfadeRemaining(), 1);
        switching.render (1);
        EXPECT_EQ (switching.voice().getCrossfadeRemaining(), 0);
    }
    else
    {
        // An early switch is hard: no fade is pending and the very first sample already differs
        // from the twin.
        EXPECT_EQ (switching.voice().getCrossfadeRemaining(), 0);
        EXPECT_NE (a.getSample (0, 0), b.getSample (0, 0));
    }
}

// 575 samples switches hard and 576 fades, so the early window ends where the 576-sample
// cross-fade length does; 2205 samples at 44.1 kHz is 50 ms, well past its 529.
INSTANTIATE_TEST_SUITE_P (Timing, ModelSwitchTest,
    ::testing::Values (SwitchCase { 48000.0, 240, false }, // 5 ms
        SwitchCase { 48000.0, 575, false }, // just inside 12 ms
        SwitchCase { 48000.0, 576, true }, SwitchCase { 48000.0, 2400, true },
        SwitchCase { 44100.0, 2205, true })); // 529 samples

TEST (SuperSawVoiceTest, ChangeDuringACrossFadeRestartsItFromTheModelFadingIn)
{
    VoiceRig rig;
    rig.noteOn (60);
    // 2400 samples is past the 576-sample early window, so the first switch cross-fades; 100
    // samples into that fade the model changes again.
    rig.render (2400);
    rig.set ("oscModel", 1.0f);
    rig.render (100);
    rig.set ("oscModel", 3.0f);
    rig.render (1);
    // The new fade starts from model 1, the one that was fading in, rather than from model 0, and
    // runs its full length again.
    EXPECT_EQ (rig.voice().getPreviousModel(), 1);
    EXPECT_EQ (rig.voice().getCurrentModel(), 3);
    EXPECT_EQ (rig.voice().getCrossfadeRemaining(), rig.voice().getCrossfadeLength() - 1);
}

TEST (SuperSawVoiceTest, ModelChoiceIsRoundedAndClamped)
{
    struct Case
    {
        float value;
        int model;
    };
    // Halves go to the even neighbour (0.5 → 0, 1.5 → 2), 2.49 rounds down, values below the range
    // give 0, values above give the last model, and NaN gives 0.
    for (auto c : { Case { 0.5f, 0 }, Case { 1.5f, 2 }, Case { 2.49f, 2 }, Case { -3.0f, 0 },
             Case { 9.0f, SuperSawVoice::numModels - 1 },
             Case { notANumber, 0 } })
    {
        SCOPED_TRACE (c.value);
        VoiceRig rig;
        // The rig starts on model 1 so that an expected 0 is a real change rather than the
        // starting model.
        rig.set ("oscModel", 1.0f);
        rig.noteOn (60);
        rig.render (64);
        rig.set ("oscModel", c.value);
        rig.render (64);
        EXPECT_EQ (rig.voice().getCurrentModel(), c.model);
    }
}

// --- Runaway guard -----------------------------------------------------------

struct RunawayCase
{
    // The value written into the filter state just before the next guard check.
    float filterState;
    int samplesBeforeForcing; // the guard looks at every 8th sample from the note start
    bool trips;
};

class RunawayGuardTest : public ::testing::TestWithParam<RunawayCase>
{
};

TEST_P (RunawayGuardTest, ResetsTheOscillatorsCountsOnceAndTheNoteGoesOn)
{
    const auto c = GetParam();
    VoiceRig forced, untouched;
    for (auto* rig : { &forced, &untouched })
    {
        rig->noteOn (60);
        rig->render (c.samplesBeforeForcing);
    }
    forced.voice().forceFilterStateForTest (c.filterState);

    // Samples left until the next check: 4800 is a multiple of 8, giving 0, so the next sample is
    // checked; 4803 gives 5 and 4805 gives 3.
    const int toCheck = (8 - c.samplesBeforeForcing % 8) % 8;
    if (toCheck > 0)
    {
        forced.render (toCheck);
        untouched.render (toCheck);
        // The forced state must not trip anything while no check has run yet.
        EXPECT_EQ (forced.counters.voiceResets.load(), 0) << "tripped before the next check";
    }
    // This single sample is the one the guard checks.
    const auto atCheck = forced.render (1);
    untouched.render (1);
    EXPECT_EQ (forced.counters.voiceResets.load(), c.trips ? 1 : 0);

    const int tail = forced.seconds (0.1);
    const auto after = forced.render (tail);
    const auto reference = untouched.render (tail);
    // Later checks must not count the same runaway again, and the twin never trips.
    EXPECT_EQ (forced.counters.voiceResets.load(), c.trips ? 1 : 0) << "counted more than once";
    EXPECT_EQ (untouched.counters.voiceResets.load(), 0);
    EXPECT_TRUE (measure::allFinite (after));
    // A tripped guard resets the oscillators but keeps the note playing.
    EXPECT_TRUE (forced.voice().isVoiceActive());

    if (c.trips)
    {
        // The tripped sample is written as silence on both channels.
        EXPECT_EQ (atCheck.getSample (0, 0), 0.0f);
        EXPECT_EQ (atCheck.getSample (1, 0), 0.0f);
        // fresh oscillator phases: the sound differs from the untouched twin but plays on as loud
        EXPECT_FALSE (sameAudio (after, reference));
        const double level = measure::rms (after.getReadPointer (0), tail);
        const double referenceLevel = measure::rms (reference.getReadPointer (0), tail);
        // The reset note plays on at a level within a factor of two of the untouched twin.
        EXPECT_GT (level, 0.5 * referenceLevel);
        EXPECT_LT (level, 2.0 * referenceLevel);
    }
}

// 1e5, NaN, infinity and 10000 all trip while 9000 does not, so the trip point lies above 9000 and
// at or below 10000.
INSTANTIATE_TEST_SUITE_P (States, RunawayGuardTest,
    ::testing::Values (RunawayCase { 1.0e5f, 4800, true }, RunawayCase { 1.0e5f, 4803, true },
        RunawayCase { notANumber, 4800, true }, RunawayCase { infinity, 4805, true },
        RunawayCase { 10000.0f, 4800, true }, RunawayCase { 9000.0f, 4800, false }));

TEST (SuperSawVoiceTest, RunawayWithoutCountersStillResets)
{
    VoiceRig rig (48000.0, 1234, 1, false);
    rig.noteOn (60);
    // 800 is a multiple of 8, so the very next sample is a guard check.
    rig.render (800);
    rig.voice().forceFilterStateForTest (notANumber);
    const auto b = rig.render (1);
    // Even without the counters the tripped sample is silenced and the 480 samples after it stay
    // finite.
    EXPECT_EQ (b.getSample (0, 0), 0.0f);
    EXPECT_TRUE (measure::allFinite (rig.render (480)));
}

// --- Note lifecycle ----------------------------------------------------------

namespace
{
// Renders one sample at a time into a 2×1 scratch buffer until the voice clears itself and returns
// how many samples that took; cap stops a voice that never clears from looping forever.
int samplesUntilCleared (VoiceRig& rig, int cap)
{
    int n = 0;
    juce::AudioBuffer<float> one (2, 1);
    while (rig.voice().isVoiceActive() && n < cap)
    {
        rig.voice().renderNextBlock (one, 0, 1);
        ++n;
    }
    return n;
}
} // namespace

TEST (SuperSawVoiceTest, StopWithoutTailOffFadesOutInFiveMilliseconds)
{
    VoiceRig rig;
    // A 4 s release shows that the stop without tail-off ignores it: 240 samples is 5 ms at 48
    // kHz, within one sample.
    rig.set ("release", 4.0f);
    rig.noteOn (60);
    rig.render (4800);
    rig.noteOff (60, false);
    EXPECT_TRUE (rig.voice().isVoiceActive()); // not cut: it fades
    EXPECT_NEAR (samplesUntilCleared (rig, 100000), 240, 1);
    EXPECT_FALSE (rig.voice().isVoiceActive());
}

TEST (SuperSawVoiceTest, StopWithTailOffUsesTheReleaseTime)
{
    VoiceRig rig;
    // A 0.1 s release is 4800 samples at 48 kHz, the time the tail-off stop is expected to take.
    rig.set ("release", 0.1f);
    rig.noteOn (60);
    rig.render (4800);
    rig.noteOff (60, true);
    EXPECT_NEAR (samplesUntilCleared (rig, 100000), 4800, 1);
}

TEST (SuperSawVoiceTest, StolenVoiceAttacksFromWhereItWasAndKeepsPlaying)
{
    VoiceRig rig;
    rig.set ("attack", 0.05f);
    rig.set ("sustain", 0.5f);
    rig.noteOn (60);
    // 0.2 s is past the 50 ms attack, and the assert confirms the envelope reached Sustain before
    // the steal.
    rig.render (rig.seconds (0.2));
    ASSERT_EQ (rig.voice().getAmpEnvelope().getState(), VoiceEnvelope::Sustain);
    const float before = rig.voice().getAmpEnvelope().getLevel();

    // A second note on a one-voice rig takes the sounding voice instead of a free one.
    rig.noteOn (64); // one voice only: the synthesiser steals it
    EXPECT_EQ (rig.voice().getCurrentlyPlayingNote(), 64);
    // The steal restarts the attack from the current level rather than from zero, so the sound
    // does not click.
    EXPECT_EQ (rig.voice().getAmpEnvelope().getState(), VoiceEnvelope::Attack);
    EXPECT_EQ (rig.voice().getAmpEnvelope().getLevel(), before);

    rig.render (1);
    const float first = rig.voice().getAmpEnvelope().getLevel();
    EXPECT_GT (first, before);
    // The first sample after the steal rises, but by less than 0.05.
    EXPECT_LT (first - before, 0.05f);

    // the 5 ms release armed by the steal is disarmed: 20 ms later it still sounds
    const auto b = rig.render (rig.seconds (0.02));
    EXPECT_TRUE (rig.voice().isVoiceActive());
    EXPECT_GT (rig.voice().getAmpEnvelope().getLevel(), before);
    // The last 240 samples, the final 5 ms of the 20 ms render, must still carry sound.
    EXPECT_GT (measure::rms (b.getReadPointer (0) + b.getNumSamples() - 240, 240), 0.01);
}

TEST (SuperSawVoiceTest, ZeroSampleRenderChangesNothing)
{
    VoiceRig rig;
    rig.noteOn (60);
    rig.render (100);
    const float level = rig.voice().getAmpEnvelope().getLevel();
    juce::AudioBuffer<float> b (2, 16);
    b.clear();
    // Zero-length renders at start 0 and start 8 must leave the envelope, the active state and the
    // buffer as they were.
    rig.voice().renderNextBlock (b, 0, 0);
    rig.voice().renderNextBlock (b, 8, 0);
    EXPECT_TRUE (rig.voice().isVoiceActive());
    EXPECT_EQ (rig.voice().getAmpEnvelope().getLevel(), level);
    EXPECT_EQ (measure::peak (b), 0.0f);
}

TEST (SuperSawVoiceTest, VoiceIsClearedAtTheEndOfTheRenderInWhichItsReleaseEnds)
{
    VoiceRig rig;
    // Release 0 so the release ends on the very next sample.
    rig.set ("release", 0.0f);
    rig.noteOn (60);
    rig.render (100);
    rig.noteOff (60, true);
    // the release ends on the first sample of this block; the note is cleared at its end
    juce::AudioBuffer<float> b (2, 1);
    rig.voice().renderNextBlock (b, 0, 1);
    EXPECT_FALSE (rig.voice().isVoiceActive());
}

TEST (SuperSawVoiceTest, RangesOutsideTheBufferWriteNothing)
{
    VoiceRig rig;
    rig.noteOn (60);
    juce::AudioBuffer<float> b (2, 64);
    b.clear();
    // Start 64 lies past the end of a 64-sample buffer and start −5 before its start; neither may
    // write.
    rig.voice().renderNextBlock (b, 64, 32);
    rig.voice().renderNextBlock (b, -5, 32);
    EXPECT_EQ (measure::peak (b), 0.0f);
    // 48 + 32 reaches past 64, so only samples 48 to 63 are written, and the first 48 stay silent.
    rig.voice().renderNextBlock (b, 48, 32); // only the 16 samples that fit
    EXPECT_GT (measure::peak (b), 0.0f);
    for (int i = 0; i < 48; ++i)
        EXPECT_EQ (b.getSample (0, i), 0.0f);

    juce::AudioBuffer<float> none (0, 64);
    // A buffer with no channels renders nothing, and the note stays active.
    rig.voice().renderNextBlock (none, 0, 64);
    EXPECT_TRUE (rig.voice().isVoiceActive());
}

// --- LFO ---------------------------------------------------------------------

TEST (SuperSawVoiceTest, LfoAmpAtFullDepthSilencesOnPlusOneAndPassesOnMinusOne)
{
    const std::vector<float> plus (4800, 1.0f), minus (4800, -1.0f);
    VoiceRig silenced, passed, reference;
    silenced.lfoView = { plus.data(), 4800 };
    passed.lfoView = { minus.data(), 4800 };
    // The reference leaves lfoAmp at its default; matching it shows that an LFO of −1 at full
    // depth leaves the sound as though the amp LFO were off.
    reference.lfoView = { minus.data(), 4800 };
    silenced.set ("lfoAmp", 1.0f);
    passed.set ("lfoAmp", 1.0f);
    for (auto* rig : { &silenced, &passed, &reference })
        rig->noteOn (60);

    // The third render argument is the LFO length handed to the voice for that call.
    EXPECT_EQ (measure::peak (silenced.render (4800, 2, 4800)), 0.0f);
    const auto a = passed.render (4800, 2, 4800);
    EXPECT_GT (measure::peak (a), 0.01f);
    EXPECT_TRUE (sameAudio (a, reference.render (4800, 2, 4800)));
}

TEST (SuperSawVoiceTest, LfoReadsZeroBeyondItsFilledLength)
{
    const std::vector<float> plus (4800, 1.0f);
    const std::vector<float> zeros (4800, 0.0f);
    VoiceRig shortView, nullView, zeroView;
    // Only the first 100 of 4800 values count as filled; +1 there silences the output at full
    // depth, and beyond them the voice reads zero.
    shortView.lfoView = { plus.data(), 100 };
    nullView.lfoView = { nullptr, 4800 };
    zeroView.lfoView = { zeros.data(), 4800 };
    for (auto* rig : { &shortView, &nullView, &zeroView })
    {
        rig->set ("lfoAmp", 1.0f);
        rig->noteOn (60);
    }
    const auto s = shortView.render (480, 2, 480);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (s.getSample (0, i), 0.0f);
    EXPECT_GT (measure::rms (s.getReadPointer (0) + 100, 380), 0.01);
    // A null LFO pointer must sound exactly like a filled buffer of zeros.
    EXPECT_TRUE (sameAudio (nullView.render (480, 2, 480), zeroView.render (480, 2, 480)));
}

// Voices reuse each other's pitch ratios only where the exponent is the same: here one voice glides to
// a new LFO depth while two start on it, so their exponents differ at first and then meet.
TEST (SuperSawVoiceTest, SharedPitchRatiosSoundAsEachVoiceAlone)
{
    const int length = 9600;
    std::vector<float> lfo ((size_t)length);
    for (int i = 0; i < length; ++i)
        lfo[(size_t)i] = std::sin (0.003f * (float)i);
    // NaN at first, as the processor starts them
    std::vector<float> exponents ((size_t)length, notANumber), ratios ((size_t)length);
    // Both rigs share seed 77 and three voices so only the shared cache separates them.
    VoiceRig shared (48000.0, 77, 3), alone (48000.0, 77, 3);
    shared.lfoView = { lfo.data(), length, exponents.data(), ratios.data() };
    alone.lfoView = { lfo.data(), length };
    for (auto* rig : { &shared, &alone })
    {
        // The first note starts at depth 0.25 and must glide to 1, while the later two start at 1,
        // so their exponents differ until the glide ends.
        rig->set ("lfoPitch", 0.25f);
        rig->noteOn (57);
        rig->render (480);
        rig->set ("lfoPitch", 1.0f);
        rig->noteOn (64);
        rig->noteOn (69);
    }
    EXPECT_TRUE (sameAudio (shared.render (length), alone.render (length)));
}

struct ThresholdCase
{
    // id names a voice parameter; value sits just at or below the point where that parameter
    // starts to act.
    const char* id;
    float value;
};

class BelowThresholdTest : public ::testing::TestWithParam<ThresholdCase>
{
};

TEST_P (BelowThresholdTest, LeavesTheSoundBitIdenticalToOff)
{
    std::vector<float> lfo (9600);
    for (size_t i = 0; i < lfo.size(); ++i)
        lfo[i] = std::sin (0.01f * static_cast<float> (i));
    VoiceRig set, off;
    for (auto* rig : { &set, &off })
    {
        rig->lfoView = { lfo.data(), 9600 };
        // Both rigs start with the parameter at 0, then only `set` gets the small value.
        rig->set (GetParam().id, 0.0f);
    }
    set.set (GetParam().id, GetParam().value);
    set.noteOn (60);
    off.noteOn (60);
    // Output must be bit-identical to the parameter being off, not merely close.
    EXPECT_TRUE (sameAudio (set.render (4800, 2, 4800), off.render (4800, 2, 4800)));

    // with noise on in both, equal output shows that no random numbers were drawn before
    set.set ("noiseLevel", 0.5f);
    off.set ("noiseLevel", 0.5f);
    EXPECT_TRUE (sameAudio (set.render (4800, 2, 4800), off.render (4800, 2, 4800)));
}

INSTANTIATE_TEST_SUITE_P (Thresholds, BelowThresholdTest,
    ::testing::Values (ThresholdCase { "noiseLevel", 0.0001f }, ThresholdCase { "drive", 0.001f },
        ThresholdCase { "lfoPitch", 0.00005f }));

// --- Bad input ---------------------------------------------------------------

namespace
{
// Every voice parameter id; BadParameterTest runs once per entry.
const char* const voiceParameterIds[] = { "spread", "mix", "width", "voiceCount", "subLevel", "noiseLevel", "tight",
    "drift", "oscModel", "cutoff", "resonance", "envAmount", "drive", "keytrack", "filterSlope", "lfoPitch",
    "lfoFilter", "lfoAmp", "attack", "decay", "sustain", "release", "fAttack", "fDecay", "fSustain", "fRelease" };

// A sine with a period of 2π/0.002 ≈ 3142 samples, so 9600 samples cover about three cycles.
std::vector<float> sineLfo (int n)
{
    std::vector<float> lfo (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        lfo[static_cast<size_t> (i)] = std::sin (0.002f * static_cast<float> (i));
    return lfo;
}
} // namespace

class BadParameterTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P (BadParameterTest, NonFiniteValuesActAsZero)
{
    // Hosts can deliver values that are not numbers; one must not poison the note.
    const auto lfo = sineLfo (9600);
    for (float bad : { notANumber, infinity, -infinity })
    {
        SCOPED_TRACE (bad);
        VoiceRig poisoned, zero;
        for (auto* rig : { &poisoned, &zero })
        {
            rig->lfoView = { lfo.data(), 9600 };
            // Noise, LFO pitch, LFO filter and drive are on in both rigs so a bad value in any
            // parameter passes through active stages.
            rig->set ("noiseLevel", 0.3f);
            rig->set ("lfoPitch", 0.5f);
            rig->set ("lfoFilter", 0.5f);
            rig->set ("drive", 0.5f);
        }
        poisoned.set (GetParam(), bad);
        zero.set (GetParam(), 0.0f);
        poisoned.noteOn (60);
        zero.noteOn (60);
        const auto a = poisoned.render (9600, 2, 9600);
        EXPECT_TRUE (measure::allFinite (a));
        // The bad value must behave exactly as 0, sample for sample.
        EXPECT_TRUE (sameAudio (a, zero.render (9600, 2, 9600)));
        // No runaway reset either: the bad value never reaches the filter as a runaway state.
        EXPECT_EQ (poisoned.counters.voiceResets.load(), 0);
    }
}

TEST_P (BadParameterTest, OutOfRangeValuesGiveFiniteBoundedAudio)
{
    const auto lfo = sineLfo (9600);
    // Far below, just below, just above and far above the normal range of each parameter.
    for (float bad : { -1.0e6f, -1.0f, 2.0f, 1.0e6f })
    {
        SCOPED_TRACE (bad);
        VoiceRig rig;
        rig.lfoView = { lfo.data(), 9600 };
        rig.set ("noiseLevel", 0.3f);
        rig.set (GetParam(), bad);
        rig.noteOn (60);
        const auto a = rig.render (9600, 2, 9600);
        EXPECT_TRUE (measure::allFinite (a));
        // Bounded here means a peak under 1e7 over 9600 samples.
        EXPECT_LT (measure::peak (a), 1.0e7f);
        // The fast stop also has to stay finite for the next 960 samples, 20 ms at 48 kHz.
        rig.noteOff (60, false);
        EXPECT_TRUE (measure::allFinite (rig.render (960)));
    }
}

INSTANTIATE_TEST_SUITE_P (AllVoiceParameters, BadParameterTest, ::testing::ValuesIn (voiceParameterIds));

TEST (SuperSawVoiceTest, UnusableSampleRatesAreTakenAsOne)
{
    // Zero, negative and NaN rates all fall back to 1, which gives a one-sample cross-fade and an
    // envelope running at rate 1.
    for (double rate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN() })
    {
        SCOPED_TRACE (rate);
        VoiceRig rig (rate);
        EXPECT_EQ (rig.voice().getCrossfadeLength(), 1);
        EXPECT_EQ (rig.voice().getAmpEnvelope().getSampleRate(), 1.0);
        rig.noteOn (60);
        const auto b = rig.render (200);
        EXPECT_TRUE (measure::allFinite (b));
    }
}

// --- Cutoff modulation -------------------------------------------------------

namespace
{
struct Setting
{
    const char* id;
    float value;
};

// Renders 4800 samples of one note with a constant LFO; the filter envelope holds at 1 from the
// start (attack and decay 0, sustain 1), key tracking and the envelope amount start at 0, and
// resonance 0.5 makes any cutoff change audible; settings are applied after these defaults so they
// override them.
juce::AudioBuffer<float> renderNote (int note, std::initializer_list<Setting> settings, float lfoValue = 0.0f)
{
    const std::vector<float> lfo (4800, lfoValue);
    VoiceRig rig;
    rig.lfoView = { lfo.data(), 4800 };
    rig.set ("keytrack", 0.0f);
    rig.set ("envAmount", 0.0f);
    rig.set ("resonance", 0.5f);
    rig.set ("fAttack", 0.0f);
    rig.set ("fDecay", 0.0f);
    rig.set ("fSustain", 1.0f);
    for (auto s : settings)
        rig.set (s.id, s.value);
    rig.noteOn (note);
    return rig.render (4800, 2, 4800);
}
} // namespace

TEST (SuperSawVoiceTest, FilterEnvelopeOpensTheCutoffByUpToFourOctaves)
{
    // a held filter envelope at 1 times the amount gives exact powers of two
    const auto full = renderNote (48, { { "cutoff", 250.0f }, { "envAmount", 1.0f } });
    EXPECT_TRUE (sameAudio (full, renderNote (48, { { "cutoff", 4000.0f } })));
    const auto half = renderNote (48, { { "cutoff", 250.0f }, { "envAmount", 0.5f } });
    EXPECT_TRUE (sameAudio (half, renderNote (48, { { "cutoff", 1000.0f } })));
    // Half the amount must differ from no envelope at all.
    EXPECT_FALSE (sameAudio (half, renderNote (48, { { "cutoff", 250.0f } })));
}

TEST (SuperSawVoiceTest, LfoFilterMovesTheCutoffByOctaves)
{
    // depth 0.5 is one octave: an LFO held at +1 doubles the cutoff, at -1 halves it
    const auto up = renderNote (48, { { "cutoff", 500.0f }, { "lfoFilter", 0.5f } }, 1.0f);
    EXPECT_TRUE (sameAudio (up, renderNote (48, { { "cutoff", 1000.0f } }, 1.0f)));
    const auto down = renderNote (48, { { "cutoff", 2000.0f }, { "lfoFilter", 0.5f } }, -1.0f);
    EXPECT_TRUE (sameAudio (down, renderNote (48, { { "cutoff", 1000.0f } }, -1.0f)));
}

TEST (SuperSawVoiceTest, KeyTrackingFollowsTheNoteFromMiddleC)
{
    // an octave above middle C full tracking doubles the cutoff
    auto difference = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        double sum = 0.0, level = 0.0;
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const double d = a.getSample (0, i) - b.getSample (0, i);
            sum += d * d;
            level += static_cast<double> (a.getSample (0, i)) * a.getSample (0, i);
        }
        return std::sqrt (sum / level);
    };
    const auto tracked = renderNote (72, { { "cutoff", 500.0f }, { "keytrack", 1.0f } });
    // Note 72 is one octave above middle C, so full tracking moves 500 Hz to 1000 Hz; the result
    // agrees to within 1 %, not bit for bit.
    EXPECT_LT (difference (tracked, renderNote (72, { { "cutoff", 1000.0f } })), 0.01);
    EXPECT_GT (difference (tracked, renderNote (72, { { "cutoff", 500.0f } })), 0.1);

    const auto atMiddleC = renderNote (60, { { "cutoff", 500.0f }, { "keytrack", 1.0f } });
    // At note 60 tracking changes nothing, to within 0.1 %.
    EXPECT_LT (difference (atMiddleC, renderNote (60, { { "cutoff", 500.0f } })), 0.001);
}

// A change of key tracking during a held note reaches the cutoff at the next render call.
TEST (SuperSawVoiceTest, KeyTrackingMovedDuringANoteMovesTheCutoff)
{
    VoiceRig moved (48000.0, 5), kept (48000.0, 5);
    for (auto* rig : { &moved, &kept })
    {
        rig->set ("cutoff", 500.0f);
        rig->set ("keytrack", 0.0f);
        // Note 84 is two octaves above middle C, so full tracking would take 500 Hz to 2000 Hz and
        // let far more of the saw through.
        rig->noteOn (84);
        rig->render (4800);
    }
    moved.set ("keytrack", 1.0f);
    const auto b = moved.render (4800);
    // The moved rig must be more than 1.5 times louder than the one kept at no tracking.
    EXPECT_GT (measure::rms (b.getReadPointer (0), 4800), 1.5 * measure::rms (kept.render (4800).getReadPointer (0), 4800));
}

TEST (SuperSawVoiceTest, RetriggerGlidesToTheNewVelocityInAboutThreeMilliseconds)
{
    VoiceRig softer, same;
    for (auto* rig : { &softer, &same })
    {
        rig->noteOn (60, 1.0f);
        rig->render (4800);
    }
    softer.noteOn (60, 0.5f); // the releasing voice is reused: not a fresh start
    same.noteOn (60, 1.0f);

    // everything but the velocity is shared, so the output ratio is the velocity
    auto ratioAt = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to)
    {
        double ab = 0.0, bb = 0.0;
        for (int i = from; i < to; ++i)
        {
            ab += static_cast<double> (a.getSample (0, i)) * b.getSample (0, i);
            bb += static_cast<double> (b.getSample (0, i)) * b.getSample (0, i);
        }
        return ab / bb;
    };
    const auto a = softer.render (4800);
    const auto b = same.render (4800);
    // No jump: the first 8 samples keep almost the old velocity.
    EXPECT_GT (ratioAt (a, b, 0, 8), 0.95); // no jump
    // 3 ms is 144 samples at 48 kHz; after one time constant 1/e of the step from 1 to 0.5
    // remains, so the ratio near sample 144 is 0.5 + 0.5/e ≈ 0.684.
    EXPECT_NEAR (ratioAt (a, b, 140, 148), 0.5 + 0.5 / std::exp (1.0), 0.02); // one time constant
    // From sample 2000, about 14 time constants in, the ratio has settled at 0.5 to within 1e-4.
    EXPECT_NEAR (ratioAt (a, b, 2000, 4800), 0.5, 1.0e-4);
}

TEST (SuperSawVoiceTest, ResonanceAboveAQuarterIsCompensatedInLevel)
{
    // The 10 Hz sub of note 0 passes a 12 kHz low-pass at unity whatever its
    // damping, so its level shows the compensation gain alone.
    auto subLevelAt = [] (float resonance)
    {
        VoiceRig rig;
        rig.set ("subLevel", 1.0f);
        rig.set ("cutoff", 12000.0f);
        rig.set ("keytrack", 0.0f);
        rig.set ("envAmount", 0.0f);
        rig.set ("resonance", resonance);
        rig.noteOn (0);
        rig.render (rig.seconds (0.2));
        const auto b = rig.render (rig.seconds (1.0));
        // The 10 Hz sub magnitude over one second of channel 0.
        return measure::magnitudeAt (b.getReadPointer (0), b.getNumSamples(), rig.sampleRate, 10.0);
    };
    const double reference = subLevelAt (0.0f);
    ASSERT_GT (reference, 0.01);
    struct Case
    {
        float resonance;
        double gain;
    };
    // The three gains fit a level divisor of 1 + 1.2 × (resonance − 0.25): 1 at 0.25, 1.3 at 0.5
    // and 1.9 at 1.
    for (auto c : { Case { 0.25f, 1.0 }, Case { 0.5f, 1.0 / 1.3 }, Case { 1.0f, 1.0 / 1.9 } })
    {
        SCOPED_TRACE (c.resonance);
        EXPECT_NEAR (subLevelAt (c.resonance) / reference, c.gain, 0.002);
    }
}

TEST (SuperSawVoiceTest, SubSineMatchesTheLibrarySine)
{
    double worst = 0.0;
    // 100001 evenly spaced phases covering 0 to 1 inclusive; the worst error must stay under 2e-7.
    for (int i = 0; i <= 100000; ++i)
    {
        const float phase = static_cast<float> (i) / 100000.0f;
        const double exact = std::sin (2.0 * juce::MathConstants<double>::pi * static_cast<double> (phase));
        worst = std::max (worst, std::abs (SuperSawVoice::sineOfPhase (phase) - exact));
    }
    EXPECT_LT (worst, 2.0e-7);

    // phases outside one period (a sub above the sample rate) still give the sine
    for (float phase : { 1.25f, 3.75f, -0.25f, 1000.125f })
    {
        SCOPED_TRACE (phase);
        const double exact = std::sin (2.0 * juce::MathConstants<double>::pi * static_cast<double> (phase));
        // The looser 1e-5 tolerance covers the precision lost when a float phase such as 1000.125
        // is reduced to one period.
        EXPECT_NEAR (SuperSawVoice::sineOfPhase (phase), exact, 1.0e-5);
    }
}

// --- The whole chain against its reading ------------------------------------
// Levels, thresholds, damping, key tracking, smoothing times and the models
// under the LFO, checked sample for sample against VoiceReference.

namespace
{
// note, wheel and velocity default to middle C, no bend and full velocity; `later` settings are
// applied after changeAt samples; channels picks a stereo or mono buffer; withLfo feeds slowLfo to
// the voice.
struct ChainCase
{
    const char* name;
    std::vector<Setting> settings;
    int note = 60;
    int wheel = 8192;
    float velocity = 1.0f;
    std::vector<Setting> later = {}; // applied after `changeAt` samples
    int changeAt = 2400;
    int channels = 2;
    bool withLfo = false;
};

// Prints the case name so failure messages and listings show which case ran.
std::ostream& operator<< (std::ostream& os, const ChainCase& c)
{
    return os << c.name;
}

// Appends 1 ms attack and decay for both envelopes after the given settings, so they win over any
// earlier value for the same id.
std::vector<Setting> shortEnvelopes (std::vector<Setting> settings)
{
    settings.insert (settings.end(),
        { { "attack", 0.001f }, { "decay", 0.001f }, { "fAttack", 0.001f }, { "fDecay", 0.001f } });
    return settings;
}

// A sine with a period of 2π/0.003 ≈ 2094 samples.
std::vector<float> slowLfo (int n)
{
    std::vector<float> lfo (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        lfo[static_cast<size_t> (i)] = std::sin (0.003f * static_cast<float> (i));
    return lfo;
}
} // namespace

// Each case on each build of the saw loop, the reference always on the generic one, with denormals flushed
// as on the audio thread and with IEEE arithmetic.
class VoiceChainTest : public ::testing::TestWithParam<std::tuple<ChainCase, SimdPath, DenormalModes::Mode>>
{
};

TEST_P (VoiceChainTest, OutputFollowsTheChainSampleForSample)
{
    const auto& c = std::get<0> (GetParam());
    KELVO_SKIP_UNLESS_AVAILABLE (std::get<1> (GetParam()));
    // The SIMD ceiling and the denormal mode stay in force for the whole test body because both
    // objects live until it ends.
    const SimdPaths::Ceiling ceiling (std::get<1> (GetParam()));
    const DenormalModes::Scope environment (std::get<2> (GetParam()));
    const auto lfo = slowLfo (9600);
    VoiceAndReference v;
    // Only cases marked withLfo get the LFO; the others run with the rig's default LFO view.
    if (c.withLfo)
        v.rig.lfoView = { lfo.data(), 9600 };
    for (const auto& s : c.settings)
        v.set (s.id, s.value);
    v.wheel (c.wheel);
    v.noteOn (c.note, c.velocity);

    // renderAndCompare returns −1 when every sample matches the reference; otherwise partedAt
    // holds the first sample and channel where they part and both values.
    EXPECT_EQ (v.renderAndCompare (c.changeAt, c.channels), -1)
        << "sample " << v.partedAt.sample << " channel " << v.partedAt.channel << ": " << v.partedAt.voice
        << " instead of " << v.partedAt.expected;
    // The output must not be near silence, so a match is not two empty buffers.
    EXPECT_GT (measure::peak (v.lastRendered), 0.01f);
    for (const auto& s : c.later)
        v.set (s.id, s.value);
    EXPECT_EQ (v.renderAndCompare (4800, c.channels), -1)
        << "after the change, sample " << v.partedAt.sample << " channel " << v.partedAt.channel << ": "
        << v.partedAt.voice << " instead of " << v.partedAt.expected;
    // Neither the reference nor the voice may trip the runaway guard in any chain case.
    EXPECT_EQ (v.reference.resets, 0);
    EXPECT_EQ (v.rig.counters.voiceResets.load(), 0);
    // the samples came from the path's build of the passes, not from another with the same bits
    const SimdPath build = SimdPaths::voicePassBuild (std::get<1> (GetParam()));
    EXPECT_TRUE (SimdPaths::ran (v.rig.voice().passBuildsRan().sub.lastRan(), build)) << "the sub";
    EXPECT_TRUE (SimdPaths::ran (v.rig.voice().passBuildsRan().drive.lastRan(), build)) << "the drive";
}

// Each case runs on every SIMD path in both denormal modes; the bent floor cases use 704 ×
// 2^(−2/12) ≈ 627 Hz at note 81 with the wheel at 0, and the drift draw cases in the scripts use
// 0.35 s = 16800 samples at 48 kHz.
INSTANTIATE_TEST_SUITE_P (Chain, VoiceChainTest,
    ::testing::Combine (::testing::Values (ChainCase { "Plain", {} }, ChainCase { "Velocity", {}, 60, 8192, 0.6f },
        ChainCase { "SubAtFullLevel", { { "subLevel", 1.0f } }, 45 },
        ChainCase { "SubAtHalfLevel", { { "subLevel", 0.5f }, { "cutoff", 300.0f } }, 40 },
        ChainCase { "NoiseAtHalfLevel", { { "noiseLevel", 0.5f } } },
        ChainCase { "NoiseFullWithSaturatingDrive", { { "noiseLevel", 1.0f }, { "drive", 1.0f } } },
        // drawn just above it: the later noise goes on from where the generators are
        ChainCase {
            "NoiseJustAboveItsThreshold", { { "noiseLevel", 0.00011f } }, 60, 8192, 1.0f, { { "noiseLevel", 0.5f } } },
        // nothing drawn at the threshold: the later noise starts from the generators' first numbers
        ChainCase { "NoiseAtItsThreshold", { { "noiseLevel", 0.0001f } }, 60, 8192, 1.0f, { { "noiseLevel", 0.5f } } },
        ChainCase { "DriveHalf", { { "drive", 0.5f } } }, ChainCase { "DriveFull", { { "drive", 1.0f } } },
        ChainCase { "DriveJustAboveItsThreshold", { { "drive", 0.0011f } } },
        ChainCase { "DriveAtItsThreshold", { { "drive", 0.001f } } },
        ChainCase { "FullResonance", { { "resonance", 1.0f }, { "cutoff", 800.0f } } },
        ChainCase { "HalfResonance24dB", { { "resonance", 0.5f }, { "cutoff", 800.0f }, { "filterSlope", 1.0f } } },
        ChainCase { "KeyTrackingReadsTheUnbentNote", { { "keytrack", 1.0f }, { "cutoff", 500.0f } }, 72, 16383 },
        ChainCase { "KeyTrackingHalfBentDown", { { "keytrack", 0.5f }, { "cutoff", 500.0f } }, 48, 0 },
        // the floor is 0.8 of the bent note: 704 Hz at note 81, 627 Hz bent down two semitones
        ChainCase { "JustBelowTheKeyTrackFloor", { { "keytrack", 0.0f }, { "cutoff", 700.0f } }, 81 },
        ChainCase { "JustAboveTheKeyTrackFloor", { { "keytrack", 0.0f }, { "cutoff", 710.0f } }, 81 },
        ChainCase { "JustBelowTheBentKeyTrackFloor", { { "keytrack", 0.0f }, { "cutoff", 620.0f } }, 81, 0 },
        ChainCase { "JustAboveTheBentKeyTrackFloor", { { "keytrack", 0.0f }, { "cutoff", 635.0f } }, 81, 0 },
        ChainCase { "MonoBuffer", { { "noiseLevel", 0.3f } }, 60, 8192, 1.0f, {}, 2400, 1 },
        ChainCase { "ResonanceGlides", { { "resonance", 0.0f }, { "cutoff", 900.0f } }, 60, 8192, 1.0f,
            { { "resonance", 1.0f } } },
        // no envelope: the cutoff stands still while the resonance moves
        ChainCase { "ResonanceGlidesUnderAStillCutoff", { { "resonance", 0.0f }, { "cutoff", 900.0f }, { "envAmount", 0.0f } },
            60, 8192, 1.0f, { { "resonance", 1.0f } } },
        ChainCase { "DriveGlides", { { "drive", 0.0f } }, 60, 8192, 1.0f, { { "drive", 1.0f } } },
        ChainCase { "CutoffGlides", { { "cutoff", 500.0f } }, 60, 8192, 1.0f, { { "cutoff", 4000.0f } } },
        ChainCase {
            "LfoPitchAmountGlides", { { "lfoPitch", 0.0f } }, 60, 8192, 1.0f, { { "lfoPitch", 1.0f } }, 2400, 2, true },
        ChainCase { "LfoFilterAmountGlides", { { "lfoFilter", 0.0f }, { "cutoff", 600.0f } }, 60, 8192, 1.0f,
            { { "lfoFilter", 1.0f } }, 2400, 2, true },
        ChainCase {
            "LfoAmpAmountGlides", { { "lfoAmp", 0.0f } }, 60, 8192, 1.0f, { { "lfoAmp", 1.0f } }, 2400, 2, true },
        ChainCase { "SubFollowsTheLfoPitch", { { "lfoPitch", 1.0f }, { "subLevel", 1.0f }, { "cutoff", 300.0f } }, 40,
            8192, 1.0f, {}, 2400, 2, true },
        ChainCase { "FadingModelFollowsTheLfoPitch", { { "lfoPitch", 1.0f } }, 60, 8192, 1.0f, { { "oscModel", 2.0f } },
            2400, 2, true },
        ChainCase {
            "EarlySwitchIsHard", { { "lfoPitch", 0.5f } }, 60, 8192, 1.0f, { { "oscModel", 3.0f } }, 240, 2, true },
        ChainCase { "SwitchToTheKeptPhases", {}, 60, 8192, 1.0f, { { "oscModel", 1.0f } } },
        // short envelopes: the note soon holds still, and each later change sets it moving again
        ChainCase { "HeldNoteHoldsStillThenSustainsMove",
            shortEnvelopes ({ { "resonance", 0.8f }, { "cutoff", 800.0f }, { "drive", 0.5f } }),
            60, 8192, 0.7f, { { "sustain", 0.3f }, { "fSustain", 0.8f } } },
        ChainCase { "StillNoteUnderTheLfoThenCutoffMoves",
            shortEnvelopes (
                { { "resonance", 0.6f }, { "lfoPitch", 0.5f }, { "lfoFilter", 0.5f }, { "lfoAmp", 0.5f } }),
            60, 8192, 1.0f, { { "cutoff", 3000.0f } }, 2400, 2, true },
        ChainCase { "StillNoteThenResonanceMoves", shortEnvelopes ({ { "resonance", 0.6f } }), 60, 8192, 1.0f,
            { { "resonance", 0.2f } } },
        ChainCase { "StillNoteThenDriveMoves", shortEnvelopes ({ { "drive", 0.2f } }), 60, 8192, 1.0f,
            { { "drive", 0.7f } } },
        // the stack's settings moved under a sounding note, one at a time
        ChainCase { "SawCountMoves", {}, 60, 8192, 1.0f, { { "voiceCount", 3.0f } } },
        ChainCase { "SpreadMoves", {}, 60, 8192, 1.0f, { { "spread", 0.9f } } },
        ChainCase { "MixMoves", {}, 60, 8192, 1.0f, { { "mix", 0.1f } } },
        ChainCase { "WidthMoves", {}, 60, 8192, 1.0f, { { "width", 0.2f } } },
        ChainCase { "TightMoves", { { "oscModel", 3.0f } }, 60, 8192, 1.0f, { { "tight", 1.0f } } },
        ChainCase { "DriftMoves", {}, 60, 8192, 1.0f, { { "drift", 1.0f } } },
        ChainCase { "StillNoteThenLfoPitchMoves", shortEnvelopes ({ { "resonance", 0.4f } }), 60, 8192, 1.0f,
            { { "lfoPitch", 0.5f } }, 2400, 2, true },
        ChainCase { "StillNoteThenLfoFilterMoves", shortEnvelopes ({ { "resonance", 0.4f } }), 60, 8192, 1.0f,
            { { "lfoFilter", 0.5f } }, 2400, 2, true },
        ChainCase { "StillNoteThenLfoAmpMoves", shortEnvelopes ({ { "resonance", 0.4f } }), 60, 8192, 1.0f,
            { { "lfoAmp", 0.5f } }, 2400, 2, true }),
        ::testing::ValuesIn (SimdPaths::all()), ::testing::ValuesIn (DenormalModes::both)),
    [] (const auto& info)
    {
        // Test names join the case name, the path name and the denormal mode name with
        // underscores, so each combination gets its own readable name.
        return std::string (std::get<0> (info.param).name) + "_" + SimdPaths::name (std::get<1> (info.param)) + "_"
            + DenormalModes::name (std::get<2> (info.param));
    });

// --- Scripts: fresh and stolen notes, the runaway guard ----------------------

namespace
{
// One step of a script; a single float and int carry each kind's argument.
struct Action
{
    enum Kind
    {
        set,
        on,
        off,
        render,
        force,
        prepare
    } kind;
    const char* id = nullptr;
    // Parameter value for set, velocity for on, forced filter state for force, sample rate for
    // prepare.
    float value = 0.0f;
    // Note number for on and off, sample count for render.
    int n = 0;
};

Action set (const char* id, float value)
{
    return { Action::set, id, value, 0 };
}
Action on (int note, float velocity = 1.0f)
{
    return { Action::on, nullptr, velocity, note };
}
Action off (int note)
{
    return { Action::off, nullptr, 0.0f, note };
}
Action render (int n)
{
    return { Action::render, nullptr, 0.0f, n };
}
Action force (float filterState)
{
    return { Action::force, nullptr, filterState, 0 };
}
// The rate travels in the float value, 48 kHz unless given.
Action prepare (float rate = 48000.0f)
{
    return { Action::prepare, nullptr, rate, 0 };
}

struct ScriptCase
{
    const char* name;
    std::vector<Action> script;
    // The number of runaway resets the script must cause, checked against both the reference and
    // the voice's counter.
    int resets = 0;
};

std::ostream& operator<< (std::ostream& os, const ScriptCase& c)
{
    return os << c.name;
}

// Settings of a first note that differ from the second's in everything that a
// fresh note sets at once and a stolen note glides to.
std::vector<Action> withFirstSettings (std::vector<Action> rest)
{
    // A quiet first note, velocity 0.3, with release 0 so that letting it go ends it; 1001 samples
    // play before the rest of the script.
    std::vector<Action> script { set ("subLevel", 0.5f), set ("noiseLevel", 0.0f), set ("drive", 0.1f),
        set ("resonance", 0.1f), set ("cutoff", 300.0f), set ("lfoPitch", 0.0f), set ("lfoFilter", 0.0f),
        set ("lfoAmp", 0.0f), set ("release", 0.0f), on (60, 0.3f), render (1001) };
    script.insert (script.end(), rest.begin(), rest.end());
    return script;
}

std::vector<Action> secondSettings()
{
    // Drive, resonance, cutoff and every LFO amount differ from the first note's, so a glide or a
    // snap to them shows in the output.
    return { set ("drive", 0.9f), set ("resonance", 0.9f), set ("cutoff", 3000.0f), set ("lfoPitch", 1.0f),
        set ("lfoFilter", 0.5f), set ("lfoAmp", 0.5f) };
}

// Joins the action lists in the order given.
std::vector<Action> concat (std::initializer_list<std::vector<Action>> parts)
{
    std::vector<Action> all;
    for (const auto& p : parts)
        all.insert (all.end(), p.begin(), p.end());
    return all;
}
} // namespace

class VoiceScriptTest : public ::testing::TestWithParam<std::tuple<ScriptCase, SimdPath, DenormalModes::Mode>>
{
};

TEST_P (VoiceScriptTest, OutputFollowsTheChainSampleForSample)
{
    const auto& c = std::get<0> (GetParam());
    KELVO_SKIP_UNLESS_AVAILABLE (std::get<1> (GetParam()));
    const SimdPaths::Ceiling ceiling (std::get<1> (GetParam()));
    const DenormalModes::Scope environment (std::get<2> (GetParam()));
    const auto lfo = slowLfo (4800);
    VoiceAndReference v;
    v.rig.lfoView = { lfo.data(), 4800 };
    // Counts the samples compared so far, so a failure reports its position from the script's
    // start.
    int rendered = 0;
    for (const auto& a : c.script)
    {
        switch (a.kind)
        {
            case Action::set:
                v.set (a.id, a.value);
                break;
            case Action::on:
                v.noteOn (a.n, a.value);
                break;
            case Action::off:
                v.noteOff (a.n);
                break;
            case Action::force:
                v.forceFilterState (a.value);
                break;
            case Action::prepare:
                v.prepare (a.value);
                break;
            case Action::render:
                // ASSERT stops the script at the first divergence, since every later step would
                // compare from states that have already parted.
                ASSERT_EQ (v.renderAndCompare (a.n), -1)
                    << "sample " << rendered + v.partedAt.sample << " channel " << v.partedAt.channel << ": "
                    << v.partedAt.voice << " instead of " << v.partedAt.expected;
                rendered += a.n;
                break;
        }
    }
    EXPECT_EQ (v.reference.resets, c.resets) << "the script does not do what it is named after";
    EXPECT_EQ (v.rig.counters.voiceResets.load(), c.resets);
    // The pending cross-fade must also match the reference at the end of the script.
    EXPECT_EQ (v.rig.voice().getCrossfadeRemaining(), v.reference.crossfadeRemaining);
}

// RunawayResetsAllFourModels forces after 2400 samples, a multiple of 8, so the render(8) that
// follows reaches a guard check; StolenVoiceKeepsTheEarlyWindowClosed switches 240 samples, 5 ms,
// after the steal.
INSTANTIATE_TEST_SUITE_P (Scripts, VoiceScriptTest,
    ::testing::Combine (::testing::Values (
        // the first note ends (release 0), so the second starts a fresh voice: sub phase, filter
        // states and control counter start over; velocity, drive, resonance and LFO amounts snap
        ScriptCase { "FreshNoteStartsOver",
            withFirstSettings (concat ({ { off (60), render (5) }, secondSettings(), { on (64), render (4800) } })) },
        ScriptCase {
            "StolenNoteGlides", withFirstSettings (concat ({ secondSettings(), { on (64), render (4800) } })) },
        ScriptCase {
            "RetriggeredNoteGlides", withFirstSettings (concat ({ secondSettings(), { on (60), render (4800) } })) },
        ScriptCase { "ReleasingVoiceRestartedGlides",
            withFirstSettings (concat (
                { { set ("release", 1.0f), off (60), render (100) }, secondSettings(), { on (67), render (4800) } })) },
        // a new preparation puts the drive at its value at once, even under a sounding note
        ScriptCase { "PrepareDuringANoteStartsTheDriveAtItsValue",
            withFirstSettings ({ set ("drive", 0.9f), prepare(), render (2400) }) },
        ScriptCase { "PrepareThenAStolenNoteKeepsThePreparedDrive",
            withFirstSettings ({ set ("drive", 1.0f), prepare(), on (64), render (2400) }) },
        // no envelope on the cutoff: the same cutoff at a new rate needs new coefficients
        ScriptCase { "PrepareAtAnotherRateRetunesAStillFilter",
            { set ("envAmount", 0.0f), set ("cutoff", 700.0f), on (60), render (1000), prepare (96000.0f),
                render (2400) } },
        // short envelopes: the notes hold still soon after they start
        ScriptCase { "StillNoteRetriggeredGlidesToTheNewVelocity",
            { set ("attack", 0.001f), set ("decay", 0.001f), set ("fAttack", 0.001f), set ("fDecay", 0.001f),
                on (60, 0.3f), render (1000), on (60, 0.9f), render (4800) } },
        ScriptCase { "StillNoteCountsTowardsTheCrossFade",
            { set ("attack", 0.001f), set ("decay", 0.001f), set ("fAttack", 0.001f), set ("fDecay", 0.001f),
                on (60), render (1000), set ("oscModel", 2.0f), render (2400) } },
        // a stolen voice keeps counting from its fresh start: a switch 5 ms later cross-fades
        ScriptCase { "StolenVoiceKeepsTheEarlyWindowClosed",
            { on (60), render (2400), on (64), render (240), set ("oscModel", 2.0f), render (2400) } },
        ScriptCase { "FreshVoiceOpensTheEarlyWindow",
            { set ("release", 0.0f), on (60), render (2400), off (60), render (1), on (64), render (240),
                set ("oscModel", 2.0f), render (2400) } },
        // every model is reset by the guard: each one played afterwards starts from its reset
        ScriptCase { "RunawayResetsAllFourModels",
            { on (60), render (2400), force (1.0e5f), render (8), set ("oscModel", 2.0f), render (2400),
                set ("oscModel", 1.0f), render (2400), set ("oscModel", 3.0f), render (2400) },
            1 },
        ScriptCase { "RunawayStopsTheCrossFade",
            { on (60), render (2400), set ("oscModel", 3.0f), render (100), force (1.0e5f), render (4), render (2400) },
            1 },
        // the models draw new drift targets every 0.35 s (16800 samples): a reset just ahead of a draw
        // must find their random numbers where one sample at a time would have left them
        ScriptCase { "RunawayJustBeforeADriftDraw", { on (60), render (16700), force (1.0e5f), render (600) }, 1 },
        ScriptCase { "RunawayInACrossFadeJustBeforeTheFadingModelsDriftDraw",
            { on (60), render (16300), set ("oscModel", 3.0f), render (400), force (1.0e5f), render (600),
                set ("oscModel", 0.0f), render (2400) },
            1 },
        ScriptCase { "NotANumberRunawayDuringACrossFade",
            { set ("lfoPitch", 1.0f), on (60), render (2400), set ("oscModel", 1.0f), render (3),
                force (std::numeric_limits<float>::quiet_NaN()), render (2400) },
            1 }),
        ::testing::ValuesIn (SimdPaths::all()), ::testing::ValuesIn (DenormalModes::both)),
    [] (const auto& info)
    {
        return std::string (std::get<0> (info.param).name) + "_" + SimdPaths::name (std::get<1> (info.param)) + "_"
            + DenormalModes::name (std::get<2> (info.param));
    });

namespace
{
struct FirstNoise
{
    // The first noise value each channel draws, mapped into [−1, 1).
    float left, right;
};

// The first noise numbers of a voice built right after the shared generator got `seed`.
FirstNoise firstNoiseOf (juce::int64 seed)
{
    // Each channel's generator is seeded from successive 64-bit draws of a generator seeded with
    // `seed`, and nextFloat's [0, 1) is mapped to [−1, 1).
    juce::Random shared (seed);
    juce::Random left (shared.nextInt64());
    juce::Random right (shared.nextInt64());
    return { left.nextFloat() * 2.0f - 1.0f, right.nextFloat() * 2.0f - 1.0f };
}

struct ChannelRunawayCase
{
    // The channel whose first noise value is pushed near the limit: 0 for left, 1 for right.
    int loudChannel;
    float level; // of the loud channel on the first sample, give or take the saws
    bool trips;
};
} // namespace

class ChannelRunawayTest : public ::testing::TestWithParam<ChannelRunawayCase>
{
};

TEST_P (ChannelRunawayTest, EitherChannelAtAThousandTripsTheGuard)
{
    // Noise is the one source that differs between the channels. A seed whose
    // first noise number is far larger on the loud channel puts that channel
    // alone near the limit on the first sample, which the guard checks.
    const auto c = GetParam();
    juce::int64 seed = 1;
    auto noise = firstNoiseOf (seed);
    const auto loud = [&] { return std::abs (c.loudChannel == 0 ? noise.left : noise.right); };
    const auto quiet = [&] { return std::abs (c.loudChannel == 0 ? noise.right : noise.left); };
    // Tries seeds until the loud channel's noise is above 0.5 and the quiet one's is below 0.8 of
    // it; at 1005 that keeps the quiet channel under about 804, far from 1000.
    while (!(loud() > 0.5f && quiet() < 0.8f * loud()) && seed < 1000)
        noise = firstNoiseOf (++seed);
    ASSERT_LT (seed, 1000);
    SCOPED_TRACE (testing::Message() << "seed " << seed);

    VoiceAndReference v (48000.0, seed);
    // Scales noise so the loud channel's first sample comes out near `level`: with loud() = 0.6
    // and level 1005 this is 1005 / 0.21 ≈ 4786.
    v.set ("noiseLevel", c.level / (loud() * 0.35f));
    v.noteOn (60);
    EXPECT_EQ (v.renderAndCompare (1), -1) << v.partedAt.voice << " instead of " << v.partedAt.expected;
    const float first[] = { v.lastRendered.getSample (0, 0), v.lastRendered.getSample (1, 0) };
    // Noise goes off after the first sample, so the remaining 2400 samples test how the voice
    // recovers, not the noise.
    v.set ("noiseLevel", 0.0f);
    EXPECT_EQ (v.renderAndCompare (2400), -1) << "sample " << v.partedAt.sample;

    EXPECT_EQ (v.reference.resets, c.trips ? 1 : 0) << "the case does not set up what it is named after";
    EXPECT_EQ (v.rig.counters.voiceResets.load(), c.trips ? 1 : 0);
    if (c.trips)
    {
        // A trip silences the checked first sample on both channels.
        EXPECT_EQ (first[0], 0.0f);
        EXPECT_EQ (first[1], 0.0f);
    }
    else
    {
        // Without a trip the loud channel's first sample keeps its large value.
        EXPECT_GT (std::abs (first[c.loudChannel]), 1.0f);
    }
}

// 1005 and 995 sit either side of 1000 on each channel.
INSTANTIATE_TEST_SUITE_P (Channels, ChannelRunawayTest,
    ::testing::Values (ChannelRunawayCase { 0, 1005.0f, true }, ChannelRunawayCase { 1, 1005.0f, true },
        ChannelRunawayCase { 0, 995.0f, false }, ChannelRunawayCase { 1, 995.0f, false }));

TEST (SuperSawVoiceTest, FilterEnvelopeIsNotTheAmplitudeEnvelope)
{
    // amplitude held at 1 from the first sample; the filter envelope falls to
    // 0.5 at once: a full amount then opens 250 Hz by two octaves, not four
    auto rendered = [] (float cutoff, float envAmount, float fSustain)
    {
        VoiceRig rig;
        rig.set ("keytrack", 0.0f);
        rig.set ("resonance", 0.5f);
        rig.set ("cutoff", cutoff);
        rig.set ("envAmount", envAmount);
        rig.set ("fAttack", 0.0f);
        rig.set ("fDecay", 0.0f);
        rig.set ("fSustain", fSustain);
        rig.set ("fRelease", 0.0f);
        rig.noteOn (48);
        return rig.render (4800, 2, 4800);
    };
    // 250 Hz opened by a full amount with the filter envelope held at 0.5 gives two octaves, 250 ×
    // 4 = 1000 Hz, the fixed cutoff it is compared with.
    const auto enveloped = rendered (250.0f, 1.0f, 0.5f);
    const auto fixed = rendered (1000.0f, 0.0f, 1.0f);
    // the first control step still sees the filter envelope's attack at 1; its trace is gone after 50 ms
    double worst = 0.0;
    // Comparison starts at sample 2400, 50 ms at 48 kHz, after the first control step's trace is
    // gone.
    for (int c = 0; c < 2; ++c)
        for (int i = 2400; i < 4800; ++i)
            worst = std::max (
                worst, static_cast<double> (std::abs (enveloped.getSample (c, i) - fixed.getSample (c, i))));
    EXPECT_LT (worst, 1.0e-6);
    // The enveloped render must still carry sound in that second half.
    EXPECT_GT (measure::rms (enveloped.getReadPointer (0) + 2400, 2400), 0.05);
}
