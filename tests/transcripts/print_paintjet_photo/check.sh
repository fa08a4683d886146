# The jobs byte for byte, and the preview of each: 64 x 48 dots, compared as a PPM.
set -e
preview="$(dirname "$GRADIX")/print_preview"
for job in face turned; do
    cmp $job.prn expected_$job.prn
    test "$("$preview" $job.prn $job.png)" = "PaintJet job: 64 x 48 dots at 180 dpi"
    pngtopnm $job.png | cmp - expected_$job.ppm
done
