#pragma once

// The host's message thread at work, as a DAW's UI thread runs its loop between everything else.
// On Windows a plug-in's timers, async updates and window messages reach it only this way: the
// framework's client posts them to a window of the thread that loaded it. (On Linux the client has
// a message thread of its own, and this runs only the host's side.)
namespace MessageLoop
{
// Runs whatever the message loop has for about this long (timers, repaints, async updates).
void runFor (int milliseconds);
} // namespace MessageLoop
