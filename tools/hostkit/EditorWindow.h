#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// A plug-in's editor opened the way a DAW opens it: the framework's VST3 hosting creates the
// host side of the view, which sits in a real top-level window on the display; when that
// window shows, the plug-in's view is attached to it and draws into its own child window.
// Message thread only; needs a display (xvfb-run gives one, to Wine too).
//
//     auto window = EditorWindow::open (plugin->getInstance(), error);
//     window->waitUntilShown (5000);
//     auto picture = window->capture();
class EditorWindow
{
public:
    static std::unique_ptr<EditorWindow> open (juce::AudioPluginInstance& instance, juce::String& error);

    // Takes the window off the screen and deletes the editor, as a host closing it does.
    ~EditorWindow();

    // The host side of the plug-in's view: its size is what the plug-in asked for.
    juce::AudioProcessorEditor& getEditor() noexcept { return *editor; }
    juce::Component& getTopLevel() noexcept;

    // Runs the message loop until the plug-in's window shows inside ours at the editor's
    // size and has had time to paint; false on timeout.
    bool waitUntilShown (int timeoutMilliseconds);

    // Windows the plug-in has made inside the top-level window, with their sizes.
    juce::Array<juce::Rectangle<int>> getPluginWindows() const;

    // The window as the screen shows it, plug-in view included.
    juce::Image capture() const;

    // Runs whatever the message loop has for about this long (timers, repaints, async updates).
    static void runMessages (int milliseconds);

    // True when there is a display to open windows on.
    static bool displayAvailable();

private:
    EditorWindow() = default;

    struct TopLevel;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<TopLevel> topLevel;
};
