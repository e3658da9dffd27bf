#pragma once

#include "tests/editor/EditorBehaviourFixture.h"

namespace EditorTesting
{
// Fixture (an EditorFixture) with its editor in a real window on the display, for what only a real
// window does: a press moving the keyboard focus, and the messages that a focus change posts.
// Skipped where there is no display.
template <typename Fixture> class RealWindowFixture : public Fixture
{
protected:
    void SetUp() override
    {
        if (!hasDisplay())
            GTEST_SKIP() << "needs a display";

        this->editor->addToDesktop (0);
        this->editor->setVisible (true);
        this->editor->toFront (true);
        waitForMessages();
    }

    void TearDown() override
    {
        if (this->editor != nullptr && this->editor->isOnDesktop())
            this->editor->removeFromDesktop();
    }

    static void waitForMessages()
    {
        for (int i = 0; i < 20; ++i)
        {
            dispatchPendingMessages();
            juce::Thread::sleep (10);
        }
    }

    // A left click on the middle of target, delivered through the window's peer as the pointer's
    // move, press and release.
    void click (juce::Component& target)
    {
        auto& e = *this->editor;
        auto* peer = e.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto where = e.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();

        for (const auto mods :
            { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
        {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, mods,
                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                juce::Time::currentTimeMillis());
            waitForMessages();
        }
    }
};
} // namespace EditorTesting
