# Cross build for 64-bit Windows with Debian's MinGW-w64 (`make build-windows`, `make test-windows`).
# The posix thread model: the win32 one has no std::thread or std::mutex, which the framework and our code use.
# The plain x86_64-w64-mingw32-g++ name follows whichever model was installed last, so the compilers are named.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The framework's package (its CMake files and juceaide) is the build machine's.
set(JUCE_DIR /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 CACHE PATH "")

# Libraries: MinGW's own, and the static image libraries built from Debian's sources (KELVO_MINGW_PREFIX).
set(KELVO_MINGW_PREFIX "" CACHE PATH "Prefix of the static libpng and libjpeg built for MinGW-w64")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${KELVO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} "${KELVO_MINGW_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
