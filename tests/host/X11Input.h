#pragma once

#include <string>
#include <vector>

// Real pointer and key input on the X display (the XTEST extension), as a user gives it: the
// events reach whichever window is under the pointer or has the input focus. Kept apart from
// the framework's headers, whose names clash with Xlib's macros.
namespace X11Input
{
struct ScreenWindow
{
    unsigned long id = 0;
    int x = 0, y = 0, width = 0, height = 0; // on the screen
};

bool available();

// The window's top-left corner on the screen.
bool originOnScreen (unsigned long window, int& x, int& y);

// Mapped top-level windows (children of the root), popup menus included.
std::vector<ScreenWindow> topLevelWindows();

void moveTo (int x, int y);
void press (int button); // 1 left, 3 right
void release (int button);
void pressKey (const char* keysymName); // "Return", "a", "space"
void typeText (const std::string& lowercaseLettersAndSpaces);
} // namespace X11Input
