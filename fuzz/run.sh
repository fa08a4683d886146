#!/bin/sh
# Builds the fuzz targets with Clang, in a build of their own, and runs every one of them.
#   fuzz/run.sh BUILD_DIR SECONDS
# SECONDS 0 runs each target once over its seeds and regression inputs (the check of `make test`). Otherwise
# all targets fuzz at once, at low priority, for that many seconds; the inputs they find are kept in
# BUILD_DIR/corpus/NAME for the next run, and any failing input is written to BUILD_DIR/artifacts/NAME.
set -eu
fuzz=$(cd "$(dirname "$0")" && pwd)
build=$1
seconds=$2
cmake -S "$fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"
build=$(cd "$build" && pwd)
names=$(cd "$fuzz" && ls fuzz_*.cpp | sed 's/^fuzz_//; s/\.cpp$//')
# Keys are never waited for: standard input is not a terminal, so a key read answers ESC at once.
exec </dev/null
failed=0
if [ "$seconds" = 0 ]; then
    for name in $names; do
        if sh "$fuzz/seeds.sh" "$name" "$build/fuzz_$name" -runs=0 2>"$build/$name.log"; then
            echo "fuzz_$name: seeds pass"
        else
            echo "fuzz_$name: FAILED (see $build/$name.log)"
            failed=1
        fi
    done
    exit $failed
fi
pids=
for name in $names; do
    mkdir -p "$build/corpus/$name" "$build/artifacts/$name"
    nice sh "$fuzz/seeds.sh" "$name" "$build/fuzz_$name" -max_total_time="$seconds" -max_len=16384 \
        -timeout=25 -artifact_prefix="$build/artifacts/$name/" "$build/corpus/$name" 2>"$build/$name.log" &
    pids="$pids $!"
done
for pid in $pids; do
    wait "$pid" || failed=1
done
for name in $names; do
    # The last count libFuzzer printed, also when the target stopped at a failing input.
    runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p; s/^#\([0-9]*\).*/\1/p' "$build/$name.log" | tail -n 1)
    found=$(ls "$build/artifacts/$name" | wc -l)
    echo "fuzz_$name: ${runs:-0} executions, $found failing inputs (log: $build/$name.log)"
done
exit $failed
