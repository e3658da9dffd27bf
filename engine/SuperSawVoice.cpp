#include "engine/SuperSawVoice.h"

#include "engine/AudioLimits.h"
#include "engine/AudioMath.h"
#include "engine/CompilerHints.h"
#include "engine/SuperSawSound.h"

#include <algorithm>
#include <cmath>
#include <cstring>


namespace
{
constexpr float middleC = 261.6256f;
constexpr float outputScale = 0.35f;
constexpr float noiseScale = 0.35f;
constexpr float runawaySignal = 1000.0f;
constexpr float runawayFilterState = 10000.0f;
constexpr float butterworthDamping = 1.4142f;
// Samples whose pitch ratios and model output are held on the stack at once.
constexpr int spanLength = 128;

// The one-pole glide value += (target - value) * coeff would leave the value as it is.
inline bool glideIsStill (float value, float target, float coeff) noexcept
{
    return value + (target - value) * coeff == value;
}

// A host may hand over a parameter that is not a number; read it as 0 so it
// cannot poison the smoothers and filters for the rest of the note.
float load (const std::atomic<float>* parameter) noexcept
{
    const float value = parameter->load (std::memory_order_relaxed);
    return std::isfinite (value) ? value : 0.0f;
}
} // namespace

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
    , models { &jp8000, &classic, &nord, &hyper }
    , octetLanes (SimdDispatch::pathForNewObjects() >= SimdPath::avx2)
{
    jassert (spreadParam != nullptr && mixParam != nullptr && widthParam != nullptr && voiceCountParam != nullptr
        && subLevelParam != nullptr && noiseLevelParam != nullptr && tightParam != nullptr && driftParam != nullptr
        && oscModelParam != nullptr && cutoffParam != nullptr && resonanceParam != nullptr && envAmountParam != nullptr
        && driveParam != nullptr && keytrackParam != nullptr && filterSlopeParam != nullptr && lfoPitchParam != nullptr
        && lfoFilterParam != nullptr && lfoAmpParam != nullptr && attackParam != nullptr && decayParam != nullptr
        && sustainParam != nullptr && releaseParam != nullptr && fAttackParam != nullptr && fDecayParam != nullptr
        && fSustainParam != nullptr && fReleaseParam != nullptr);

    noiseLeft.setSeed (juce::Random::getSystemRandom().nextInt64());
    noiseRight.setSeed (juce::Random::getSystemRandom().nextInt64());
}

SuperSawVoice::~SuperSawVoice() = default;

void SuperSawVoice::prepare (double sampleRate)
{
    setCurrentPlaybackSampleRate (sampleRate);
    const double rate = AudioLimits::usableSampleRate (sampleRate);

    for (auto* model : models)
        model->prepare (rate);

    crossfadeRemaining = 0;
    previousModel = 0;
    currentModel = 0;
    crossfadeLength = std::max (1, static_cast<int> (rate * 0.012));

    subSampleRate = rate;
    subPhase = 0.0f;
    subIncrementFrequency = -1.0f;

    for (auto& stage : filterStages)
    {
        stage.sampleRate = rate;
        stage.clear();
    }
    coefficientCutoff = std::numeric_limits<float>::quiet_NaN();

    ampEnvelope.prepare (rate);
    filterEnvelope.prepare (rate);

    cutoffSmoother.reset (rate, 0.02);
    resonanceSmoother.reset (rate, 0.02);
    driveSmoother.reset (rate, 0.02);
    driveSmoother.setCurrentAndTargetValue (load (driveParam));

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
    const bool fresh = ampEnvelope.getState() == VoiceEnvelope::Idle;

    noteFrequency = static_cast<float> (440.0 * std::pow (2.0, (midiNoteNumber - 69) / 12.0));
    velocityTarget = newVelocity;
    fastRelease = false;
    pitchWheelMoved (currentPitchWheelPosition);

    if (fresh)
    {
        models[currentModel]->resetForNote();
        crossfadeRemaining = 0;
        samplesSinceNoteStart = 0;
        subPhase = 0.0f;
        clearFilters();
        cutoffSmoother.setCurrentAndTargetValue (std::max (load (cutoffParam), 20.0f));
        resonanceSmoother.setCurrentAndTargetValue (load (resonanceParam));
        driveSmoother.setCurrentAndTargetValue (load (driveParam));
        velocity = newVelocity;
        lfoPitchAmount = 2.0f * load (lfoPitchParam);
        lfoFilterAmount = 2.0f * load (lfoFilterParam);
        lfoAmpAmount = load (lfoAmpParam);
        controlCounter = 0;
    }

    updateEnvelopes();
    ampEnvelope.noteOn();
    filterEnvelope.noteOn();
}

void SuperSawVoice::stopNote (float, bool allowTailOff)
{
    // Even a stop without tail-off fades out over 5 ms; the note is cleared
    // by the render call that sees the amplitude envelope idle.
    fastRelease = !allowTailOff;
    updateEnvelopes();
    ampEnvelope.noteOff();
    filterEnvelope.noteOff();
}

void SuperSawVoice::pitchWheelMoved (int newPitchWheelValue)
{
    pitchBendRatio = static_cast<float> (std::pow (2.0, ((newPitchWheelValue - 8192) * 2.0 / 8192.0) / 12.0));
    const float bentFrequency = pitchBendRatio * noteFrequency;

    for (auto* model : models)
        model->setFrequency (bentFrequency);

    subFrequency = std::clamp (bentFrequency * 0.5f, 10.0f, 20000.0f);
}

namespace
{
// sin (2 pi x) for x within [0, 0.25]: an odd Taylor polynomial to the 11th power, within 1e-7. One
// sample or, lane by lane, a vector of them, with the same rounding.
template <class V> KELVO_ALWAYS_INLINE void sineOfFoldedPhase (V& out, const V& folded) noexcept
{
    const V u = juce::MathConstants<float>::twoPi * folded;
    const V u2 = u * u;
    out = u
        * (1.0f
            + u2
                * (-1.0f / 6.0f
                    + u2
                        * (1.0f / 120.0f
                            + u2 * (-1.0f / 5040.0f + u2 * (1.0f / 362880.0f + u2 * (-1.0f / 39916800.0f))))));
}
} // namespace

// The library sine is a call per sample that also forces every live value
// of the loop out of registers. The phase folds to a quarter period.
float SuperSawVoice::sineOfPhase (float phase) noexcept
{
    if (!(phase >= 0.0f && phase < 1.0f))
        phase -= std::floor (phase);

    const float y = phase - 0.5f; // sin (2 pi phase) = -sin (2 pi y)
    const float distance = std::abs (y);
    const float folded = distance > 0.25f ? 0.5f - distance : distance;
    float magnitude;
    sineOfFoldedPhase (magnitude, folded);
    return y < 0.0f ? magnitude : -magnitude;
}

void SuperSawVoice::controllerMoved (int, int) { }

void SuperSawVoice::updateEnvelopes() noexcept
{
    ampEnvelope.setParameters (
        load (attackParam), load (decayParam), load (sustainParam), load (releaseParam), fastRelease);
    filterEnvelope.setParameters (
        load (fAttackParam), load (fDecayParam), load (fSustainParam), load (fReleaseParam), fastRelease);
}

void SuperSawVoice::clearFilters() noexcept
{
    for (auto& stage : filterStages)
        stage.clear();
}

// Models never override the rendering, so calling it on the members directly
// keeps virtual dispatch out of the render loop.
void SuperSawVoice::renderModel (int index, const float* ratios, float* left, float* right, int count) noexcept
{
    switch (index)
    {
        case 0:
            jp8000.renderBlock (ratios, left, right, count);
            break;
        case 1:
            classic.renderBlock (ratios, left, right, count);
            break;
        case 2:
            nord.renderBlock (ratios, left, right, count);
            break;
        default:
            hyper.renderBlock (ratios, left, right, count);
            break;
    }
}

// A copy of a model's whole state for the runaway guard to go back to (back == false takes the copy,
// back == true puts it back).
void SuperSawVoice::copyModel (int index, bool back) noexcept
{
    const auto copy = [back] (auto& live, auto& saved) noexcept
    {
        if (back)
            live = saved;
        else
            saved = live;
    };

    switch (index)
    {
        case 0:
            copy (jp8000, savedJp8000);
            break;
        case 1:
            copy (classic, savedClassic);
            break;
        case 2:
            copy (nord, savedNord);
            break;
        default:
            copy (hyper, savedHyper);
            break;
    }
}

// One tangent for all four stages: the resonant pair and the Butterworth pair
// share the cutoff and differ only in damping.
void SuperSawVoice::setFilterCoefficients (float cutoffHz, float resonance) noexcept
{
    // A held note with a still filter asks for the same coefficients again and again.
    if (cutoffHz == coefficientCutoff && resonance == coefficientResonance)
        return;
    coefficientCutoff = cutoffHz;
    coefficientResonance = resonance;

    const float g = SvfStage::prewarpedGain (cutoffHz, filterStages[0].sampleRate);
    const float resonantDamping = 2.0f - std::clamp (resonance, 0.0f, 1.0f) * 1.9f;

    for (int pair = 0; pair < 2; ++pair)
        for (int channel = 0; channel < 2; ++channel)
            filterStages[channel * 2 + pair].setCoefficientsFromGain (
                g, pair == 0 ? resonantDamping : butterworthDamping);
}

namespace
{
// Left and right side by side (lanes 0 and 1; the other two stay 0), each lane rounding as scalar code
// would.
typedef float StereoVector __attribute__ ((vector_size (16)));
// Consecutive samples of one channel: four, or eight where the CPU has AVX2.
typedef float QuadSamples __attribute__ ((vector_size (16)));
typedef float OctetSamples __attribute__ ((vector_size (32)));

inline StereoVector splat (float x) noexcept
{
    return StereoVector {} + x;
}

// Vectors of eight come and go by reference: passed by value, GCC warns that the calling convention
// differs with and without AVX, though these are always inlined.
template <class V> KELVO_ALWAYS_INLINE void loadSamples (V& v, const float* source) noexcept
{
    std::memcpy (&v, source, sizeof (v));
}

template <class V> KELVO_ALWAYS_INLINE void storeSamples (float* target, const V& v) noexcept
{
    std::memcpy (target, &v, sizeof (v));
}

// The resonant or the Butterworth low-pass stage of both channels.
struct StereoLowPass
{
    StereoVector ic1eq, ic2eq;

    inline StereoVector process (StereoVector x, StereoVector a1, StereoVector a2, StereoVector a3) noexcept
    {
        const StereoVector d = x - ic2eq;
        const StereoVector band = a1 * ic1eq + a2 * d;
        const StereoVector low = ic2eq + a2 * ic1eq + a3 * d;
        ic1eq = 2.0f * band - ic1eq;
        ic2eq = 2.0f * low - ic2eq;
        return low;
    }

    void clear() noexcept { ic1eq = ic2eq = StereoVector {}; }
};

// The drive's clamp and rational tanh, for one sample or, lane by lane, for four.
template <class Value> KELVO_ALWAYS_INLINE void shapeDrive (Value& out, const Value& x, const Value& driveGain) noexcept
{
    const Value three = Value {} + 3.0f;
    const Value y0 = driveGain * x;
    // std::clamp: below the low end, else above the high end, else the value (a NaN stays NaN)
    const Value y = y0 < -three ? -three : (three < y0 ? three : y0);
    const Value square = y * y;
    out = y * (27.0f + square) / (27.0f + 9.0f * square);
}

// sineOfPhase, lane by lane, for phases within [0, 1).
template <class V> KELVO_ALWAYS_INLINE void sineOfPhases (V& out, const V& phase) noexcept
{
    using Mask = decltype (phase < phase);
    const V y = phase - 0.5f;
    const V distance = (V) ((Mask) y & 0x7fffffff);
    const V folded = distance > 0.25f ? 0.5f - distance : distance;
    V magnitude;
    sineOfFoldedPhase (magnitude, folded);
    out = y < 0.0f ? magnitude : -magnitude;
}

// One channel of a run: the sub and the noise added to the model's output, then the drive where it is
// on. noise may be null (no noise).
template <class V>
KELVO_ALWAYS_INLINE void shapeRunBody (
    float* x, const float* sub, const float* noise, const float* driveGains, int count) noexcept
{
    constexpr int width = static_cast<int> (sizeof (V) / sizeof (float));
    int k = 0;
    for (; k + width <= count; k += width)
    {
        V v, part, gain, shaped;
        loadSamples (v, x + k);
        loadSamples (part, sub + k);
        v += part;
        if (noise != nullptr)
        {
            loadSamples (part, noise + k);
            v += part;
        }
        loadSamples (gain, driveGains + k);
        shapeDrive (shaped, v, gain);
        v = gain != 0.0f ? shaped : v;
        storeSamples (x + k, v);
    }
    for (; k < count; ++k)
    {
        float v = x[k] + sub[k];
        if (noise != nullptr)
            v += noise[k];
        if (driveGains[k] != 0.0f)
            shapeDrive (v, v, driveGains[k]);
        x[k] = v;
    }
}

// The sub's samples: its level times the sine of each phase.
template <class V> KELVO_ALWAYS_INLINE void renderSubBody (const float* phases, float level, float* out, int count) noexcept
{
    constexpr int width = static_cast<int> (sizeof (V) / sizeof (float));
    int k = 0;
    for (; k + width <= count; k += width)
    {
        V phase, sine;
        loadSamples (phase, phases + k);
        const auto inRange = (phase >= 0.0f) & (phase < 1.0f);
        int all = -1;
        for (int i = 0; i < width; ++i)
            all &= inRange[i];
        if (all == 0)
            break;
        sineOfPhases (sine, phase);
        sine = sine * level * 0.5f;
        storeSamples (out + k, sine);
    }
    for (; k < count; ++k)
        out[k] = SuperSawVoice::sineOfPhase (phases[k]) * level * 0.5f;
}

void shapeRunQuad (float* x, const float* sub, const float* noise, const float* driveGains, int count) noexcept
{
    shapeRunBody<QuadSamples> (x, sub, noise, driveGains, count);
}

void renderSubQuad (const float* phases, float level, float* out, int count) noexcept
{
    renderSubBody<QuadSamples> (phases, level, out, count);
}

#if KELVO_X86_DISPATCH
// The same arithmetic eight lanes wide; no fused multiply-adds, so every lane rounds as the four-lane
// build does.
KELVO_TARGET ("avx2") void shapeRunOctet (
    float* x, const float* sub, const float* noise, const float* driveGains, int count) noexcept
{
    shapeRunBody<OctetSamples> (x, sub, noise, driveGains, count);
}

KELVO_TARGET ("avx2") void renderSubOctet (const float* phases, float level, float* out, int count) noexcept
{
    renderSubBody<OctetSamples> (phases, level, out, count);
}
#endif

} // namespace

void SuperSawVoice::shapeRun (float* x, const float* sub, const float* noise, const float* driveGains, int count) const noexcept
{
#if KELVO_X86_DISPATCH
    if (octetLanes)
        return shapeRunOctet (x, sub, noise, driveGains, count);
#endif
    shapeRunQuad (x, sub, noise, driveGains, count);
}

void SuperSawVoice::renderSub (const float* phases, float level, float* out, int count) const noexcept
{
#if KELVO_X86_DISPATCH
    if (octetLanes)
        return renderSubOctet (phases, level, out, count);
#endif
    renderSubQuad (phases, level, out, count);
}

// The audio of one span, its filter state in registers and written back at the end.
void SuperSawVoice::renderAudio (const SpanControls& c, float* out0, float* out1) noexcept
{
    StereoLowPass resonant { StereoVector { filterStages[0].ic1eq, filterStages[2].ic1eq, 0.0f, 0.0f },
        StereoVector { filterStages[0].ic2eq, filterStages[2].ic2eq, 0.0f, 0.0f } };
    StereoLowPass butterworth { StereoVector { filterStages[1].ic1eq, filterStages[3].ic1eq, 0.0f, 0.0f },
        StereoVector { filterStages[1].ic2eq, filterStages[3].ic2eq, 0.0f, 0.0f } };
    // the coefficients in force, each in both lanes
    StereoVector ra1, ra2, ra3, ba1, ba2, ba3;
    const auto use = [&] (const FilterCoefficients& f) noexcept
    {
        ra1 = splat (f.resonantA1);
        ra2 = splat (f.resonantA2);
        ra3 = splat (f.resonantA3);
        ba1 = splat (f.butterworthA1);
        ba2 = splat (f.butterworthA2);
        ba3 = splat (f.butterworthA3);
    };
    use (c.before);

    float* const left = c.modelLeft;
    float* const right = c.modelRight;

    int control = 0;
    for (int runStart = 0; runStart < c.span;)
    {
        // The models render the rest of the span in one go. Should the runaway guard reset them at a
        // sample, they are put back as they were and rendered again up to that sample, so that the reset
        // finds them exactly as it would have one run at a time, and the rest is rendered after it.
        const int run = c.span - runStart;
        const int fading = std::min (run, crossfadeRemaining);
        // Only a reset before the run's last sample needs the state back.
        const bool mayGoBack = control < c.numControls && c.controlSamples[control] < c.span - 1;
        if (mayGoBack)
            copyModel (currentModel, false);
        renderModel (currentModel, c.ratios + runStart, left + runStart, right + runStart, run);
        if (fading > 0)
        {
            if (mayGoBack)
                copyModel (previousModel, false);
            renderModel (previousModel, c.ratios + runStart, c.fadeLeft + runStart, c.fadeRight + runStart, fading);
            for (int k = runStart; k < runStart + fading; ++k)
            {
                const float w = 1.0f - static_cast<float> (crossfadeRemaining) / static_cast<float> (crossfadeLength);
                --crossfadeRemaining;
                left[k] = c.fadeLeft[k] + (left[k] - c.fadeLeft[k]) * w;
                right[k] = c.fadeRight[k] + (right[k] - c.fadeRight[k]) * w;
            }
        }

        // What the runaway guard looks at: the signal before the drive, at each sample it checks.
        float guardLeft[spanLength / controlInterval + 1], guardRight[spanLength / controlInterval + 1];
        for (int i = control; i < c.numControls; ++i)
        {
            const int g = c.controlSamples[i];
            guardLeft[i] = left[g] + c.subs[g];
            guardRight[i] = right[g] + c.subs[g];
            if (c.noiseLeft != nullptr)
            {
                guardLeft[i] += c.noiseLeft[g];
                guardRight[i] += c.noiseRight[g];
            }
        }

        // Everything ahead of the filters depends on no filter state, so it runs a vector of samples at
        // a time; the filters' recursion then runs alone.
        shapeRun (left + runStart, c.subs + runStart, c.noiseLeft != nullptr ? c.noiseLeft + runStart : nullptr,
            c.driveGains + runStart, run);
        shapeRun (right + runStart, c.subs + runStart, c.noiseRight != nullptr ? c.noiseRight + runStart : nullptr,
            c.driveGains + runStart, run);

        // the fields the loop reads, in locals: the stores to the output could alias them
        const bool slope24 = c.slope24;
        const float* const gains = c.gains;
        int guard = control < c.numControls ? c.controlSamples[control] : c.span;
        int next = c.span;
        for (int k = runStart; k < next; ++k)
        {
            StereoVector x { left[k], right[k], 0.0f, 0.0f };

            if (k == guard)
            {
                float filterState = 0.0f;
                filterState += std::abs (resonant.ic1eq[0]) + std::abs (resonant.ic2eq[0]);
                filterState += std::abs (butterworth.ic1eq[0]) + std::abs (butterworth.ic2eq[0]);
                filterState += std::abs (resonant.ic1eq[1]) + std::abs (resonant.ic2eq[1]);
                filterState += std::abs (butterworth.ic1eq[1]) + std::abs (butterworth.ic2eq[1]);

                // written so that a NaN anywhere counts as a runaway
                const bool healthy = std::abs (guardLeft[control]) < runawaySignal
                    && std::abs (guardRight[control]) < runawaySignal && filterState < runawayFilterState;
                if (!healthy)
                {
                    const int rendered = k + 1 - runStart;
                    if (rendered < run)
                    {
                        copyModel (currentModel, true);
                        renderModel (currentModel, c.ratios + runStart, left + runStart, right + runStart, rendered);
                    }
                    if (fading > 0 && rendered < run)
                    {
                        copyModel (previousModel, true);
                        renderModel (previousModel, c.ratios + runStart, c.fadeLeft + runStart,
                            c.fadeRight + runStart, std::min (rendered, fading));
                    }

                    for (auto* m : models)
                        m->hardReset();
                    crossfadeRemaining = 0;
                    resonant.clear();
                    butterworth.clear();
                    if (diagnostics != nullptr)
                        diagnostics->voiceResets.fetch_add (1);
                    // the drive of a silent sample is silent
                    x = StereoVector {};
                    next = k + 1;
                }

                use (c.controls[control]);
                ++control;
                guard = control < c.numControls ? c.controlSamples[control] : c.span;
            }

            x = resonant.process (x, ra1, ra2, ra3);
            if (slope24)
                x = butterworth.process (x, ba1, ba2, ba3);

            const float gain = gains[k];
            if (out1 != nullptr)
            {
                out0[k] += x[0] * gain;
                out1[k] += x[1] * gain;
            }
            else
            {
                out0[k] += (x[0] + x[1]) * 0.5f * gain;
            }
        }

        runStart = next;
    }

    filterStages[0].ic1eq = resonant.ic1eq[0];
    filterStages[0].ic2eq = resonant.ic2eq[0];
    filterStages[2].ic1eq = resonant.ic1eq[1];
    filterStages[2].ic2eq = resonant.ic2eq[1];
    filterStages[1].ic1eq = butterworth.ic1eq[0];
    filterStages[1].ic2eq = butterworth.ic2eq[0];
    filterStages[3].ic1eq = butterworth.ic1eq[1];
    filterStages[3].ic2eq = butterworth.ic2eq[1];
}

void SuperSawVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (!isVoiceActive())
        return;

    updateEnvelopes();

    cutoffSmoother.setTargetValue (std::max (load (cutoffParam), 20.0f));
    resonanceSmoother.setTargetValue (load (resonanceParam));
    driveSmoother.setTargetValue (load (driveParam));

    const int model = juce::jlimit (0, numModels - 1, juce::roundToInt (load (oscModelParam)));
    if (model != currentModel)
    {
        previousModel = currentModel;
        currentModel = model;
        models[model]->resetForNote();
        // a switch within the first 12 ms of a fresh note is immediate
        crossfadeRemaining = samplesSinceNoteStart >= crossfadeLength ? crossfadeLength : 0;
    }

    const int sawCount = juce::roundToInt (load (voiceCountParam));
    const float spread = load (spreadParam);
    const float mix = load (mixParam);
    const float width = load (widthParam);
    const float tight = load (tightParam);
    const float drift = load (driftParam);
    // The setters keep what they were last given, so the same values again would change nothing.
    const StackSettings stack { sawCount, spread, mix, width, tight, drift };
    if (!modelStackGiven || !(stack == modelStack))
    {
        modelStack = stack;
        modelStackGiven = true;
        for (auto* m : models)
        {
            m->setSawCount (sawCount);
            m->setDetune (spread);
            m->setMix (mix);
            m->setWidth (width);
            m->setTight (tight);
            m->setDrift (drift);
        }
    }

    const float subLevel = load (subLevelParam);
    const float noiseLevel = load (noiseLevelParam);
    const float envAmount = load (envAmountParam);
    const bool slope24 = load (filterSlopeParam) > 0.5f;
    // the power only when the note or the key tracking has moved since the last call
    const float keyBase = noteFrequency / middleC;
    const float keyAmount = load (keytrackParam);
    if (keyBase != keyFactorBase || keyAmount != keyFactorAmount)
    {
        keyFactorBase = keyBase;
        keyFactorAmount = keyAmount;
        keyFactor = std::pow (keyBase, keyAmount);
    }
    const float lfoPitchTarget = 2.0f * load (lfoPitchParam);
    const float lfoFilterTarget = 2.0f * load (lfoFilterParam);
    const float lfoAmpTarget = load (lfoAmpParam);
    const float* lfoData = lfoView != nullptr ? lfoView->data : nullptr;
    const int lfoCount = lfoData != nullptr ? lfoView->numSamples : 0;
    const bool sharedPitch = lfoData != nullptr && lfoView->pitchExponents != nullptr && lfoView->pitchRatios != nullptr;
    const float subBase = pitchBendRatio * noteFrequency * 0.5f;
    const float noiseGain = noiseLevel * noiseScale;
    const bool noiseOn = noiseLevel > 0.0001f;
    const float lowestCutoff = std::max (0.8f * pitchBendRatio * noteFrequency, 20.0f);

    // A buffer without channels, or a range outside it, gets no samples.
    const int numChannels = outputBuffer.getNumChannels();
    if (startSample < 0 || numChannels < 1)
        numSamples = 0;
    numSamples = std::min (numSamples, outputBuffer.getNumSamples() - startSample);

    float* out0 = numSamples > 0 ? outputBuffer.getWritePointer (0) : nullptr;
    float* out1 = numSamples > 0 && numChannels >= 2 ? outputBuffer.getWritePointer (1) : nullptr;

    // Everything but the audio itself depends only on parameters, envelopes, smoothers and the LFO, so
    // a first pass over a span works it out for each sample: pitch ratios, sub phases, output gain,
    // drive, and the filter coefficients of every sample the control step runs on. The second pass
    // runs the audio: the models a run of samples at a time, then the chain over the run with left and
    // right side by side. A run ends on a sample the runaway guard checks, so that a reset it makes
    // there reaches the models from the next sample on, as one sample at a time.
    float ratios[spanLength], subPhases[spanLength], subs[spanLength];
    float noiseLeftSamples[spanLength], noiseRightSamples[spanLength];
    float gains[spanLength], driveGains[spanLength];
    bool pitchBends[spanLength];
    float modelLeft[spanLength], modelRight[spanLength], fadeLeft[spanLength], fadeRight[spanLength];
    FilterCoefficients controls[spanLength / controlInterval + 1];
    int controlSamples[spanLength / controlInterval + 1];

    for (int spanStart = 0; spanStart < numSamples; spanStart += spanLength)
    {
        const int span = std::min (spanLength, numSamples - spanStart);
        int numControls = 0;
        // the coefficients in force before the span's first control step
        const FilterCoefficients before { filterStages[0].a1, filterStages[0].a2, filterStages[0].a3,
            filterStages[1].a1, filterStages[1].a2, filterStages[1].a3 };

        // The filter's control step: its cutoff, level compensation and coefficients from this sample on.
        const auto controlStep = [&] (int k, float filterLevel, float lfo, float cutoff, float resonance) noexcept
        {
            const float exponent = filterLevel * envAmount * 4.0f + lfo * lfoFilterAmount;
            if (exponent != cutoffExponent)
            {
                cutoffExponent = exponent;
                cutoffPower = std::exp2 (exponent);
            }
            float fc = cutoffPower * (cutoff * keyFactor);
            fc = lowestCutoff > fc ? lowestCutoff : std::min (fc, 20000.0f);

            resonanceCompensation = resonance <= 0.25f ? 1.0f : 1.0f / ((resonance - 0.25f) * 1.2f + 1.0f);
            setFilterCoefficients (fc, resonance);
            controls[numControls] = { filterStages[0].a1, filterStages[0].a2, filterStages[0].a3,
                filterStages[1].a1, filterStages[1].a2, filterStages[1].a3 };
            controlSamples[numControls++] = k;
        };

        // A held note soon has every envelope, smoother and glide where its next step leaves it as it
        // is; then only the LFO moves, and a span needs none of their recursions.
        bool anyBend = false;
        const bool still = ampEnvelope.isStill() && filterEnvelope.isStill() && !cutoffSmoother.isSmoothing()
            && !resonanceSmoother.isSmoothing() && !driveSmoother.isSmoothing()
            && glideIsStill (velocity, velocityTarget, velocityCoeff)
            && glideIsStill (lfoPitchAmount, lfoPitchTarget, lfoAmountCoeff)
            && glideIsStill (lfoAmpAmount, lfoAmpTarget, lfoAmountCoeff)
            && glideIsStill (lfoFilterAmount, lfoFilterTarget, lfoAmountCoeff);

        if (still)
        {
            const float filterLevel = filterEnvelope.getLevel();
            const float cutoff = cutoffSmoother.getTargetValue();
            const float resonance = resonanceSmoother.getTargetValue();
            const float drive = driveSmoother.getTargetValue();
            const float driveGain = drive > 0.001f ? 1.0f + 3.0f * drive : 0.0f;
            const float level = ampEnvelope.getLevel() * velocity * outputScale;
            const bool pitchBend = lfoPitchAmount > 0.0001f;
            anyBend = pitchBend;
            samplesSinceNoteStart = std::min (samplesSinceNoteStart + span, sampleCountLimit);

            const int first = startSample + spanStart;
            const auto lfoAt = [&] (int k) noexcept { return first + k < lfoCount ? lfoData[first + k] : 0.0f; };
            if (pitchBend)
            {
                for (int k = 0; k < span; ++k)
                {
                    pitchBends[k] = true;
                    ratios[k] = lfoPitchAmount * lfoAt (k);
                }
            }
            std::fill (driveGains, driveGains + span, driveGain);

            // the control steps fall where the counter is a multiple of the interval
            int nextControl = static_cast<int> ((controlInterval - controlCounter % controlInterval) % controlInterval);
            controlCounter += static_cast<std::uint32_t> (span);
            for (int k = 0; k < span; ++k)
            {
                const float lfo = lfoAt (k);
                if (k == nextControl)
                {
                    controlStep (k, filterLevel, lfo, cutoff, resonance);
                    nextControl += controlInterval;
                }
                gains[k] = (1.0f - (lfo * 0.5f + 0.5f) * lfoAmpAmount) * level * resonanceCompensation;
            }
        }
        else
        {
            // Envelopes, smoothers and the control steps; ratios holds the pitch exponents times 12 for now.
            for (int k = 0; k < span; ++k)
            {
                const int j = startSample + spanStart + k;

                const float ampLevel = ampEnvelope.nextLevel();
                const float filterLevel = filterEnvelope.nextLevel();

                const float cutoff = cutoffSmoother.getNextValue();
                const float resonance = resonanceSmoother.getNextValue();
                const float drive = driveSmoother.getNextValue();

                velocity += (velocityTarget - velocity) * velocityCoeff;

                const float lfo = j < lfoCount ? lfoData[j] : 0.0f;

                lfoPitchAmount += (lfoPitchTarget - lfoPitchAmount) * lfoAmountCoeff;
                lfoAmpAmount += (lfoAmpTarget - lfoAmpAmount) * lfoAmountCoeff;
                lfoFilterAmount += (lfoFilterTarget - lfoFilterAmount) * lfoAmountCoeff;

                // below the threshold the ratio is exactly 1
                pitchBends[k] = lfoPitchAmount > 0.0001f;
                anyBend = anyBend || pitchBends[k];
                ratios[k] = lfoPitchAmount * lfo;

                if (samplesSinceNoteStart < sampleCountLimit)
                    ++samplesSinceNoteStart;

                if ((controlCounter++ % controlInterval) == 0)
                    controlStep (k, filterLevel, lfo, cutoff, resonance);

                driveGains[k] = drive > 0.001f ? 1.0f + 3.0f * drive : 0.0f;
                gains[k] = (1.0f - (lfo * 0.5f + 0.5f) * lfoAmpAmount) * (ampLevel * velocity * outputScale)
                    * resonanceCompensation;
            }
        }

        if (anyBend)
        {
            // The division in vector form, out of the loop above where it waited on the smoothing.
            for (int k = 0; k < span; ++k)
                ratios[k] = ratios[k] / 12.0f;

            // The pitch ratios, in a loop of their own so that the library calls do not spill the one
            // above. An exponent another voice has raised at the same sample takes its result.
            for (int k = 0; k < span; ++k)
            {
                if (!pitchBends[k])
                {
                    ratios[k] = 1.0f;
                    continue;
                }

                const int j = startSample + spanStart + k;
                const float exponent = ratios[k];
                if (sharedPitch && j < lfoCount)
                {
                    if (lfoView->pitchExponents[j] != exponent)
                    {
                        lfoView->pitchExponents[j] = exponent;
                        lfoView->pitchRatios[j] = std::exp2 (exponent);
                    }
                    ratios[k] = lfoView->pitchRatios[j];
                }
                else
                {
                    ratios[k] = std::exp2 (exponent);
                }
            }
        }
        else
        {
            std::fill (ratios, ratios + span, 1.0f);
        }

        // The sub's phases; without a bend its frequency is the same all through the span.
        for (int k = 0; k < span; ++k)
        {
            subFrequency = std::clamp ((anyBend ? ratios[k] : 1.0f) * subBase, 10.0f, 20000.0f);
            subPhases[k] = subPhase;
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

        renderSub (subPhases, subLevel, subs, span);

        // Each channel's noise draws one number a sample, whatever the rest of the chain does.
        if (noiseOn)
        {
            noiseLeft.fillBipolar (noiseLeftSamples, span, noiseGain);
            noiseRight.fillBipolar (noiseRightSamples, span, noiseGain);
        }

        lfoPitchRatio = ratios[span - 1];
        renderAudio ({ ratios, subs, noiseOn ? noiseLeftSamples : nullptr, noiseOn ? noiseRightSamples : nullptr,
                         gains, driveGains, modelLeft, modelRight, fadeLeft, fadeRight, controls, controlSamples,
                         numControls, span, slope24, before },
            out0 + startSample + spanStart, out1 != nullptr ? out1 + startSample + spanStart : nullptr);
    }

    if (ampEnvelope.getState() == VoiceEnvelope::Idle)
        clearCurrentNote();
}
