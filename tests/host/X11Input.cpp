/*
 * Sends pointer, button and key events through the XTEST extension and queries windows on the X
 * display. Every function shares one display connection, opened on first use. Each faked event is
 * followed by a flush and a sync, so the server has handled it before the call returns. Window
 * queries work against the root window: coordinates are translated into root space, and the window
 * list is the root's viewable children.
 */
#include "tests/host/X11Input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{
Display* display()
{
    // Opened once, on the first call, and kept for the life of the process. It is null when no
    // display can be opened, which available() reports.
    static Display* d = XOpenDisplay (nullptr);
    return d;
}

void flush()
{
    XFlush (display());
    // XSync waits until the server has processed everything sent, not just received it.
    XSync (display(), False);
}
} // namespace

namespace X11Input
{
bool available()
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    return display() != nullptr && XTestQueryExtension (display(), &eventBase, &errorBase, &major, &minor);
}

bool originOnScreen (unsigned long window, int& x, int& y)
{
    Window child = 0;
    return XTranslateCoordinates (display(), (Window)window, DefaultRootWindow (display()), 0, 0, &x, &y, &child);
}

std::vector<ScreenWindow> topLevelWindows()
{
    std::vector<ScreenWindow> result;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;

    if (!XQueryTree (display(), DefaultRootWindow (display()), &root, &parent, &children, &count))
        return result;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};

        if (XGetWindowAttributes (display(), children[i], &attributes) && attributes.map_state == IsViewable)
            result.push_back ({ children[i], attributes.x, attributes.y, attributes.width, attributes.height });
    }

    if (children != nullptr)
        XFree (children);

    return result;
}

void moveTo (int x, int y)
{
    XTestFakeMotionEvent (display(), DefaultScreen (display()), x, y, CurrentTime);
    flush();
}

void press (int button)
{
    XTestFakeButtonEvent (display(), (unsigned int)button, True, CurrentTime);
    flush();
}

void release (int button)
{
    XTestFakeButtonEvent (display(), (unsigned int)button, False, CurrentTime);
    flush();
}

void pressKey (const char* keysymName)
{
    const auto code = XKeysymToKeycode (display(), XStringToKeysym (keysymName));
    XTestFakeKeyEvent (display(), code, True, CurrentTime);
    flush();
    // The release is sent with a 10 ms delay, so the window sees the key held briefly rather than
    // a press and release at the same instant.
    XTestFakeKeyEvent (display(), code, False, 10);
    flush();
}

void typeText (const std::string& text)
{
    for (const char c : text)
    {
        // For a lowercase letter the keysym name is the letter itself; a space has to be given by
        // its name.
        const char name[2] = { c, 0 };
        pressKey (c == ' ' ? "space" : name);
    }
}
} // namespace X11Input
