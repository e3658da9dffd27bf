# Cross build for 64-bit Arm with Debian's g++-aarch64-linux-gnu (`make test-aarch64`).
# The arm64 libraries the framework links (freetype, png, jpeg, alsa) and gtest come from Debian's
# multiarch packages in /usr/lib/aarch64-linux-gnu; the built tests run under qemu-aarch64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# The framework's package (its CMake files and juceaide) is the build machine's.
set(JUCE_DIR /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 CACHE PATH "")

# pkg-config must answer with the arm64 libraries only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Runs the tests (and gtest's listing of them at build time) on this machine. No -L /usr/aarch64-linux-gnu: the
# loader would come from the cross toolchain's libc and libc.so.6 from the multiarch libc6:arm64 that the libraries
# above bring, and with the two of different builds pthread_create spins for ever. Without it both come from
# libc6:arm64 (and libstdc++ from libstdc++6:arm64).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
