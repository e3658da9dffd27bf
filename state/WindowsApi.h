#pragma once

// The Windows API for the few places that call it directly, without windows.h's min and max macros (which break
// std::min and the framework's headers) and without the parts of it nothing here uses.
#ifndef NOMINMAX
 #define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
 #define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
