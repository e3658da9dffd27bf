#include "fuzz/FuzzEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <string>

FuzzEnvironment& FuzzEnvironment::get()
{
    static FuzzEnvironment environment;
    return environment;
}

FuzzEnvironment::FuzzEnvironment()
{
    // Before anything asks the framework for the application-data folder. mkdtemp creates the
    // folder in the same step as it picks the name, so two processes starting at once never
    // share one, and neither deletes the other's when it ends.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("kelvo-fuzz-home-XXXXXX")
                       .getFullPathName()
                       .toStdString();

    if (mkdtemp (pattern.data()) == nullptr)
    {
        std::perror ("mkdtemp for the fuzz home");
        std::abort();
    }

    scratchHome = juce::File (pattern);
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
