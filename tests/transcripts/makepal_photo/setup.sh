# The 128 x 128 photograph as three raw planes.
for c in R G B; do
    convert "$TESTDATA/ppm/pillow-hopper.pnm" -channel $c -separate -depth 8 gray:HOP.${c}8
done
