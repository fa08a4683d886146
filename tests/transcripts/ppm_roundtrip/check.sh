# What we write reads back as the picture loaded, in netpbm and in ImageMagick; our own plain file reads back
# as the raw one.
set -e
cmp p.ppm p2.ppm
[ "$(head -c 11 p.ppm)" = "$(printf 'P6\n12 7\n255')" ]
if ! command -v pamfile >/dev/null || ! command -v convert >/dev/null; then
    echo "pamfile or convert missing: decoders not checked"
    exit 0
fi
pamfile p.ppm | grep -q "PPM raw, 12 by 7  maxval 255"
pamfile q.ppm | grep -q "PPM plain, 12 by 7  maxval 255"
pnmfile q.ppm >/dev/null
pamtopnm colour.ppm | cmp - p.ppm
pamtopnm q.ppm | cmp - p.ppm
convert q.ppm rgb:- | cmp - <(convert colour.ppm rgb:-)
convert p.ppm rgb:- | cmp - <(convert colour.ppm rgb:-)
