# A colour picture of 320 x 200, the round of commands written out, and the same round run once in a
# directory of its own (check.sh compares the two).
set -e
LC_ALL=C awk 'BEGIN { for (p = 1; p <= 3; p++) { f = p == 1 ? "pic.r8" : p == 2 ? "pic.g8" : "pic.b8"
    for (y = 0; y < 200; y++) for (x = 0; x < 320; x++) printf "%c", (x * p + y * (4 - p) + x * y % 7) % 256 > f } }'
mkdir once
cp pic.r8 pic.g8 pic.b8 round.gx once/
printf 'HELP NOSUCH\nRUN ROUND.GX\n' >once/once.gx
(cd once && env -u TMP -u TMPDIR INIT= GX_VIDEO=none "$GRADIX" -S once.gx >once.out)
