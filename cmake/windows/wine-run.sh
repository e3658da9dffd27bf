#!/usr/bin/env bash
# Runs one Windows program of the tests under Wine, in the prefix $WINEPREFIX (made on first use).
#   wine-run.sh [--gtest | --expect REGEX] program.exe [args...]
# Wine's exit code alone does not show a crash, so the program's own output must show it ran to its end:
# --gtest wants GoogleTest's summary ("[  PASSED  ] N tests", no "[  FAILED  ]"), --expect a line matching REGEX.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEPREFIX:?WINEPREFIX names the prefix the tests run in}"
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
bash "$here/wine-prefix.sh" "$WINEPREFIX" || exit 1

check=none expect=""
case "${1:-}" in
    --gtest) check=gtest; shift ;;
    --expect) check=expect; expect=$2; shift 2 ;;
esac

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Into a file, not through a pipe: a Wine process the program starts (the desktop, say) keeps what it inherits
# open after the program ends, and a pipe would then never close.
/usr/lib/wine/wine64 "$@" </dev/null >"$log" 2>&1
status=$?
cat "$log"
# Windows programs end their lines with CR LF.
sed -i 's/\r$//' "$log"

if [ "$status" -ne 0 ]; then
    echo "wine-run: $1 exited with $status" >&2
    exit 1
fi
if grep -q '^wine: Unhandled' "$log"; then
    echo "wine-run: $1 crashed" >&2
    exit 1
fi
case $check in
    gtest)
        if ! grep -qE '^\[  PASSED  \] [0-9]+ tests?' "$log" || grep -q '^\[  FAILED  \]' "$log"; then
            echo "wine-run: $1 did not end with GoogleTest's summary of a passing run" >&2
            exit 1
        fi ;;
    expect)
        if ! grep -qE "$expect" "$log"; then
            echo "wine-run: $1 printed no line matching '$expect'" >&2
            exit 1
        fi ;;
esac
exit 0
