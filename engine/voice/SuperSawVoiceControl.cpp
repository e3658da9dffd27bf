// The voice's render call and its control pass: once per call the parameters, then for each span everything
// that depends only on parameters, envelopes, smoothers and the LFO, worked out for each sample ahead of the
// audio pass: pitch ratios, sub phases, output gain, drive, and the filter coefficients of every sample the
// control step runs on.
#include "engine/SuperSawVoice.h"
#include "engine/voice/ParameterRead.h"
#include "engine/voice/VoiceFormulas.h"

#include "engine/AudioMath.h"
#include "engine/CompilerHints.h"
#include "engine/StateVariableFilter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float middleC = 261.6256f;
constexpr float noiseScale = 0.35f;
} // namespace

void SuperSawVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (!isVoiceActive())
        return;

    const VoiceSpan::BlockSettings block = readBlockSettings();

    // A buffer without channels, or a range outside it, gets no samples.
    const int numChannels = outputBuffer.getNumChannels();
    if (startSample < 0 || numChannels < 1)
        numSamples = 0;
    numSamples = std::min (numSamples, outputBuffer.getNumSamples() - startSample);

    float* out0 = numSamples > 0 ? outputBuffer.getWritePointer (0) + startSample : nullptr;
    float* out1 = numSamples > 0 && numChannels >= 2 ? outputBuffer.getWritePointer (1) + startSample : nullptr;

    // A first pass over a span works out its controls for each sample; the second runs the audio.
    VoiceSpan::Buffers buffers;
    for (int spanStart = 0; spanStart < numSamples; spanStart += VoiceSpan::length)
    {
        const int span = std::min (VoiceSpan::length, numSamples - spanStart);
        const VoiceSpan::Controls controls = controlSpan (block, startSample + spanStart, span, buffers);
        renderAudio (controls, out0 + spanStart, out1 != nullptr ? out1 + spanStart : nullptr);
    }

    if (ampEnvelope.getState() == VoiceEnvelope::Idle)
        clearCurrentNote();
}

KELVO_ALWAYS_INLINE VoiceSpan::BlockSettings SuperSawVoice::readBlockSettings() noexcept
{
    updateEnvelopes();

    cutoffSmoother.setTargetValue (std::max (readParameter (cutoffParam), 20.0f));
    resonanceSmoother.setTargetValue (readParameter (resonanceParam));
    driveSmoother.setTargetValue (readParameter (driveParam));

    followModelChoice();
    giveModelsTheStack();

    VoiceSpan::BlockSettings block;
    block.subLevel = readParameter (subLevelParam);
    const float noiseLevel = readParameter (noiseLevelParam);
    block.envAmount = readParameter (envAmountParam);
    block.slope24 = readParameter (filterSlopeParam) > 0.5f;
    followKeyTracking();
    block.lfoPitchTarget = 2.0f * readParameter (lfoPitchParam);
    block.lfoFilterTarget = 2.0f * readParameter (lfoFilterParam);
    block.lfoAmpTarget = readParameter (lfoAmpParam);
    block.lfoData = lfoView != nullptr ? lfoView->data : nullptr;
    block.lfoCount = block.lfoData != nullptr ? lfoView->numSamples : 0;
    block.sharedPitch
        = block.lfoData != nullptr && lfoView->pitchExponents != nullptr && lfoView->pitchRatios != nullptr;
    block.subBase = pitchBendRatio * noteFrequency * 0.5f;
    block.noiseGain = noiseLevel * noiseScale;
    block.noiseOn = noiseLevel > 0.0001f;
    block.lowestCutoff = std::max (0.8f * pitchBendRatio * noteFrequency, 20.0f);
    return block;
}

KELVO_ALWAYS_INLINE void SuperSawVoice::followModelChoice() noexcept
{
    const int model = juce::jlimit (0, numModels - 1, juce::roundToInt (readParameter (oscModelParam)));
    if (model == currentModel)
        return;

    previousModel = currentModel;
    currentModel = model;
    OscillatorModels::visit (models, model, [] (auto& chosen) { chosen.resetForNote(); });
    // a switch within the first 12 ms of a fresh note is immediate
    crossfadeRemaining = samplesSinceNoteStart >= crossfadeLength ? crossfadeLength : 0;
}

KELVO_ALWAYS_INLINE void SuperSawVoice::giveModelsTheStack() noexcept
{
    const StackSettings stack { juce::roundToInt (readParameter (voiceCountParam)), readParameter (spreadParam),
        readParameter (mixParam), readParameter (widthParam), readParameter (tightParam), readParameter (driftParam) };
    // The setters keep what they were last given, so the same values again would change nothing.
    if (modelStackGiven && stack == modelStack)
        return;

    modelStack = stack;
    modelStackGiven = true;
    OscillatorModels::forEach (models,
        [&stack] (auto& m)
        {
            m.setSawCount (stack.sawCount);
            m.setDetune (stack.spread);
            m.setMix (stack.mix);
            m.setWidth (stack.width);
            m.setTight (stack.tight);
            m.setDrift (stack.drift);
        });
}

// The power only when the note or the key tracking has moved since the last call.
KELVO_ALWAYS_INLINE void SuperSawVoice::followKeyTracking() noexcept
{
    const float keyBase = noteFrequency / middleC;
    const float keyAmount = readParameter (keytrackParam);
    if (keyBase == keyFactorBase && keyAmount == keyFactorAmount)
        return;

    keyFactorBase = keyBase;
    keyFactorAmount = keyAmount;
    keyFactor = AudioMath::pow (keyBase, keyAmount);
}

KELVO_ALWAYS_INLINE VoiceSpan::Controls SuperSawVoice::controlSpan (
    const VoiceSpan::BlockSettings& block, int first, int span, VoiceSpan::Buffers& buffers) noexcept
{
    const VoiceSpan::FilterCoefficients before = coefficientsInForce();

    bool anyBend = false;
    const int numControls = spanIsStill (block) ? controlStillSpan (block, first, span, buffers, anyBend)
                                                : controlMovingSpan (block, first, span, buffers, anyBend);
    if (anyBend)
        pitchRatios (block, first, span, buffers);
    else
        std::fill (buffers.ratios, buffers.ratios + span, 1.0f);

    subPhases (block, anyBend, span, buffers);
    lfoPitchRatio = buffers.ratios[span - 1];

    return { buffers.ratios, buffers.subPhases, block.subLevel, block.noiseGain, buffers.subs,
        block.noiseOn ? buffers.noiseLeft : nullptr, block.noiseOn ? buffers.noiseRight : nullptr, buffers.gains,
        buffers.driveGains, buffers.modelLeft, buffers.modelRight, buffers.fadeLeft, buffers.fadeRight,
        buffers.controls, buffers.controlSamples, numControls, span, block.slope24, before };
}

// A held note soon has every envelope, smoother and glide where its next step leaves it as it is; then only
// the LFO moves, and a span needs none of their recursions.
KELVO_ALWAYS_INLINE bool SuperSawVoice::spanIsStill (const VoiceSpan::BlockSettings& block) const noexcept
{
    using AudioMath::glideIsStill;
    return ampEnvelope.isStill() && filterEnvelope.isStill() && !cutoffSmoother.isSmoothing()
        && !resonanceSmoother.isSmoothing() && !driveSmoother.isSmoothing()
        && glideIsStill (velocity, velocityTarget, velocityCoeff)
        && glideIsStill (lfoPitchAmount, block.lfoPitchTarget, lfoAmountCoeff)
        && glideIsStill (lfoAmpAmount, block.lfoAmpTarget, lfoAmountCoeff)
        && glideIsStill (lfoFilterAmount, block.lfoFilterTarget, lfoAmountCoeff);
}

// The filter's control step: its cutoff, level compensation and coefficients from this sample on.
KELVO_ALWAYS_INLINE void SuperSawVoice::controlStep (const VoiceSpan::BlockSettings& block, float filterLevel,
    float lfo, float cutoff, float resonance, VoiceSpan::FilterCoefficients& out) noexcept
{
    const float exponent = filterLevel * block.envAmount * 4.0f + lfo * lfoFilterAmount;
    if (exponent != cutoffExponent)
    {
        cutoffExponent = exponent;
        cutoffPower = AudioMath::exp2 (exponent);
    }
    float fc = cutoffPower * (cutoff * keyFactor);
    fc = block.lowestCutoff > fc ? block.lowestCutoff : std::min (fc, 20000.0f);

    resonanceCompensation = StateVariableFilter::levelCompensation (resonance);
    setFilterCoefficients (fc, resonance);
    out = coefficientsInForce();
}

// The resonant and the Butterworth stage's coefficients; the right channel's stages have the same.
KELVO_ALWAYS_INLINE VoiceSpan::FilterCoefficients SuperSawVoice::coefficientsInForce() const noexcept
{
    return { filterStages[0].a1, filterStages[0].a2, filterStages[0].a3, filterStages[1].a1, filterStages[1].a2,
        filterStages[1].a3 };
}

// The span of a still note: the levels, targets and amounts are those of the span's start. ratios holds the
// pitch exponents times 12 for now. Gives the number of control steps.
KELVO_ALWAYS_INLINE int SuperSawVoice::controlStillSpan (
    const VoiceSpan::BlockSettings& block, int first, int span, VoiceSpan::Buffers& buffers, bool& anyBend) noexcept
{
    const float filterLevel = filterEnvelope.getLevel();
    const float cutoff = cutoffSmoother.getTargetValue();
    const float resonance = resonanceSmoother.getTargetValue();
    const float driveGain = VoiceFormulas::driveGainOf (driveSmoother.getTargetValue());
    const float noteLevel = VoiceFormulas::noteLevelOf (ampEnvelope.getLevel(), velocity);
    const bool pitchBend = VoiceFormulas::bendsPitch (lfoPitchAmount);
    anyBend = pitchBend;
    samplesSinceNoteStart = std::min (samplesSinceNoteStart + span, sampleCountLimit);

    const float* const lfoData = block.lfoData;
    const int lfoCount = block.lfoCount;
    const auto lfoAt = [&] (int k) noexcept { return VoiceFormulas::lfoAt (lfoData, lfoCount, first + k); };
    if (pitchBend)
    {
        for (int k = 0; k < span; ++k)
        {
            buffers.pitchBends[k] = true;
            buffers.ratios[k] = lfoPitchAmount * lfoAt (k);
        }
    }
    std::fill (buffers.driveGains, buffers.driveGains + span, driveGain);

    // the control steps fall where the counter is a multiple of the interval
    int numControls = 0;
    int nextControl = static_cast<int> ((controlInterval - controlCounter % controlInterval) % controlInterval);
    controlCounter += static_cast<std::uint32_t> (span);
    for (int k = 0; k < span; ++k)
    {
        const float lfo = lfoAt (k);
        if (k == nextControl)
        {
            controlStep (block, filterLevel, lfo, cutoff, resonance, buffers.controls[numControls]);
            buffers.controlSamples[numControls++] = k;
            nextControl += controlInterval;
        }
        buffers.gains[k] = VoiceFormulas::sampleGainOf (lfo, lfoAmpAmount, noteLevel, resonanceCompensation);
    }
    return numControls;
}

// The span of a moving note: every envelope, smoother and glide steps once a sample. ratios holds the pitch
// exponents times 12 for now. Gives the number of control steps.
KELVO_ALWAYS_INLINE int SuperSawVoice::controlMovingSpan (
    const VoiceSpan::BlockSettings& block, int first, int span, VoiceSpan::Buffers& buffers, bool& anyBend) noexcept
{
    int numControls = 0;
    for (int k = 0; k < span; ++k)
    {
        const int j = first + k;

        const float ampLevel = ampEnvelope.nextLevel();
        const float filterLevel = filterEnvelope.nextLevel();

        const float cutoff = cutoffSmoother.getNextValue();
        const float resonance = resonanceSmoother.getNextValue();
        const float drive = driveSmoother.getNextValue();

        AudioMath::glideTowards (velocity, velocityTarget, velocityCoeff);

        const float lfo = VoiceFormulas::lfoAt (block.lfoData, block.lfoCount, j);

        AudioMath::glideTowards (lfoPitchAmount, block.lfoPitchTarget, lfoAmountCoeff);
        AudioMath::glideTowards (lfoAmpAmount, block.lfoAmpTarget, lfoAmountCoeff);
        AudioMath::glideTowards (lfoFilterAmount, block.lfoFilterTarget, lfoAmountCoeff);

        buffers.pitchBends[k] = VoiceFormulas::bendsPitch (lfoPitchAmount);
        anyBend = anyBend || buffers.pitchBends[k];
        buffers.ratios[k] = lfoPitchAmount * lfo;

        if (samplesSinceNoteStart < sampleCountLimit)
            ++samplesSinceNoteStart;

        if ((controlCounter++ % controlInterval) == 0)
        {
            controlStep (block, filterLevel, lfo, cutoff, resonance, buffers.controls[numControls]);
            buffers.controlSamples[numControls++] = k;
        }

        buffers.driveGains[k] = VoiceFormulas::driveGainOf (drive);
        buffers.gains[k] = VoiceFormulas::sampleGainOf (
            lfo, lfoAmpAmount, VoiceFormulas::noteLevelOf (ampLevel, velocity), resonanceCompensation);
    }
    return numControls;
}

// The pitch ratios from the exponents times 12 that ratios holds. An exponent another voice has raised at the
// same sample takes its result.
KELVO_ALWAYS_INLINE void SuperSawVoice::pitchRatios (
    const VoiceSpan::BlockSettings& block, int first, int span, VoiceSpan::Buffers& buffers) noexcept
{
    float* const ratios = buffers.ratios;
    // The division in vector form, out of the loop that waited on the smoothing.
    for (int k = 0; k < span; ++k)
        ratios[k] = ratios[k] / 12.0f;

    // In a loop of their own so that the library calls do not spill the control loop.
    for (int k = 0; k < span; ++k)
    {
        if (!buffers.pitchBends[k])
        {
            ratios[k] = 1.0f;
            continue;
        }

        const int j = first + k;
        const float exponent = ratios[k];
        if (block.sharedPitch && j < block.lfoCount)
        {
            if (lfoView->pitchExponents[j] != exponent)
            {
                lfoView->pitchExponents[j] = exponent;
                lfoView->pitchRatios[j] = AudioMath::exp2 (exponent);
            }
            ratios[k] = lfoView->pitchRatios[j];
        }
        else
        {
            ratios[k] = AudioMath::exp2 (exponent);
        }
    }
}

// The sub's phases; without a bend its frequency is the same all through the span.
KELVO_ALWAYS_INLINE void SuperSawVoice::subPhases (
    const VoiceSpan::BlockSettings& block, bool anyBend, int span, VoiceSpan::Buffers& buffers) noexcept
{
    for (int k = 0; k < span; ++k)
    {
        subFrequency = VoiceFormulas::subFrequencyOf ((anyBend ? buffers.ratios[k] : 1.0f) * block.subBase);
        buffers.subPhases[k] = subPhase;
        // the division only when the frequency moves
        if (subFrequency != subIncrementFrequency)
        {
            subIncrementFrequency = subFrequency;
            subIncrement = static_cast<float> (subFrequency / subSampleRate);
        }
        subPhase += subIncrement;
        if (subPhase >= 1.0f)
            subPhase -= 1.0f;
    }
}

// One tangent for all four stages: the resonant pair and the Butterworth pair share the cutoff and differ
// only in damping.
void SuperSawVoice::setFilterCoefficients (float cutoffHz, float resonance) noexcept
{
    // A held note with a still filter asks for the same coefficients again and again.
    if (cutoffHz == coefficientCutoff && resonance == coefficientResonance)
        return;
    coefficientCutoff = cutoffHz;
    coefficientResonance = resonance;

    const float g = StateVariableFilter::prewarpedGain (cutoffHz, filterStages[0].sampleRate);
    const float resonantDamping = StateVariableFilter::resonantDamping (resonance);

    for (int pair = 0; pair < 2; ++pair)
        for (int channel = 0; channel < 2; ++channel)
            filterStages[channel * 2 + pair].setCoefficientsFromGain (
                g, pair == 0 ? resonantDamping : StateVariableFilter::butterworthDamping);
}
