#!/usr/bin/env bash
# Fails when the module holds an aligned move of a 32- or 64-byte vector addressed from the stack or frame pointer.
# GCC's Win64 target aligns the stack to 16 bytes only (GCC bug 54412), so such a move faults at run time whenever
# the frame is not 32-byte aligned by chance. The build turns aligned vector moves into unaligned ones; this
# checks that the module it wrote has none left.
#   check-vector-spills.sh <module.dll> [objdump]
set -euo pipefail
module=$1 objdump=${2:-x86_64-w64-mingw32-objdump}
listing=$(mktemp)
trap 'rm -f "$listing"' EXIT
"$objdump" -d --no-show-raw-insn "$module" >"$listing"
[ -s "$listing" ] || { echo "no disassembly of $module" >&2; exit 1; }
if grep -E '\svmov(aps|apd|dqa|dqa32|dqa64|ntps|ntpd|ntdq)\s.*%[yz]mm' "$listing" | grep -E '\(%r[sb]p\)'; then
    echo "aligned 32- or 64-byte vector moves on the stack in $module" >&2
    exit 1
fi
echo "no aligned wide vector move on the stack in $(basename "$module")"
