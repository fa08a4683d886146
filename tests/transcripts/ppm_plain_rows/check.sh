# Plain rows break where the row's text runs past 70 (grey) or 60 (colour) characters and end with an empty
# line; the raw copy holds the same samples.
set -e
cmp greya.ppm want_greya.ppm
cmp whitea.ppm want_whitea.ppm
[ "$(stat -c %s greyr.ppm)" = $((12 + 60)) ]
if command -v pamtopnm >/dev/null; then
    pamtopnm greya.ppm | cmp - greyr.ppm
    pamtopnm grey.ppm | cmp - greyr.ppm
fi
