/*
 * Sets up a voice: it binds the parameter atomics, prepares each model, filter, envelope and
 * smoother for a rate, and starts, bends and stops notes. A note that starts while the amplitude
 * envelope is idle resets the chosen model, the filters, the sub phase, the smoothers and the LFO
 * amounts from the current parameters. A note that starts over a sounding note only retunes and
 * retriggers the envelopes, so the sound carries on. Bends tune every model, so any model chosen
 * mid-note is already at pitch.
 */
#include "engine/SuperSawVoice.h"

#include "engine/AudioLimits.h"
#include "engine/AudioMath.h"
#include "engine/CompilerHints.h"
#include "engine/SuperSawSound.h"
#include "engine/voice/ParameterRead.h"
#include "engine/voice/VoiceFormulas.h"

#include <algorithm>
#include <cmath>

SuperSawVoice::SuperSawVoice (juce::AudioProcessorValueTreeState& parameters, const LfoBufferView* lfoBufferView,
    DiagnosticCounters* diagnosticCounters)
    : lfoView (lfoBufferView)
    , diagnostics (diagnosticCounters)
    , spreadParam (parameters.getRawParameterValue ("spread"))
    , mixParam (parameters.getRawParameterValue ("mix"))
    , widthParam (parameters.getRawParameterValue ("width"))
    , voiceCountParam (parameters.getRawParameterValue ("voiceCount"))
    , subLevelParam (parameters.getRawParameterValue ("subLevel"))
    , noiseLevelParam (parameters.getRawParameterValue ("noiseLevel"))
    , tightParam (parameters.getRawParameterValue ("tight"))
    , driftParam (parameters.getRawParameterValue ("drift"))
    , oscModelParam (parameters.getRawParameterValue ("oscModel"))
    , cutoffParam (parameters.getRawParameterValue ("cutoff"))
    , resonanceParam (parameters.getRawParameterValue ("resonance"))
    , envAmountParam (parameters.getRawParameterValue ("envAmount"))
    , driveParam (parameters.getRawParameterValue ("drive"))
    , keytrackParam (parameters.getRawParameterValue ("keytrack"))
    , filterSlopeParam (parameters.getRawParameterValue ("filterSlope"))
    , lfoPitchParam (parameters.getRawParameterValue ("lfoPitch"))
    , lfoFilterParam (parameters.getRawParameterValue ("lfoFilter"))
    , lfoAmpParam (parameters.getRawParameterValue ("lfoAmp"))
    , attackParam (parameters.getRawParameterValue ("attack"))
    , decayParam (parameters.getRawParameterValue ("decay"))
    , sustainParam (parameters.getRawParameterValue ("sustain"))
    , releaseParam (parameters.getRawParameterValue ("release"))
    , fAttackParam (parameters.getRawParameterValue ("fAttack"))
    , fDecayParam (parameters.getRawParameterValue ("fDecay"))
    , fSustainParam (parameters.getRawParameterValue ("fSustain"))
    , fReleaseParam (parameters.getRawParameterValue ("fRelease"))
    , octetLanes (SimdDispatch::pathForNewObjects() >= SimdPath::avx2)
{
    // This check runs in debug builds only: any parameter ID missing from the layout trips it.
    jassert (spreadParam != nullptr && mixParam != nullptr && widthParam != nullptr && voiceCountParam != nullptr
        && subLevelParam != nullptr && noiseLevelParam != nullptr && tightParam != nullptr && driftParam != nullptr
        && oscModelParam != nullptr && cutoffParam != nullptr && resonanceParam != nullptr && envAmountParam != nullptr
        && driveParam != nullptr && keytrackParam != nullptr && filterSlopeParam != nullptr && lfoPitchParam != nullptr
        && lfoFilterParam != nullptr && lfoAmpParam != nullptr && attackParam != nullptr && decayParam != nullptr
        && sustainParam != nullptr && releaseParam != nullptr && fAttackParam != nullptr && fDecayParam != nullptr
        && fSustainParam != nullptr && fReleaseParam != nullptr);

    // Separate seeds keep the left and right noise from being identical.
    noiseLeft.setSeed (juce::Random::getSystemRandom().nextInt64());
    noiseRight.setSeed (juce::Random::getSystemRandom().nextInt64());
}

SuperSawVoice::~SuperSawVoice() = default;

void SuperSawVoice::prepare (double sampleRate)
{
    setCurrentPlaybackSampleRate (sampleRate);
    const double rate = AudioLimits::usableSampleRate (sampleRate);

    // In choice order: each model draws its generator's seed here.
    OscillatorModels::forEach (models, [rate] (auto& model) { model.prepare (rate); });

    crossfadeRemaining = 0;
    previousModel = 0;
    currentModel = 0;
    // A 12 ms crossfade, for example 576 samples at 48 kHz, with at least 1.
    crossfadeLength = std::max (1, static_cast<int> (rate * 0.012));

    subSampleRate = rate;
    subPhase = 0.0f;
    // No real frequency equals -1, so the sub increment is worked out again on first use.
    subIncrementFrequency = -1.0f;

    for (auto& stage : filterStages)
    {
        stage.sampleRate = rate;
        stage.clear();
    }
    // NaN never compares equal, so the filter coefficients are recomputed on first use.
    coefficientCutoff = std::numeric_limits<float>::quiet_NaN();

    ampEnvelope.prepare (rate);
    filterEnvelope.prepare (rate);

    cutoffSmoother.reset (rate, 0.02);
    resonanceSmoother.reset (rate, 0.02);
    driveSmoother.reset (rate, 0.02);
    // Snapped to the current drive so that the first block does not glide in from the smoother's
    // start value.
    driveSmoother.setCurrentAndTargetValue (readParameter (driveParam));

    velocityCoeff = AudioMath::onePoleCoefficient (0.003f, rate);
    lfoAmountCoeff = AudioMath::onePoleCoefficient (0.01f, rate);
}

bool SuperSawVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<SuperSawSound*> (sound) != nullptr;
}

void SuperSawVoice::startNote (
    int midiNoteNumber, float newVelocity, juce::SynthesiserSound*, int currentPitchWheelPosition)
{
    // Only a voice that has fallen silent starts fresh; a retrigger keeps the running state.
    const bool fresh = ampEnvelope.getState() == VoiceEnvelope::Idle;

    // Note 69 gives 440 Hz, and note 81 gives 880 Hz.
    noteFrequency = static_cast<float> (440.0 * AudioMath::exp2 ((midiNoteNumber - 69) / 12.0));
    velocityTarget = newVelocity;
    fastRelease = false;
    // This also sends the bent frequency to every model and sets the sub frequency.
    pitchWheelMoved (currentPitchWheelPosition);

    if (fresh)
    {
        // Only the chosen model gets a new-note reset.
        OscillatorModels::visit (models, currentModel, [] (auto& model) { model.resetForNote(); });
        crossfadeRemaining = 0;
        samplesSinceNoteStart = 0;
        subPhase = 0.0f;
        clearFilters();
        cutoffSmoother.setCurrentAndTargetValue (std::max (readParameter (cutoffParam), 20.0f));
        resonanceSmoother.setCurrentAndTargetValue (readParameter (resonanceParam));
        driveSmoother.setCurrentAndTargetValue (readParameter (driveParam));
        velocity = newVelocity;
        lfoPitchAmount = 2.0f * readParameter (lfoPitchParam);
        lfoFilterAmount = 2.0f * readParameter (lfoFilterParam);
        lfoAmpAmount = readParameter (lfoAmpParam);
        controlCounter = 0;
    }

    // The envelopes take the current settings before they are triggered.
    updateEnvelopes();
    ampEnvelope.noteOn();
    filterEnvelope.noteOn();
}

void SuperSawVoice::stopNote (float, bool allowTailOff)
{
    // Even a stop without tail-off fades out over 5 ms; the note is cleared
    // by the render call that sees the amplitude envelope idle.
    fastRelease = !allowTailOff;
    // Sets the envelopes first so that fastRelease reaches the release that noteOff starts.
    updateEnvelopes();
    ampEnvelope.noteOff();
    filterEnvelope.noteOff();
}

void SuperSawVoice::pitchWheelMoved (int newPitchWheelValue)
{
    // A bend range of plus or minus 2 semitones: 8192 gives 1, 0 gives about 0.891, and 16383
    // gives just under 1.1225.
    pitchBendRatio = static_cast<float> (AudioMath::exp2 (((newPitchWheelValue - 8192) * 2.0 / 8192.0) / 12.0));
    const float bentFrequency = pitchBendRatio * noteFrequency;

    OscillatorModels::forEach (models, [bentFrequency] (auto& model) { model.setFrequency (bentFrequency); });

    // Half the bent frequency: the sub sits an octave down.
    subFrequency = VoiceFormulas::subFrequencyOf (bentFrequency * 0.5f);
}

// Controllers have no effect on the voice.
void SuperSawVoice::controllerMoved (int, int) { }

void SuperSawVoice::updateEnvelopes() noexcept
{
    // Read from the atomics on each call, with fastRelease passed through so that a stop without
    // tail-off releases quickly.
    ampEnvelope.setParameters (readParameter (attackParam), readParameter (decayParam), readParameter (sustainParam),
        readParameter (releaseParam), fastRelease);
    filterEnvelope.setParameters (readParameter (fAttackParam), readParameter (fDecayParam),
        readParameter (fSustainParam), readParameter (fReleaseParam), fastRelease);
}

void SuperSawVoice::clearFilters() noexcept
{
    // Clears all four stages, whichever slope is in use.
    for (auto& stage : filterStages)
        stage.clear();
}
