#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// Last: its macros clash with the test framework's names.
#include <X11/Xlib.h>

namespace
{
// The framework installs X error handlers only in standalone applications and leaves them
// to the host in a plug-in; without one, Xlib ends the process on the first error a bare
// virtual display reports (a window-manager atom that does not exist there), as a host would not.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

// Components, fonts and images need the framework's GUI side running.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    XSetErrorHandler (ignoreXError);
    juce::ScopedJuceInitialiser_GUI gui;
    return RUN_ALL_TESTS();
}
