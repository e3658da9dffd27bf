#include "fuzz/FuzzEnvironment.h"

#include <cstdlib>

FuzzEnvironment& FuzzEnvironment::get()
{
    static FuzzEnvironment environment;
    return environment;
}

FuzzEnvironment::FuzzEnvironment()
{
    // before anything asks the framework for the application-data folder
    scratchHome = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("kelvo-fuzz-home", "", false);
    scratchHome.createDirectory();
    setenv ("HOME", scratchHome.getFullPathName().toRawUTF8(), 1);

    juceInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    sharedProcessor = std::make_unique<SuperSawZQ7Processor>();

    auto& p = *sharedProcessor;
    p.presetStore.loadFactoryPreset (3);
    if (auto* cutoff = p.valueTreeState.getParameter ("cutoff"))
        cutoff->setValueNotifyingHost (0.3f);
    p.presetStore.setCurrentPresetName ("Baseline & <Lead>");
    p.midiLearnManager.assignMapping (74, p.midiLearnManager.getParameterIndex ("cutoff"));
    p.midiLearnManager.assignMapping (1, p.midiLearnManager.getParameterIndex ("gain"));
    p.getStateInformation (baseline);
}

FuzzEnvironment::~FuzzEnvironment()
{
    sharedProcessor.reset();
    juceInitialiser.reset();
    scratchHome.deleteRecursively();
}

void FuzzEnvironment::restoreBaseline()
{
    sharedProcessor->setStateInformation (baseline.getData(), (int)baseline.getSize());
}
