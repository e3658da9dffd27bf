#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// The host side runs on this thread as its message thread, as a DAW's UI thread would.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceLibrary;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
