# The 64-bit Windows module, cross-built with MinGW-w64 (cmake/x86_64-w64-mingw32.cmake).
#
# - Debian's framework package has its bundled zlib, libpng and libjpeg removed, so the image decoders link the
#   static libraries of KELVO_MINGW_PREFIX (cmake/windows/build-image-libs.sh) and MinGW's static zlib.
# - Everything links statically: the DLL imports Windows system DLLs only, so a host needs no MinGW runtime.
# - GCC's Win64 target keeps the stack 16-byte aligned only (GCC bug 54412), so an aligned move of a 32- or 64-byte
#   vector spilled to the stack would fault; the assembler turns every aligned vector move into an unaligned one.
# - The framework's CMake gives a version resource to apps only, and its template leaves PRODUCTVERSION at 0, so the
#   module carries a resource of its own.

find_library(KELVO_MINGW_PNG NAMES libpng16.a PATHS ${KELVO_MINGW_PREFIX}/lib NO_DEFAULT_PATH REQUIRED)
find_library(KELVO_MINGW_JPEG NAMES libjpeg.a PATHS ${KELVO_MINGW_PREFIX}/lib NO_DEFAULT_PATH REQUIRED)
find_library(KELVO_MINGW_ZLIB NAMES libz.a PATHS /usr/x86_64-w64-mingw32/lib NO_DEFAULT_PATH REQUIRED)

add_library(KelvoWindowsImageLibs INTERFACE)
target_include_directories(KelvoWindowsImageLibs SYSTEM INTERFACE ${KELVO_MINGW_PREFIX}/include)
target_link_libraries(KelvoWindowsImageLibs INTERFACE ${KELVO_MINGW_PNG} ${KELVO_MINGW_JPEG} ${KELVO_MINGW_ZLIB})

# The plug-in reads no audio files; Debian's codecs are not built for MinGW.
set(KELVO_WINDOWS_DEFINITIONS JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)

add_compile_options(-Wa,-muse-unaligned-vector-move)
add_link_options(-static -static-libgcc -static-libstdc++)

set(KELVO_VERSION_RC ${CMAKE_CURRENT_BINARY_DIR}/KelvoVersion.rc)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/resources/KelvoVersion.rc.in ${KELVO_VERSION_RC} @ONLY)

# The tests run under Wine, each GoogleTest program split into a few shards (kelvo_add_gtest, cmake/KelvoTests.cmake)
# that ctest runs side by side.
set(KELVO_WINE_RUN ${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows/wine-run.sh)
set(KELVO_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
