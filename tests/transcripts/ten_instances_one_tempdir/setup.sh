# The pictures the instances work on: a colour picture as raw planes and as Targa, and an interlaced GIF
# large enough that the instances read and write interlaced files at the same time.
set -e
LC_ALL=C awk 'BEGIN { for (p = 1; p <= 3; p++) { f = p == 1 ? "pic.r8" : p == 2 ? "pic.g8" : "pic.b8"
    for (y = 0; y < 480; y++) for (x = 0; x < 640; x++) printf "%c", (x * p + y * (4 - p) + x * y % 7) % 256 > f } }'
rawtoppm 640 480 <(LC_ALL=C awk 'BEGIN { for (i = 0; i < 640 * 480; i++) printf "%c%c%c", i % 256, i / 640 % 256, (i * 7) % 256 }') \
    2>/dev/null | ppmtotga -rgb >pic.tga 2>/dev/null
pgmramp -diag 2000 1500 | pamtogif -interlace >inter.gif 2>/dev/null
