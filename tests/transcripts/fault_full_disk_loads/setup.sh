# A small picture that fits the 64 KiB every file may take here, and larger ones that do not: raw planes and
# an interlaced GIF, whose reading also needs a pass file of half its rows.
set -e
LC_ALL=C awk 'BEGIN { for (i = 0; i < 100 * 100; i++) printf "%c", (i * 7) % 251 }' >small.r8
LC_ALL=C awk 'BEGIN { for (i = 0; i < 400 * 300; i++) printf "%c", (i * 3) % 256 }' >big.r8
pgmramp -lr 400 400 | pamtogif -interlace >big.gif 2>/dev/null
