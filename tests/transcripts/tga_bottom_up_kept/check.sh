# A bottom-up file (written by netpbm, with an ID field) is saved bottom-up with its rows in the same order;
# the PPM copy, which cannot record the direction, is written top row first, the picture the right way up.
set -e
[ "$(od -An -tu1 -j 17 -N1 out.tga | tr -d ' ')" = 0 ]
[ "$(stat -c %s out.tga)" = $((18 + 12 * 7 * 3)) ]
# Same pixel bytes as the file loaded, which carries 6 bytes of ID field.
cmp <(tail -c $((12 * 7 * 3)) up.tga) <(tail -c $((12 * 7 * 3)) out.tga)
if ! command -v tgatoppm >/dev/null; then
    echo "tgatoppm missing: decoders not checked"
    exit 0
fi
tgatoppm out.tga | cmp - <(tgatoppm up.tga)
cmp raw.ppm <(tgatoppm up.tga)
