#!/usr/bin/env bash
# Runs libFuzzer targets one after another for a fixed time each.
#   run-fuzzers.sh SECONDS SEED TARGET...   (SEED 0 lets libFuzzer pick one)
# Reads fuzz/corpus/<target> and fuzz/dict/<target>.dict, writes new inputs to
# $FUZZ_BUILD/fuzz-corpus/<target> and crashing inputs to $FUZZ_BUILD/fuzz-artifacts/.
# Prints executions and corpus size per target; fails when any target found a fault.
set -uo pipefail

seconds=$1
seed=$2
shift 2
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD:-build-asan}"
failed=0

mkdir -p "$build/fuzz-artifacts"
printf '%-18s %10s %10s %8s %12s\n' target executions "exec/s" seeds "corpus-after"

for target in "$@"; do
    binary="$build/fuzz/kelvo_fuzz_$target"
    work="$build/fuzz-corpus/$target"
    log="$build/fuzz-artifacts/$target.log"
    mkdir -p "$work"
    args=(-max_total_time="$seconds" -print_final_stats=1 -timeout=30 -rss_limit_mb=4096
          -artifact_prefix="$build/fuzz-artifacts/$target-" -max_len=16384)
    [ "$seed" != 0 ] && args+=(-seed="$seed")
    [ -f "$root/fuzz/dict/$target.dict" ] && args+=(-dict="$root/fuzz/dict/$target.dict")

    "$binary" "${args[@]}" "$work" "$root/fuzz/corpus/$target" >"$log" 2>&1
    status=$?

    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    seeds=$(find "$root/fuzz/corpus/$target" -type f | wc -l)
    corpus=$(find "$work" -type f | wc -l)
    printf '%-18s %10s %10s %8s %12s\n' "$target" "${runs:-?}" "${rate:-?}" "$seeds" "$((seeds + corpus))"

    if [ $status -ne 0 ]; then
        echo "fuzz target $target failed (exit $status); last lines of $log:"
        tail -n 40 "$log"
        failed=1
    fi
done

exit $failed
