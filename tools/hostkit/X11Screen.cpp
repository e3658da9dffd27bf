/*
 * Reads window trees and pixels from an X server over one Xlib connection of its own, opened on
 * first use and kept for the process. keepContentsOffscreen asks the Composite extension to
 * redirect a window into off-screen storage and records its id in a shared set. capture checks
 * that set to choose its source: for a recorded window it pastes the tree window by window from
 * each window's storage; otherwise it grabs the window's rectangle from the root window.
 * descendants walks the tree depth first for geometry. Pixels come out opaque, each colour field
 * scaled from the image's masks to 0..255.
 */
#include "tools/hostkit/X11Screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

#include <set>

namespace X11Screen
{
namespace
{
// One connection of the kit's own, apart from the framework's.
Display* connection()
{
    // The static is initialised once, so a null result when no display can be reached stays null
    // for every later call.
    static Display* display = XOpenDisplay (nullptr);
    return display;
}

std::set<unsigned long>& offscreenWindows()
{
    // Ids given to keepContentsOffscreen and consulted by capture; nothing shown here removes
    // them.
    static std::set<unsigned long> windows;
    return windows;
}

int ignoreError (Display*, XErrorEvent*)
{
    return 0;
}

void collect (Display* display, Window window, std::vector<WindowInfo>& out)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // XQueryTree returns 0 on failure; nothing is added then, and there is no list to free.
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return;

    for (unsigned int i = 0; i < count; ++i)
    {
        WindowInfo info;
        info.id = children[i];
        XWindowAttributes attributes {};
        // When the attributes cannot be read, the entry keeps its id with zero geometry and mapped
        // false, so the list still names every child.
        if (XGetWindowAttributes (display, children[i], &attributes) != 0)
        {
            info.x = attributes.x;
            info.y = attributes.y;
            info.width = attributes.width;
            info.height = attributes.height;
            info.mapped = attributes.map_state == IsViewable;
        }
        out.push_back (info);
        // Recursing right after the push gives pre-order: each window comes before its own
        // descendants.
        collect (display, children[i], out);
    }
    if (children != nullptr)
        XFree (children);
}
} // namespace

bool displayAvailable()
{
    return connection() != nullptr;
}

void ignoreErrors()
{
    XSetErrorHandler (ignoreError);
}

bool keepContentsOffscreen (unsigned long window)
{
    auto* display = connection();
    // minor starts at 2 because XCompositeQueryVersion takes the client's wanted version in and
    // returns the server's in the same variables.
    int eventBase = 0, errorBase = 0, major = 0, minor = 2;
    // Redirection needs Composite 0.2 or later; a server reporting 0.1 fails here and nothing is
    // recorded.
    if (display == nullptr || !XCompositeQueryExtension (display, &eventBase, &errorBase)
        || XCompositeQueryVersion (display, &major, &minor) == 0 || (major == 0 && minor < 2))
        return false;

    // Automatic: the server still shows the window on screen as before.
    XCompositeRedirectWindow (display, static_cast<Window> (window), CompositeRedirectAutomatic);
    // XSync makes the server handle the redirect before the id counts as off-screen for capture.
    XSync (display, False);
    offscreenWindows().insert (window);
    return true;
}

std::vector<WindowInfo> descendants (unsigned long window)
{
    std::vector<WindowInfo> out;
    if (auto* display = connection())
    {
        // XSync first, so windows created or moved by requests still queued show up in the query.
        XSync (display, False);
        collect (display, static_cast<Window> (window), out);
    }
    return out;
}

namespace
{
// Scales one colour field to 0..255: shift finds the mask's lowest set bit, and bits is the
// field's full value. For a mask of 0xF800 and a field of 31, shift is 11 and bits is 31, so
// 31*255/31 gives 255; an 8-bit field maps onto itself. A zero mask returns 0, since the shift
// loop would never end.
std::uint32_t channel (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    const auto bits = mask >> shift;
    return static_cast<std::uint32_t> (((pixel >> shift) & bits) * 255u / bits);
}

// Copies an image into the picture at (left, top), clipped to the picture.
void paste (XImage* image, int left, int top, int width, int height, std::vector<std::uint32_t>& pixels)
{
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
        {
            // Image pixels outside the picture are skipped, so a child at a negative offset or
            // past its parent's edge writes nothing out of bounds.
            const int px = left + x, py = top + y;
            if (px < 0 || py < 0 || px >= width || py >= height)
                continue;
            const auto p = XGetPixel (image, x, y);
            pixels[static_cast<size_t> (py) * static_cast<size_t> (width) + static_cast<size_t> (px)] = 0xFF000000u
                | (channel (p, image->red_mask) << 16) | (channel (p, image->green_mask) << 8)
                | channel (p, image->blue_mask);
        }
}

// Each window of a redirected tree from its own storage, parents before children, so that
// windows of another depth (a plug-in's ARGB window) come along too.
void pasteTree (
    Display* display, Window window, int left, int top, int width, int height, std::vector<std::uint32_t>& pixels)
{
    XWindowAttributes attributes {};
    // An unmapped or unreadable window is skipped along with all its children, as the screen would
    // not show them either.
    if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return;

    // A failed XGetImage leaves that area as it was, and the children are still visited.
    if (XImage* image = XGetImage (display, window, 0, 0, static_cast<unsigned int> (attributes.width),
            static_cast<unsigned int> (attributes.height), AllPlanes, ZPixmap))
    {
        paste (image, left, top, width, height, pixels);
        XDestroyImage (image);
    }

    // XQueryTree lists children bottom to top, so higher siblings paint later, over lower ones.
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes child {};
        if (XGetWindowAttributes (display, children[i], &child) != 0)
            pasteTree (display, children[i], left + child.x + child.border_width, top + child.y + child.border_width,
                width, height, pixels);
    }
    if (children != nullptr)
        XFree (children);
}
} // namespace

bool capture (unsigned long window, int& width, int& height, std::vector<std::uint32_t>& pixels)
{
    auto* display = connection();
    if (display == nullptr)
        return false;
    // XSync so the attributes and pixels reflect every request already sent.
    XSync (display, False);

    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, static_cast<Window> (window), &attributes) == 0
        || attributes.map_state != IsViewable)
        return false;

    width = attributes.width;
    height = attributes.height;
    // The picture starts opaque black, and areas no window paints stay that way.
    pixels.assign (static_cast<size_t> (width) * static_cast<size_t> (height), 0xFF000000u);

    // Only windows passed to keepContentsOffscreen come from their own storage; the others come
    // from the screen, where any window covering them shows as well.
    if (offscreenWindows().count (window) != 0)
    {
        pasteTree (display, static_cast<Window> (window), 0, 0, width, height, pixels);
        return true;
    }

    // What the screen shows in the window's place, the embedded plug-in window included.
    const Window root = DefaultRootWindow (display);
    int rootX = 0, rootY = 0;
    Window child = 0;
    // Translating the window's origin into root coordinates gives where its rectangle lies on the
    // screen.
    XTranslateCoordinates (display, static_cast<Window> (window), root, 0, 0, &rootX, &rootY, &child);
    XImage* image = XGetImage (display, root, rootX, rootY, static_cast<unsigned int> (width),
        static_cast<unsigned int> (height), AllPlanes, ZPixmap);
    // XGetImage returns null when it cannot read the rectangle, for instance one crossing the
    // screen's edge, and capture then reports false.
    if (image == nullptr)
        return false;
    paste (image, 0, 0, width, height, pixels);
    XDestroyImage (image);
    return true;
}
} // namespace X11Screen
