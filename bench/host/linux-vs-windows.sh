#!/usr/bin/env bash
# The Windows module's render against the Linux module's, through one host program built for each system, on one
# pinned core, taking turns so that the machine's load falls on both alike; the Windows one runs under Wine.
#   linux-vs-windows.sh <linux bench> <linux bundle> <windows bench.exe> <windows bundle> [rounds] [cpu]
# Prints each round's best times and, last, the median of the Windows/Linux ratios.
set -euo pipefail
linux_bench=$1 linux_bundle=$2 windows_bench=$3 windows_bundle=$4 rounds=${5:-7} cpu=${6:-0}
: "${WINEPREFIX:?WINEPREFIX names the Wine prefix}"
export WINEDEBUG=-all

best() { sed -n 's/^best render seconds: //p' | tr -d '\r'; }
ratios=()
for round in $(seq "$rounds"); do
    l=$(taskset -c "$cpu" "$linux_bench" --bundle "$linux_bundle" --repeats 3 | best)
    w=$(taskset -c "$cpu" /usr/lib/wine/wine64 "$windows_bench" --bundle "Z:$(realpath "$windows_bundle")" \
        --repeats 3 </dev/null 2>/dev/null | best)
    r=$(awk -v w="$w" -v l="$l" 'BEGIN { printf "%.3f", w / l }')
    ratios+=("$r")
    echo "round $round: Linux $l s, Windows $w s, ratio $r"
done
median=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
echo "Windows / Linux render time, median of $rounds rounds: $median"
