# A mapped image keeps its indexes and writes PALETTE colour map entries, never more than the 256 there are.
set -e
[ "$(stat -c %s out16.tga)" = $((18 + 3 * 16 + 12 * 7)) ]
[ "$(stat -c %s out256.tga)" = $((18 + 3 * 256 + 12 * 7)) ]
[ "$(od -An -tu1 -j 1 -N7 out16.tga | tr -s ' ')" = " 1 1 0 0 16 0 24" ]
test ! -e refused.ppm
if ! command -v tgatoppm >/dev/null || ! command -v convert >/dev/null; then
    echo "tgatoppm or convert missing: decoders not checked"
    exit 0
fi
for f in out16 out256; do
    tgatoppm $f.tga | cmp - <(tgatoppm map.tga)
    convert $f.tga -auto-orient rgb:- | cmp - <(convert map.tga -auto-orient rgb:-)
done
