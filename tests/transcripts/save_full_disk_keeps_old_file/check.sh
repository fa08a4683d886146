# Saves onto a small file system that runs full: each one fails with 3 and leaves the file it was to
# replace as it was, with nothing beside it. The plane files stay in the working directory.
set -e
if [ "$(id -u)" != 0 ]; then echo "skipped: mounting a small tmpfs needs root" >&2; exit 0; fi
mkdir disk
if ! mount -t tmpfs -o size=1m tmpfs disk 2>/dev/null; then echo "skipped: a tmpfs cannot be mounted here" >&2; exit 0; fi
trap 'umount disk' EXIT
unset TMP TMPDIR
export INIT= GX_VIDEO=none
LC_ALL=C awk 'BEGIN { for (i = 0; i < 100 * 100; i++) printf "%c", (i * 7) % 251 }' >small.r8
LC_ALL=C awk 'BEGIN { for (i = 0; i < 400 * 400; i++) printf "%c", (i * 3) % 256 }' >big.r8
# saves PICTURE: loads the picture, then saves it in every way onto the small disk.
saves() {
    printf 'RLOAD %s\nSET PICDIR DISK\nSET MAPDIR DISK\nTSAVE OUT\nGSAVE OUT\n' "$1"
    printf 'SET FILEFORMAT PPM\nSAVE OUT\nPSAVE OUT\nSET PRINTFILE disk/out.prn\nPRINT\n'
}
saves 'SMALL 100 100 MONO' >first.gx
"$GRADIX" -S first.gx >first.out
mkdir ref
cp disk/* ref/
# All but a few bytes of the disk taken.
dd if=/dev/zero of=disk/fill bs=1k count=2000 2>/dev/null || true
saves 'BIG 400 400 MONO' >second.gx
"$GRADIX" -S <second.gx >second.out
test "$(grep -o 'Error: Miscellaneous file I/O' second.out | wc -l)" = 5
for f in ref/*; do cmp "$f" "disk/${f#ref/}"; done
test -z "$(ls -A disk | grep '^\.')"
