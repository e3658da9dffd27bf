/*
 * Shows a plug-in's editor in a real desktop window and then reads back what the display holds.
 * open checks for a display and an editor, wraps the editor in TopLevel, places it at the screen
 * origin and shows it. waitUntilShown pumps the message loop until the native window tree under
 * TopLevel's peer holds a plug-in window of the editor's size. The destructor hides and removes
 * the window, deletes TopLevel before the editor, then pumps messages again.
 */
#include "tools/hostkit/EditorWindow.h"

#include "tools/hostkit/MessageLoop.h"
#include "tools/hostkit/ScreenReader.h"

// A plain top-level window that always fits the editor it holds.
struct EditorWindow::TopLevel : juce::Component, private juce::ComponentListener
{
    // Holds the editor by reference and sizes itself to it.
    explicit TopLevel (juce::Component& content)
        : editor (content)
    {
        setOpaque (true);
        addAndMakeVisible (editor);
        editor.addComponentListener (this);
        setSize (editor.getWidth(), editor.getHeight());
    }

    // Runs while the editor still exists, because the destructor resets topLevel before editor.
    ~TopLevel() override
    {
        editor.removeComponentListener (this);
        removeChildComponent (&editor);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    // Only resizes are followed; moves of the editor are ignored.
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized)
            setSize (editor.getWidth(), editor.getHeight());
    }

    juce::Component& editor;
};

std::unique_ptr<EditorWindow> EditorWindow::open (juce::AudioPluginInstance& instance, juce::String& error)
{
    if (!displayAvailable())
    {
        error = "no display (run under xvfb-run)";
        return nullptr;
    }
    if (!instance.hasEditor())
    {
        error = "the plug-in says it has no editor";
        return nullptr;
    }

    ScreenReader::ignoreErrors();

    std::unique_ptr<EditorWindow> window (new EditorWindow());
    // The unique_ptr owns the editor from here, so every later early return deletes it.
    window->editor.reset (instance.createEditorIfNeeded());
    if (window->editor == nullptr)
    {
        error = "the plug-in gave no editor";
        return nullptr;
    }

    window->topLevel = std::make_unique<TopLevel> (*window->editor);
    window->topLevel->setTopLeftPosition (0, 0);
    window->topLevel->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    if (auto* peer = window->topLevel->getPeer())
        ScreenReader::keepContentsOffscreen (peer->getNativeHandle());
    window->topLevel->setVisible (true);
    window->topLevel->toFront (false);
    return window;
}

// Taking the window off the desktop before deleting TopLevel and then the editor keeps the editor
// alive while its window goes away; the final run lets queued messages finish.
EditorWindow::~EditorWindow()
{
    if (topLevel != nullptr)
    {
        topLevel->setVisible (false);
        topLevel->removeFromDesktop();
    }
    topLevel.reset();
    editor.reset();
    runMessages (50);
}

juce::Component& EditorWindow::getTopLevel() noexcept
{
    return *topLevel;
}

bool EditorWindow::waitUntilShown (int timeoutMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMilliseconds;
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        runMessages (20);
        // The first plug-in window whose width and height both equal the editor's ends the wait.
        for (const auto& w : getPluginWindows())
            if (w.getWidth() == editor->getWidth() && w.getHeight() == editor->getHeight())
            {
                // a few of the plug-in's own timer ticks and repaints
                runMessages (500);
                return true;
            }
    }
    return false;
}

// Returns an empty list when TopLevel has no native peer.
juce::Array<juce::Rectangle<int>> EditorWindow::getPluginWindows() const
{
    juce::Array<juce::Rectangle<int>> result;
    auto* peer = topLevel->getPeer();
    if (peer == nullptr)
        return result;

    // The host side has one window of its own, the embedding one; the plug-in's are inside it.
    for (const auto& w : ScreenReader::descendants (peer->getNativeHandle()))
        if (w.mapped && !w.madeByHost)
            result.add ({ w.x, w.y, w.width, w.height });
    return result;
}

// Returns a null image when there is no peer or the screen read fails.
juce::Image EditorWindow::capture() const
{
    auto* peer = topLevel->getPeer();
    if (peer == nullptr)
        return {};

    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    if (!ScreenReader::capture (peer->getNativeHandle(), width, height, pixels))
        return {};

    // Pixels arrive row-major, width by height; each 32-bit value becomes a juce::Colour, and the
    // RGB format drops its alpha.
    juce::Image image (juce::Image::RGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour (pixels[(size_t)y * (size_t)width + (size_t)x]));
    return image;
}

void EditorWindow::runMessages (int milliseconds)
{
    MessageLoop::runFor (milliseconds);
}

bool EditorWindow::displayAvailable()
{
    return ScreenReader::displayAvailable();
}
