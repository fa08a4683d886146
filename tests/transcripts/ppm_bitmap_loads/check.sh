# The bit map loads as netpbm widens it: black 0, white 255.
set -e
pamdepth 255 bits.ppm | cmp - grey.ppm
