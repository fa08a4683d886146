# While another instance holds the directory of the pictures as its TEMPDIR, a second one with the same
# TEMPDIR lists it: the listing holds the pictures and nothing of either instance (no lock file, no
# directory of the second one's own).
set -e
unset TMPDIR
export TMP=$PWD/pics INIT= GX_VIDEO=none
mkfifo one.in
"$GRADIX" -S <one.in >one.out &
one=$!
exec 3>one.in
printf 'LIST BUFFERS\n' >&3
for i in $(seq 600); do [ "$(grep -c Buffer one.out)" = 1 ] && break; sleep 0.05; done
"$GRADIX" -S script.gx >two.out
printf 'EXIT\n' >&3
exec 3>&-
wait $one
grep -q '^Temporary files GXTEMP1..3 are in use' two.out
tail -n +2 two.out | cmp - expected.out
