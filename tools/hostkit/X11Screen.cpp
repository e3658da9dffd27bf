#include "tools/hostkit/X11Screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace X11Screen
{
namespace
{
// One connection of the kit's own, apart from the framework's.
Display* connection()
{
    static Display* display = XOpenDisplay (nullptr);
    return display;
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
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return;

    for (unsigned int i = 0; i < count; ++i)
    {
        WindowInfo info;
        info.id = children[i];
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, children[i], &attributes) != 0)
        {
            info.x = attributes.x;
            info.y = attributes.y;
            info.width = attributes.width;
            info.height = attributes.height;
            info.mapped = attributes.map_state == IsViewable;
        }
        out.push_back (info);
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

std::vector<WindowInfo> descendants (unsigned long window)
{
    std::vector<WindowInfo> out;
    if (auto* display = connection())
    {
        XSync (display, False);
        collect (display, static_cast<Window> (window), out);
    }
    return out;
}

bool capture (unsigned long window, int& width, int& height, std::vector<std::uint32_t>& pixels)
{
    auto* display = connection();
    if (display == nullptr)
        return false;
    XSync (display, False);

    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, static_cast<Window> (window), &attributes) == 0
        || attributes.map_state != IsViewable)
        return false;

    // Read from the root window, so that the embedded plug-in window's pixels come along
    // whatever its visual.
    const Window root = DefaultRootWindow (display);
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates (display, static_cast<Window> (window), root, 0, 0, &rootX, &rootY, &child);

    XImage* image = XGetImage (display, root, rootX, rootY, static_cast<unsigned int> (attributes.width),
        static_cast<unsigned int> (attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;

    width = attributes.width;
    height = attributes.height;
    pixels.assign (static_cast<size_t> (width) * static_cast<size_t> (height), 0);

    const auto channel = [] (unsigned long pixel, unsigned long mask) -> std::uint32_t
    {
        if (mask == 0)
            return 0;
        int shift = 0;
        while (((mask >> shift) & 1u) == 0)
            ++shift;
        const auto bits = mask >> shift;
        return static_cast<std::uint32_t> (((pixel >> shift) & bits) * 255u / bits);
    };

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto p = XGetPixel (image, x, y);
            pixels[static_cast<size_t> (y) * static_cast<size_t> (width) + static_cast<size_t> (x)] = 0xFF000000u
                | (channel (p, image->red_mask) << 16) | (channel (p, image->green_mask) << 8)
                | channel (p, image->blue_mask);
        }

    XDestroyImage (image);
    return true;
}
} // namespace X11Screen
