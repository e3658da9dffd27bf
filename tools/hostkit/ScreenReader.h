#pragma once

#include <cstdint>
#include <vector>

// The few window-system calls a host makes around a plug-in window: which windows the plug-in
// made inside the host's, and what the screen shows of them. X11 on Linux, GDI on Windows; kept
// apart from the framework's headers (Xlib's macros clash with them). A window is the native
// handle a component peer gives: an X window id, or an HWND.
namespace ScreenReader
{
using NativeWindow = void*;

// True when there is a screen to open windows on ($DISPLAY, or the one xvfb-run sets; under
// Wine the X display behind it).
bool displayAvailable();

// A host keeps running through harmless X errors (a bare Xvfb lacks the window manager's
// atoms); Xlib's default handler would end the process. Installs a handler that ignores them.
// Nothing to do on Windows.
void ignoreErrors();

struct WindowInfo
{
    NativeWindow id = nullptr;
    int x = 0, y = 0, width = 0, height = 0; // relative to the parent
    bool mapped = false;
    // Made by this program rather than by a module it loaded: on Windows the host's embedding window, which
    // the plug-in's sits in at the same size. X11 does not tell, so false there.
    bool madeByHost = false;
};

// Every window below `window`, depth first, with its geometry.
std::vector<WindowInfo> descendants (NativeWindow window);

// Keeps the contents of `window` and everything inside it in an off-screen picture of its
// own, so that a capture reads the window even while another window covers it (tests run
// side by side on one display). X11 needs the Composite extension for that (false without
// it); a Windows top-level window has its own surface already.
bool keepContentsOffscreen (NativeWindow window);

// The pixels of `window` (children included), as 0xAARRGGBB rows with alpha 0xFF: from its
// off-screen picture when it has one, else from what the screen shows in its place.
// False when the window is not on screen.
bool capture (NativeWindow window, int& width, int& height, std::vector<std::uint32_t>& pixels);
// The framework's Windows windows carry out the repaints their components ask for on the display's vertical
// blank, which Wine's DXGI never reports (IDXGIOutput::WaitForVBlank is a stub there), so under Wine a plug-in's
// window would show its first picture for ever. Under Wine this marks every window of the calling thread, the
// plug-in's inside them included, for painting, as the blank would have led to; the message loop then paints
// them. Does nothing elsewhere.
void standInForVerticalBlank();
} // namespace ScreenReader
