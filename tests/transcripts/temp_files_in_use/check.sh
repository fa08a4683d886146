# While another process holds GXTEMP1..3 (its lock taken here by flock), a second run works in files of its
# own, leaves the other's files alone and removes its own at the end.
set -e
printf 'theirs' >gxtemp1.r8
printf 'RLOAD CAT 3 2 MONO\nRSAVE OUT\n' >two.gx
flock gxtemp.lck "$GRADIX" -S two.gx >two.out
head -n 1 two.out | grep -Eq '^Temporary files GXTEMP1\.\.3 are in use; using GX[0-9]+A\.\.C instead\.'$'\r''$'
tail -n +2 two.out | cmp - <(printf 'Reading CAT...\r\nWriting OUT...\r\n')
test "$(cat gxtemp1.r8)" = theirs
cmp cat.r8 out.r8
test -z "$(ls | grep -E '^gx[0-9]+[abc]\.')"
