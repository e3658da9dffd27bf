#pragma once

#include <cstdint>
#include <vector>

// The few X11 calls a host makes around a plug-in window, kept apart from the framework's
// headers (Xlib's macros clash with them). Window ids are X window ids.
namespace X11Screen
{
// True when an X display can be opened ($DISPLAY, or the one xvfb-run sets).
bool displayAvailable();

// A host keeps running through harmless X errors (a bare Xvfb lacks the window manager's
// atoms); Xlib's default handler would end the process. Installs a handler that ignores them.
void ignoreErrors();

struct WindowInfo
{
    unsigned long id = 0;
    int x = 0, y = 0, width = 0, height = 0; // relative to the parent
    bool mapped = false;
};

// Every window below `window`, depth first, with its geometry.
std::vector<WindowInfo> descendants (unsigned long window);

// Keeps the contents of `window` and everything inside it in an off-screen picture of its
// own (the Composite extension), so that a capture reads the window even while another
// window covers it (tests run side by side on one virtual display). False without Composite.
bool keepContentsOffscreen (unsigned long window);

// The pixels of `window` (children included), as 0xAARRGGBB rows with alpha 0xFF: from its
// off-screen picture when it has one, else from what the screen shows in its place.
// False when the window is not on screen.
bool capture (unsigned long window, int& width, int& height, std::vector<std::uint32_t>& pixels);
} // namespace X11Screen
