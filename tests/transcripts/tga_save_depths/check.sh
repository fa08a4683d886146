# The three depths as other decoders read them: 24 and 32 bits exactly, 16 bits in the top five bits.
set -e
byte() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' '; }
[ "$(byte t24.tga 16)" = 24 ] && [ "$(byte t24.tga 17)" = 32 ]
[ "$(byte t16.tga 16)" = 16 ] && [ "$(byte t16.tga 17)" = 33 ]
[ "$(byte t32.tga 16)" = 32 ] && [ "$(byte t32.tga 17)" = 40 ]
cmp t16.tga t16c.tga
cmp t24.tga t24w.tga
[ "$(stat -c %s t16.tga)" = $((18 + 12 * 7 * 2)) ]
if ! command -v tgatoppm >/dev/null || ! command -v convert >/dev/null; then
    echo "tgatoppm or convert missing: decoders not checked"
    exit 0
fi
pnmtoplainpnm colour.ppm > want.ppm
for f in t24 t32; do
    tgatoppm $f.tga | pnmtoplainpnm | cmp - want.ppm
    convert $f.tga -compress none ppm:- | pnmtoplainpnm | cmp - want.ppm
done
# 5-bit components: compare what is left of each sample after dropping its low three bits.
top5() { pnmtoplainpnm | awk 'NR > 3 { for (i = 1; i <= NF; i++) printf "%d ", int($i / 8) } END { print "" }'; }
want=$(pnmtoplainpnm colour.ppm | top5)
[ "$(tgatoppm t16.tga | pamdepth 255 | top5)" = "$want" ]
[ "$(convert t16.tga -depth 8 ppm:- | top5)" = "$want" ]
