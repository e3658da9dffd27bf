#!/usr/bin/env bash
# Writes the download archives: each bundle with a short text on where to install it and what was tested.
#   dist.sh <out dir> <version> <linux bundle> <arm64 bundle> <windows bundle>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "$1") version=$2 linux=$3 arm64=$4 windows=$5
mkdir -p "$out"

# pack <name> <bundle> <text template> <ARCH> <TESTED> <format>
pack() {
    local name=$1 bundle=$2 template=$3 arch=$4 tested=$5 format=$6 stage
    stage=$(mktemp -d)
    mkdir -p "$stage/$name"
    cp -R "$bundle" "$stage/$name/"
    sed -e "s|@VERSION@|$version|g" -e "s|@ARCH@|$arch|g" -e "s|@TESTED@|$tested|g" "$template" \
        >"$stage/$name/INSTALL.txt"
    rm -f "$out/$name.$format"
    if [ "$format" = zip ]; then
        sed -i 's/$/\r/' "$stage/$name/INSTALL.txt"
        (cd "$stage" && zip -qr "$out/$name.zip" "$name")
    else
        tar -C "$stage" -czf "$out/$name.tar.gz" "$name"
    fi
    rm -rf "$stage"
    echo "Wrote $out/$name.$format"
}

pack "kelvo-trance-synth-$version-windows-x64" "$windows" "$here/INSTALL-windows.txt" x86-64 "" zip
pack "kelvo-trance-synth-$version-linux-x86_64" "$linux" "$here/INSTALL-linux.txt" x86-64 \
    "built with g++ 12 on Debian 12; every unit, host, sanitizer and soak test passed, and it was loaded through the framework's VST3 hosting as a DAW loads it." tar.gz
pack "kelvo-trance-synth-$version-linux-arm64" "$arm64" "$here/INSTALL-linux.txt" arm64 \
    "cross-built with g++ 12 for 64-bit Arm on Debian 12; the engine and processor tests passed under qemu-aarch64. It has not been run in a host on an Arm machine." tar.gz
