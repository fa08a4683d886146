#!/usr/bin/env bash
# Reduces one colour image to 256 colours with MAKEPAL + MAP, plainly and with DITHER, and with ImageMagick's
# -colors 256 without and with dithering, in the same run; prints the time of each and the PSNR of its result
# against the original.
#   bench/colour_reduction.sh GRADIX_BINARY [IMAGE]
# IMAGE is anything ImageMagick reads; by default the 128 x 128 test photograph enlarged to 512 x 512.
# The gradix times cover the whole run (raw load, MAKEPAL, MAP, UNMAP, raw save); ImageMagick's cover reading,
# quantising and writing the PPM.
set -eu
gradix=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ $# -ge 2 ]; then
    convert "$2" -depth 8 "$work/orig.ppm"
else
    convert "$here/../../shared/testdata/ppm/pillow-hopper.pnm" -resize 400% -depth 8 "$work/orig.ppm"
fi
cd "$work"
read -r width height < <(identify -format '%w %h\n' orig.ppm)
for c in R G B; do convert orig.ppm -channel $c -separate -depth 8 gray:SRC.${c}8; done

seconds() { date +%s.%N; }
psnr() { compare -metric PSNR orig.ppm "$1" null: 2>&1 || true; }
planes_to_ppm() {
    for c in r g b; do rawtopgm "$width" "$height" "$1.${c}8" > "$1_$c.pgm"; done
    rgb3toppm "$1_r.pgm" "$1_g.pgm" "$1_b.pgm" > "$1.ppm"
}

run_gradix() {  # name dither
    printf 'RLOAD SRC %d %d\nSET DITHER %s\nMAKEPAL\nMAP\nUNMAP\nRSAVE %s\n' "$width" "$height" "$2" "$1" > "$1.gx"
    local t0 t1
    t0=$(seconds)
    env -u TMP -u TMPDIR INIT= GX_VIDEO=none "$gradix" -S "$1.gx" > "$1.log" < /dev/null
    t1=$(seconds)
    planes_to_ppm "$(echo "$1" | tr 'A-Z' 'a-z')"
    printf '%-34s %8.3f s   PSNR %s dB\n' "$3" "$(echo "$t1 - $t0" | bc)" "$(psnr "$(echo "$1" | tr 'A-Z' 'a-z').ppm")"
}

run_magick() {  # output dither label
    local t0 t1
    t0=$(seconds)
    convert orig.ppm -dither "$2" -colors 256 "$1"
    t1=$(seconds)
    printf '%-34s %8.3f s   PSNR %s dB\n' "$3" "$(echo "$t1 - $t0" | bc)" "$(psnr "$1")"
}

echo "Image: ${width} x ${height}, $(identify -format '%k' orig.ppm) colours"
run_gradix PLAIN FALSE "gradix MAKEPAL + MAP"
run_gradix DITHERED TRUE "gradix MAKEPAL + MAP, DITHER"
run_magick im_plain.ppm None "ImageMagick -colors 256"
run_magick im_dither.ppm FloydSteinberg "ImageMagick -colors 256, dithered"
