#pragma once

#include "engine/OscillatorModels.h"
#include "engine/SuperSawCore.h"

#include <tuple>

// Opens an oscillator model's internals to the tests: the layout functions,
// the state fields, the build of the saw loop and the random generator's seed.
template <class Model> class OscillatorProbe : public Model
{
public:
    using Model::computeLayout;
    using Model::randomiseStartPhases;
    using Model::tightHighPassRatio;
    using Model::useSimdPath;

    using Model::driftScale;
    using Model::keepPhases;
    using Model::lowpassHz;
    using Model::outputGain;
    using Model::saturationDrive;
    using Model::saturationGain;

    using Model::detune;
    using Model::drift;
    using Model::driftCountdown;
    using Model::driftPeriod;
    using Model::driftSmoothingCoeff;
    using Model::frequency;
    using Model::lowpassCoeff;
    using Model::mix;
    using Model::sampleRate;
    using Model::sawCount;
    using Model::sharedDrift;
    using Model::smoothingCoeff;
    using Model::tight;
    using Model::width;

    using Model::driftTargets;
    using Model::driftValues;
    using Model::gains;
    using Model::gainTargets;
    using Model::increments;
    using Model::incrementTargets;
    using Model::panLeft;
    using Model::panLeftTargets;
    using Model::panRight;
    using Model::panRightTargets;
    using Model::phases;

    using Model::highPass;
    using Model::highPassActive;
    using Model::layoutDirty;
    using Model::lowpassState;
    using Model::norm;
    using Model::normTarget;
    using Model::pitchRatio;
    using Model::random;
    using Model::snapToTargets;

    void seed (juce::int64 value) { random.setSeed (value); }
};

// The probe of the model at a choice index, and one probe of each model in choice order.
template <int index> using ModelProbe = OscillatorProbe<OscillatorModels::ClassAt<index>>;

template <class Set> struct ProbesOf;
template <class... Models> struct ProbesOf<std::tuple<Models...>>
{
    using type = std::tuple<OscillatorProbe<Models>...>;
};
using ModelProbes = typename ProbesOf<OscillatorModels::Set>::type;
