# The jobs byte for byte, and their previews: one picture pixel per dot, black where the job's row has a bit
# set. The rows are cut out of the job here (a 28-byte header, then per dot row the 5-byte prefix ESC *b6W
# and 6 bytes) and put into a PBM, whose rows are laid out as the LaserJet's.
set -e
cmp ramp300.prn expected300.prn
cmp ramp150.prn expected150.prn
preview="$(dirname "$GRADIX")/print_preview"
for job in ramp300 ramp150; do
    test "$("$preview" $job.prn $job.png)" = "LaserJet job: 48 x 12 dots at ${job#ramp} dpi"
    {
        printf 'P4\n48 12\n'
        for row in $(seq 0 11); do
            tail -c +$((28 + row * 11 + 5 + 1)) $job.prn | head -c 6
        done
    } >$job.pbm
    pngtopnm $job.png | ppmtopgm | pgmtopbm -threshold | cmp - $job.pbm
done
