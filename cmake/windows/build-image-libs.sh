#!/usr/bin/env bash
# Builds static libpng and libjpeg for 64-bit Windows (MinGW-w64) from Debian's own source packages, into
# $1 (include/ and lib/). Debian's framework package has its bundled copies removed and Debian ships neither
# library for MinGW. Runs once: a prefix that already holds both libraries is left as it is.
set -euo pipefail

prefix=$(realpath -m "$1")
toolchain=$(realpath "$(dirname "$0")/../x86_64-w64-mingw32.cmake")
[ -f "$prefix/lib/libpng16.a" ] && [ -f "$prefix/lib/libjpeg.a" ] && [ -f "$prefix/include/jpegint.h" ] && exit 0

work="$prefix/src"
rm -rf "$work"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial"

# A private source list, so that the machine's own apt configuration stays as it was.
cat >"$work/apt/sources.list" <<LIST
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian bookworm-updates main
deb-src http://deb.debian.org/debian-security bookworm-security main
LIST
apt_opts=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
          -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache" -o APT::Sandbox::User=root)
apt-get "${apt_opts[@]}" -qq update

# Newest version first; a mirror's index can name a version whose files it does not have yet.
fetch_source() {
    local package=$1 version
    for version in $(apt-cache "${apt_opts[@]}" showsrc "$package" | sed -n 's/^Version: //p' | sort -rV); do
        if (cd "$work" && apt-get "${apt_opts[@]}" -qq source "$package=$version" >/dev/null 2>&1); then
            echo "$package $version"
            return 0
        fi
    done
    echo "No source of $package could be fetched" >&2
    return 1
}
fetch_source libpng1.6
fetch_source libjpeg-turbo

cmake_cross=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
             -DCMAKE_POSITION_INDEPENDENT_CODE=ON)
jobs=$(nproc)

# zlib comes from Debian's libz-mingw-w64-dev; its static archive, so the DLL imports no zlib1.dll.
cmake -S "$work"/libpng1.6-*/ -B "$work/build-png" "${cmake_cross[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
    -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a \
    -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include >/dev/null
cmake --build "$work/build-png" -j"$jobs" --target install >/dev/null

cmake -S "$work"/libjpeg-turbo-*/ -B "$work/build-jpeg" "${cmake_cross[@]}" -DENABLE_SHARED=OFF \
    -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF >/dev/null
cmake --build "$work/build-jpeg" -j"$jobs" --target install >/dev/null
# The framework's decoder reads libjpeg's internals, which the install leaves out.
cp "$work"/libjpeg-turbo-*/jpegint.h "$prefix/include/"
# libjpeg's Windows jconfig.h leaves out the boolean typedef once windows.h has been read, and the framework reads
# libjpeg inside a namespace of its own, where that typedef is then missing.
sed -i "s@^#ifndef __RPCNDR_H__.*\$@#if 1 /* read inside the framework's namespace, where the windows.h typedef is not seen */@" "$prefix/include/jconfig.h"
rm -rf "$work"
