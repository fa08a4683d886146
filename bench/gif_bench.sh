#!/usr/bin/env bash
# GLOAD and GSAVE of a large 256-colour image against giflib's own tools on the same files, in the same run:
# gif2rgb decodes a GIF to RGB, giftool copies one (decodes and encodes it again). Two files: a photograph
# enlarged and reduced to 256 colours by ImageMagick, and noise (the LZW worst case: short strings, a full
# table every few thousand pixels) written by GSAVE.
#   bench/gif_bench.sh GRADIX_BINARY [SIZE]
# The gradix times cover the whole run: GLOAD writes the plane files, GSAVE reads them back. GSAVE's time is
# that of GLOAD + GSAVE less that of GLOAD.
set -eu
gradix=$(realpath "$1")
size=${2:-3000}
here=$(dirname "$(realpath "$0")")
for tool in gif2rgb giftool convert; do
    command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
convert "$here/../../shared/testdata/ppm/pillow-hopper.pnm" -resize "${size}x${size}!" -colors 256 photo.gif
head -c $((size * size)) /dev/urandom >noise.r8
echo "RLOAD NOISE $size $size MONO" >make.gx
echo "GSAVE NOISE" >>make.gx
env -u TMP -u TMPDIR INIT= GX_VIDEO=none "$gradix" -S make.gx </dev/null >/dev/null

# Best of three runs of a command line, in milliseconds.
best() {
    local best=""
    for _ in 1 2 3; do
        local start end
        start=$(date +%s%N)
        "$@" </dev/null >/dev/null
        end=$(date +%s%N)
        local ms=$(((end - start) / 1000000))
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    echo "$best"
}
gx() {
    printf '%s\n' "$@" >run.gx
    env -u TMP -u TMPDIR INIT= GX_VIDEO=none "$gradix" -S run.gx
}

echo "image ${size}x${size}, 256 colours; best of three, ms"
printf '%-8s %10s %10s %14s %10s %12s %12s\n' file bytes GLOAD "GLOAD MULTIMAP" gif2rgb GSAVE "giftool copy"
for name in photo noise; do
    load=$(best gx "GLOAD $name")
    loadRgb=$(best gx "SET MULTIMAP TRUE" "GLOAD $name")
    both=$(best gx "GLOAD $name" "GSAVE OUT")
    giflib=$(best gif2rgb -o /dev/null "$name.gif")
    copy=$(best sh -c "giftool <$name.gif >copy.gif")
    printf '%-8s %10d %10d %14d %10d %12d %12d\n' "$name" "$(stat -c %s "$name.gif")" "$load" "$loadRgb" "$giflib" \
        $((both - load)) "$copy"
done
