/*
 * Gives the test host the windows inside a plug-in window and their pixels, with one
 * implementation on GDI for Windows and one on Xlib. descendants walks the child windows, and
 * capture copies a window's pixels into 0xAARRGGBB rows. On X11, keepContentsOffscreen redirects a
 * window through Composite and records it, so that capture then reads that window's tree from its
 * own storage instead of from the screen. The X11 side uses a display connection of its own,
 * opened on first use and shared by every call.
 */
#include "tools/hostkit/ScreenReader.h"

#include <juce_core/system/juce_TargetPlatform.h>

#if JUCE_WINDOWS

 #include "state/WindowsApi.h"

namespace ScreenReader
{
namespace
{
HWND hwndOf (NativeWindow window)
{
    return static_cast<HWND> (window);
}

// Called by EnumChildWindows for each descendant; list carries the address of the output vector.
BOOL CALLBACK collectChild (HWND child, LPARAM list)
{
    WindowInfo info;
    info.id = child;
    RECT bounds {};
    // A failed GetWindowRect leaves the geometry at zero.
    if (GetWindowRect (child, &bounds))
    {
        // EnumChildWindows walks the whole tree: the position is taken relative to each window's own parent.
        MapWindowPoints (HWND_DESKTOP, GetParent (child), reinterpret_cast<POINT*> (&bounds), 2);
        info.x = bounds.left;
        info.y = bounds.top;
        info.width = bounds.right - bounds.left;
        info.height = bounds.bottom - bounds.top;
    }
    info.mapped = IsWindowVisible (child) != FALSE;
    // A window's instance is the module that registered its class: the program's or a plug-in's.
    info.madeByHost = reinterpret_cast<HINSTANCE> (GetWindowLongPtrW (child, GWLP_HINSTANCE)) == GetModuleHandleW (nullptr);
    reinterpret_cast<std::vector<WindowInfo>*> (list)->push_back (info);
    // Returning TRUE continues the enumeration.
    return TRUE;
}
} // namespace

bool displayAvailable()
{
    // A screen width or height of zero counts as no display.
    return GetSystemMetrics (SM_CXSCREEN) > 0 && GetSystemMetrics (SM_CYSCREEN) > 0;
}

void ignoreErrors() {}

std::vector<WindowInfo> descendants (NativeWindow window)
{
    std::vector<WindowInfo> out;
    EnumChildWindows (hwndOf (window), collectChild, reinterpret_cast<LPARAM> (&out));
    return out;
}

bool keepContentsOffscreen (NativeWindow)
{
    return true;
}

namespace
{
bool runningUnderWine()
{
    // Looked up once, since ntdll exports wine_get_version only under Wine.
    static const bool wine = GetProcAddress (GetModuleHandleW (L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}

BOOL CALLBACK markForPainting (HWND window, LPARAM)
{
    // Invalidation only marks the window and its children; the paint happens when the message loop
    // dispatches it.
    if (IsWindowVisible (window))
        RedrawWindow (window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    return TRUE;
}
} // namespace

void standInForVerticalBlank()
{
    // Only the calling thread's top-level windows are enumerated; RDW_ALLCHILDREN reaches the
    // windows inside them.
    if (runningUnderWine())
        EnumThreadWindows (GetCurrentThreadId(), markForPainting, 0);
}

bool capture (NativeWindow window, int& width, int& height, std::vector<std::uint32_t>& pixels)
{
    const auto hwnd = hwndOf (window);
    RECT client {};
    // The client rectangle starts at 0,0, so right and bottom are the width and height; a hidden
    // or empty window gives false.
    if (!IsWindowVisible (hwnd) || !GetClientRect (hwnd, &client) || client.right <= 0 || client.bottom <= 0)
        return false;
    width = client.right;
    height = client.bottom;

    // The window's own device context reads the window's surface, child windows included, whatever covers it
    // on the screen; a top-down 32-bit DIB takes the copy.
    HDC source = GetDCEx (hwnd, nullptr, DCX_CACHE);
    if (source == nullptr)
        return false;
    HDC memory = CreateCompatibleDC (source);
    BITMAPINFO format {};
    format.bmiHeader.biSize = sizeof (format.bmiHeader);
    format.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so row 0 is the top row and the words run in
    // reading order.
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection (source, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool copied = false;
    if (memory != nullptr && bitmap != nullptr)
    {
        auto* previous = SelectObject (memory, bitmap);
        copied = BitBlt (memory, 0, 0, width, height, source, 0, 0, SRCCOPY) != FALSE;
        // Pending GDI drawing is flushed before the DIB's memory is read.
        GdiFlush();
        if (copied)
        {
            const auto* row = static_cast<const std::uint32_t*> (bits);
            pixels.resize (static_cast<size_t> (width) * static_cast<size_t> (height));
            for (size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = 0xFF000000u | (row[i] & 0x00FFFFFFu); // the DIB's BGRA words read as 0x00RRGGBB
        }
        // The original bitmap is put back before the DIB is deleted, and each handle is freed
        // whichever step failed.
        SelectObject (memory, previous);
    }
    if (bitmap != nullptr)
        DeleteObject (bitmap);
    if (memory != nullptr)
        DeleteDC (memory);
    ReleaseDC (hwnd, source);
    return copied;
}
} // namespace ScreenReader

#else

 #include <X11/Xlib.h>
 #include <X11/Xutil.h>
 #include <X11/extensions/Xcomposite.h>

 #include <set>

namespace ScreenReader
{
namespace
{
Window xWindow (NativeWindow window)
{
    // An X window id is carried in the pointer-sized handle itself.
    return static_cast<Window> (reinterpret_cast<std::uintptr_t> (window));
}

// One connection of the kit's own, apart from the framework's.
Display* connection()
{
    // Opened on the first call; null when no display can be opened, and each caller checks for
    // that.
    static Display* display = XOpenDisplay (nullptr);
    return display;
}

std::set<Window>& offscreenWindows()
{
    // The windows keepContentsOffscreen redirected; capture reads these from their own storage.
    static std::set<Window> windows;
    return windows;
}

int ignoreError (Display*, XErrorEvent*)
{
    // Returning instead of exiting lets Xlib carry on after the error.
    return 0;
}

// A window's children, bottom first; none when the server cannot list them.
std::vector<Window> childrenOf (Display* display, Window window)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // XQueryTree returns zero when it fails.
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return {};

    std::vector<Window> list (children, children + count);
    // The array is allocated by Xlib and is freed here after the copy.
    if (children != nullptr)
        XFree (children);
    return list;
}

void collect (Display* display, Window window, std::vector<WindowInfo>& out)
{
    for (const Window child : childrenOf (display, window))
    {
        WindowInfo info;
        info.id = reinterpret_cast<NativeWindow> (static_cast<std::uintptr_t> (child));
        XWindowAttributes attributes {};
        // When the attributes cannot be read, the entry keeps zero geometry and counts as
        // unmapped.
        if (XGetWindowAttributes (display, child, &attributes) != 0)
        {
            info.x = attributes.x;
            info.y = attributes.y;
            info.width = attributes.width;
            info.height = attributes.height;
            info.mapped = attributes.map_state == IsViewable;
        }
        out.push_back (info);
        // Each window is followed by its whole subtree before its next sibling comes.
        collect (display, child, out);
    }
}
} // namespace

bool displayAvailable()
{
    return connection() != nullptr;
}

void standInForVerticalBlank() {}

void ignoreErrors()
{
    // The handler is process-wide and replaces Xlib's for every connection, the framework's
    // included.
    XSetErrorHandler (ignoreError);
}

bool keepContentsOffscreen (NativeWindow window)
{
    auto* display = connection();
    // minor starts at 2 as the version asked for; the server replies with the version it has, and
    // anything below 0.2 gives false.
    int eventBase = 0, errorBase = 0, major = 0, minor = 2;
    if (display == nullptr || !XCompositeQueryExtension (display, &eventBase, &errorBase)
        || XCompositeQueryVersion (display, &major, &minor) == 0 || (major == 0 && minor < 2))
        return false;

    // Automatic: the server still shows the window on screen as before.
    XCompositeRedirectWindow (display, xWindow (window), CompositeRedirectAutomatic);
    // The sync makes the redirection take effect before the window is recorded and read.
    XSync (display, False);
    offscreenWindows().insert (xWindow (window));
    return true;
}

std::vector<WindowInfo> descendants (NativeWindow window)
{
    std::vector<WindowInfo> out;
    if (auto* display = connection())
    {
        // Pending requests reach the server first, so the tree that is read is current.
        XSync (display, False);
        collect (display, xWindow (window), out);
    }
    return out;
}

namespace
{
std::uint32_t channel (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    // Finds the lowest set bit of the mask.
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    const auto bits = mask >> shift;
    // Scales the field to 0..255: a mask of 0xF800 gives shift 11 and bits 31, so a field of 16
    // becomes 16 × 255 / 31 = 131.
    return static_cast<std::uint32_t> (((pixel >> shift) & bits) * 255u / bits);
}

// Copies an image into the picture at (left, top), clipped to the picture.
void paste (XImage* image, int left, int top, int width, int height, std::vector<std::uint32_t>& pixels)
{
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
        {
            const int px = left + x, py = top + y;
            // Pixels outside the picture are dropped, so children larger than the picture, or off
            // its edges, are cut.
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
    // A window that is not viewable is skipped along with all its children.
    if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return;

    // If the image cannot be read, the window's children are still pasted.
    if (XImage* image = XGetImage (display, window, 0, 0, static_cast<unsigned int> (attributes.width),
            static_cast<unsigned int> (attributes.height), AllPlanes, ZPixmap))
    {
        paste (image, left, top, width, height, pixels);
        XDestroyImage (image);
    }

    for (const Window child : childrenOf (display, window))
    {
        XWindowAttributes placed {};
        // A child's x and y give the outer corner of its border, so its contents start
        // border_width further in.
        if (XGetWindowAttributes (display, child, &placed) != 0)
            pasteTree (display, child, left + placed.x + placed.border_width, top + placed.y + placed.border_width,
                width, height, pixels);
    }
}
} // namespace

bool capture (NativeWindow window, int& width, int& height, std::vector<std::uint32_t>& pixels)
{
    auto* display = connection();
    if (display == nullptr)
        return false;
    XSync (display, False);

    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, xWindow (window), &attributes) == 0
        || attributes.map_state != IsViewable)
        return false;

    width = attributes.width;
    height = attributes.height;
    // The picture starts opaque black, so any area no window covers stays black.
    pixels.assign (static_cast<size_t> (width) * static_cast<size_t> (height), 0xFF000000u);

    if (offscreenWindows().count (xWindow (window)) != 0)
    {
        pasteTree (display, xWindow (window), 0, 0, width, height, pixels);
        return true;
    }

    // What the screen shows in the window's place, the embedded plug-in window included.
    const Window root = DefaultRootWindow (display);
    int rootX = 0, rootY = 0;
    Window child = 0;
    // The window's origin in root coordinates gives the place to read from the screen.
    XTranslateCoordinates (display, xWindow (window), root, 0, 0, &rootX, &rootY, &child);
    XImage* image = XGetImage (display, root, rootX, rootY, static_cast<unsigned int> (width),
        static_cast<unsigned int> (height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    // Anything that covers the window on screen ends up in the picture too.
    paste (image, 0, 0, width, height, pixels);
    XDestroyImage (image);
    return true;
}
} // namespace ScreenReader

#endif
