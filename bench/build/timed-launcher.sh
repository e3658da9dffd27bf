#!/bin/sh
# Compiler and linker launcher that records each step's wall time; compiles go through ccache as usual.
# KELVO_BUILD_TIMES names the log: one line per step, "<milliseconds> <compile|link> <output file>".
out=unknown
kind=link
prev=
for a in "$@"; do
    [ "$prev" = "-o" ] && out=$a
    [ "$a" = "-c" ] && kind=compile
    prev=$a
done
t0=$(date +%s%N)
if [ "$kind" = compile ] && command -v ccache >/dev/null; then ccache "$@"; else "$@"; fi
status=$?
t1=$(date +%s%N)
echo "$(( (t1 - t0) / 1000000 )) $kind $out" >> "${KELVO_BUILD_TIMES:-/tmp/kelvo-build-times.log}"
exit $status
