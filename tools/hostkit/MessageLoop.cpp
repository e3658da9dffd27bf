#include "tools/hostkit/MessageLoop.h"

#include "tools/hostkit/ScreenReader.h"

#include <juce_events/juce_events.h>

namespace juce
{
// The framework's message pump (X11 events, or the thread's Windows messages, a loaded plug-in's windows and
// timers included); with modal loops off it is the only way to run it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

void MessageLoop::runFor (int milliseconds)
{
    constexpr juce::uint32 blankInterval = 16; // a 60 Hz display's
    static juce::uint32 lastBlank = 0;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)juce::jmax (0, milliseconds);
    do
    {
        if (const auto now = juce::Time::getMillisecondCounter(); now - lastBlank >= blankInterval)
        {
            lastBlank = now;
            ScreenReader::standInForVerticalBlank();
        }
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        juce::Thread::sleep (2);
    } while (juce::Time::getMillisecondCounter() < end);
}
