# Both files hold the picture; only the interlaced ones have bit 6 of the image descriptor's flags.
set -e
flags() { od -An -tu1 -j $((13 + 768 + 9)) -N1 "$1" | tr -d ' '; }
test "$(flags plain.gif)" = 7
test "$(flags laced.gif)" = 71
test "$(flags odd.gif)" = 7
test "$(flags twice.gif)" = 7
test "$(flags loaded.gif)" = 71
cmp back.r8 pic.r8
test ! -e intpass0.tmp
if ! command -v giftopnm >/dev/null; then
    echo "giftopnm is not installed: decoding elsewhere not checked"
    exit 0
fi
# The red sample of every pixel as giftopnm decodes the file, one a line.
pixels() { giftopnm "$1" | ppmtoppm | tail -c $((9 * 13 * 3)) | od -An -tu1 -v -w3 | awk '{ print $1 }'; }
diff <(pixels plain.gif) <(od -An -tu1 -v -w1 pic.r8 | tr -d ' ')
diff <(pixels laced.gif) <(pixels plain.gif)
