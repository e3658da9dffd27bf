#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <csignal>

// The host side runs on this thread as its message thread, as a DAW's UI thread would.
int main (int argc, char** argv)
{
    // As DAWs do: a write to a pipe or socket whose reader has gone (the framework's wake-up socket
    // while the bundle's message thread shuts down, or an X connection the server cut) fails with
    // EPIPE, which the writer sees and reports, instead of killing the test process without a word.
#ifdef SIGPIPE
    std::signal (SIGPIPE, SIG_IGN);
#endif

    juce::ScopedJuceInitialiser_GUI juceLibrary;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
