#!/usr/bin/env bash
# A project saved with the Windows module must open with the Linux module and back, with the same bytes:
# each build restores the other's state and saves it again unchanged, and the same edits save alike in both.
#   check-state-between-builds.sh <linux kelvo_state_copy> <linux bundle> <windows kelvo_state_copy.exe> <windows bundle>
set -euo pipefail
linux_tool=$1 linux_bundle=$2 windows_tool=$3 windows_bundle=$4
: "${WINEPREFIX:?WINEPREFIX names the Wine prefix}"
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

on_linux() { "$linux_tool" --bundle "$linux_bundle" "$@" >/dev/null; }
on_windows() {
    local args=(--bundle "Z:$(realpath "$windows_bundle")") a
    for a in "$@"; do case $a in /*) args+=("Z:$a") ;; *) args+=("$a") ;; esac; done
    bash "$here/wine-run.sh" --expect '^Wrote [0-9]+ bytes of state' "$windows_tool" "${args[@]}" >/dev/null
}
same() { cmp -s "$1" "$2" || { echo "$3: the states differ" >&2; cmp "$1" "$2" >&2 || true; exit 1; }; }

on_linux --out "$work/linux.state"
on_windows --in "$work/linux.state" --out "$work/linux-windows.state"
on_linux --in "$work/linux-windows.state" --out "$work/linux-windows-linux.state"
same "$work/linux.state" "$work/linux-windows.state" "Linux state restored and saved by Windows"
same "$work/linux.state" "$work/linux-windows-linux.state" "that state restored and saved by Linux again"

on_windows --out "$work/windows.state"
on_linux --in "$work/windows.state" --out "$work/windows-linux.state"
same "$work/windows.state" "$work/windows-linux.state" "Windows state restored and saved by Linux"
same "$work/linux.state" "$work/windows.state" "the same edits saved by Linux and by Windows"
echo "States move between the Linux and Windows builds unchanged ($(stat -c %s "$work/linux.state") bytes)"
