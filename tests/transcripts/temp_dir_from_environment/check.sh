# Where the temporary files go: TMP, else TMPDIR, else the current directory; a directory that cannot be
# written is named in full at start, and every image command then fails.
set -e
unset TMP TMPDIR
export INIT= GX_VIDEO=none
LC_ALL=C awk 'BEGIN { for (i = 0; i < 40 * 30; i++) printf "%c", (i * 7) % 251 }' >pic.r8
printf 'RLOAD PIC 40 30 MONO\nEXIT\n' >load.gx
printf 'RLOAD ../PIC.R8 40 30 MONO\nEXIT\n' >up.gx
mkdir t1 t2
TMPDIR=$PWD/t1 "$GRADIX" -SL load.gx >/dev/null
cmp pic.r8 t1/gxtemp1.r8
TMP=$PWD/t2 TMPDIR=$PWD/t1 "$GRADIX" -SL load.gx >/dev/null
cmp pic.r8 t2/gxtemp1.r8
rm t1/* t2/*

mkdir locked
cd locked
expected=$(printf 'Temporary files cannot be written in %s.\r\nReading %s...\r\nError: Miscellaneous file I/O.\r\nWarning: Open files were closed.\r\nProgram "../up.gx" returned error.\r' "$PWD" ../PIC.R8)
if [ "$(id -u)" = 0 ]; then
    # Root may write anywhere, so the directory is a read-only file system.
    if ! mount -t tmpfs -o ro,size=64k tmpfs . 2>/dev/null; then
        echo "skipped: a read-only tmpfs cannot be mounted here" >&2
        exit 0
    fi
    cd ../locked
    "$GRADIX" -S ../up.gx >../locked.out || true
    cd ..
    umount locked
else
    chmod 555 .
    "$GRADIX" -S ../up.gx >../locked.out || true
    cd ..
    chmod 755 locked
fi
test "$(cat locked.out)" = "$expected"
test -z "$(find locked t1 t2 -mindepth 1)"
