#!/bin/sh
# Runs a fuzz target's program over the target's seeds and regression inputs.
#   fuzz/seeds.sh NAME PROGRAM [ARGUMENTS...]
# The program gets the arguments first, then every seed directory that exists: fuzz/corpus/NAME (small
# hand-made inputs), fuzz/regressions/NAME (inputs that once failed) and the shared sample files of the
# format, which are too large to copy here (GX_TESTDATA names their folder, as for the tests).
set -eu
fuzz=$(cd "$(dirname "$0")" && pwd)
name=$1
program=$2
shift 2
case $name in
targa) samples=tga ;;
gif | ppm) samples=$name ;;
*) samples= ;;
esac
[ -d "$fuzz/corpus/$name" ] && set -- "$@" "$fuzz/corpus/$name"
[ -d "$fuzz/regressions/$name" ] && set -- "$@" "$fuzz/regressions/$name"
testdata=${GX_TESTDATA:-$(cd "$fuzz/../.." && pwd)/shared/testdata}
[ -n "$samples" ] && [ -d "$testdata/$samples" ] && set -- "$@" "$testdata/$samples"
# The console text of HELP goes straight to standard output; it is of no interest here.
exec "$program" "$@" >/dev/null
