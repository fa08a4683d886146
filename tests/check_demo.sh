#!/bin/sh
# make_demo (the pictures of `make run`) makes only the pictures that are missing: a picture the user replaced
# stays as it is, a deleted one comes back the same as before, and nothing of the work is left behind.
#   check_demo.sh MAKE_DEMO
set -eu
make_demo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$make_demo" "$work/demo" >/dev/null
(cd "$work/demo" && sha256sum *) >"$work/first"
[ "$(wc -l <"$work/first")" = 12 ] || { echo "expected 12 pictures:"; cat "$work/first"; exit 1; }
echo "the user's own picture" >"$work/demo/sunset.tga"
rm "$work/demo/orbs.gif" "$work/demo/relief.ppm"
"$make_demo" "$work/demo" >/dev/null
[ "$(cat "$work/demo/sunset.tga")" = "the user's own picture" ] || { echo "sunset.tga was overwritten"; exit 1; }
(cd "$work/demo" && sha256sum *) | grep -v ' sunset.tga$' >"$work/second"
grep -v ' sunset.tga$' "$work/first" | diff - "$work/second"
