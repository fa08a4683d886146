# TEMPDIR on a file system of 1 MB: a picture whose header declares more than fits (a 19-byte PPM header
# of 12 GB, a small GIF of 4 MB) is refused at once with a message, before anything is written, and the
# picture loaded before stays.
set -e
if [ "$(id -u)" != 0 ]; then echo "skipped: mounting a small tmpfs needs root" >&2; exit 0; fi
mkdir small-disk
if ! mount -t tmpfs -o size=1m,mode=0700 tmpfs small-disk 2>/dev/null; then
    echo "skipped: a tmpfs cannot be mounted here" >&2
    exit 0
fi
trap 'umount small-disk' EXIT
unset TMPDIR
export TMP=$PWD/small-disk INIT= GX_VIDEO=none
LC_ALL=C awk 'BEGIN { for (i = 0; i < 100 * 100; i++) printf "%c", (i * 7) % 251 }' >small.r8
printf 'P6\n65535 65535\n255\n' >huge.ppm
pbmmake -white 2000 2000 | pamtogif >big.gif 2>/dev/null
cat >load.gx <<'GX'
RLOAD SMALL 100 100 MONO
SET FILEFORMAT PPM
LOAD HUGE
GLOAD BIG
LIST BUFFERS
RSAVE KEPT
GX
"$GRADIX" -S <load.gx >load.out
kb() { echo $(( ($1 + 1023) / 1024 )); }
{
    printf '\r\nGX>\r\nReading SMALL...\r\n\r\nGX>\r\n\r\nGX>\r\nReading HUGE.PPM...\r\n'
    printf 'The image needs %s KB for its temporary files, and %s has %s KB free.\r\n' \
        $(kb $((65535 * 65535 * 3))) "$TMP" N
    printf 'Error: Miscellaneous file I/O.\r\nWarning: Open files were closed.\r\n'
    printf '\r\nGX>\r\nReading BIG.GIF...\r\n Screen: 2000 x 2000, 2 of 8 colors\r\n'
    printf '  Image: 2000 x 2000 at (0,0)\r\n'
    printf 'The image needs %s KB for its temporary files, and %s has %s KB free.\r\n' \
        $(kb $((2000 * 2000))) "$TMP" N
    printf 'Error: Miscellaneous file I/O.\r\nWarning: Open files were closed.\r\n'
    printf '\r\nGX>\r\nBuffer      Size           Type     Raster\r\n'
    printf 'NEW         100  x 100     Mono     Top-down\r\nOLD         <EMPTY>\r\nTEMP        <EMPTY>\r\n'
    printf '\r\nGX>\r\nWriting KEPT...\r\n\r\nGX>\r\n'
} | cmp - <(sed -E 's/has [0-9]+ KB free/has N KB free/' load.out)
cmp small.r8 kept.r8
