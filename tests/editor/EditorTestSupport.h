#pragma once

#include "editor/SuperSawZQ7ProcessorEditor.h"
#include "processor/SuperSawZQ7Processor.h"
#include "tests/editor/SuperSawZQ7ProcessorEditorTestAccess.h"
#include "tests/presets/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace juce
{
// The framework's Linux message pump; with modal loops off there is no other way to run it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace EditorWindowTesting
{
using Access = SuperSawZQ7ProcessorEditorTestAccess;

// Runs what the message queue holds now: async updates, posted callbacks.
inline void runPendingMessages()
{
    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

inline juce::RangedAudioParameter& parameter (SuperSawZQ7Processor& p, const juce::String& id)
{
    auto* param = p.valueTreeState.getParameter (id);
    if (param == nullptr)
        throw std::runtime_error ("no parameter " + id.toStdString());
    return *param;
}

inline float plain (SuperSawZQ7Processor& p, const juce::String& id)
{
    return p.valueTreeState.getRawParameterValue (id)->load();
}

inline void setPlain (SuperSawZQ7Processor& p, const juce::String& id, float value)
{
    auto& param = parameter (p, id);
    param.setValueNotifyingHost (param.convertTo0to1 (value));
}

// A processor with its files in a temporary home, and an editor opened the way a host opens it.
class EditorWindowFixture : public ::testing::Test
{
protected:
    ~EditorWindowFixture() override
    {
        closeEditor();
        runPendingMessages();
    }

    SuperSawZQ7ProcessorEditor& openEditor()
    {
        editor.reset (dynamic_cast<SuperSawZQ7ProcessorEditor*> (processor->createEditorIfNeeded()));
        if (editor == nullptr)
            throw std::runtime_error ("createEditor gave no SuperSawZQ7ProcessorEditor");
        return *editor;
    }

    void closeEditor() { editor.reset(); }

    PresetTesting::TemporaryHome home;
    std::unique_ptr<SuperSawZQ7Processor> processor = std::make_unique<SuperSawZQ7Processor>();
    std::unique_ptr<SuperSawZQ7ProcessorEditor> editor;
};
} // namespace EditorWindowTesting
