# Another local user plants files where the victim's temporary files would go. The victim (root here) works
# in the user's own private directory of a shared sticky TEMPDIR, never in names the other user made, and
# finds its TEMPDIR by its exact name.
set -e
if [ "$(id -u)" != 0 ]; then echo "skipped: making a second user needs root" >&2; exit 0; fi
other=gxother
id $other >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin $other 2>/dev/null ||
    id $other >/dev/null 2>&1 || { echo "skipped: useradd cannot make a second user here" >&2; exit 0; }
as_other() { runuser -u $other -- "$@"; }
unset TMP TMPDIR
export INIT= GX_VIDEO=none
chmod 755 .
mkdir shared
chmod 1777 shared
LC_ALL=C awk 'BEGIN { for (i = 0; i < 40 * 30; i++) printf "%c", (i * 7) % 251 }' >pic.r8
printf 'RLOAD PIC 40 30 MONO\nRSAVE OUT\nEXIT\n' >work.gx

# Empty plane files, and links to a file of the other user's choosing under the upper-case names.
as_other sh -c 'cd shared && for n in 1 2 3; do for p in r8 g8 b8; do : >gxtemp$n.$p; ln -s ../bait GXTEMP$n.$(echo $p | tr a-z A-Z); done; done'
LC_ALL=C awk 'BEGIN { for (i = 0; i < 40 * 30; i++) printf "%c", 255 }' >bait
TMP=$PWD/shared "$GRADIX" -S work.gx >shared.out
cmp pic.r8 out.r8
cmp shared.out <(printf 'Reading PIC...\r\nWriting OUT...\r\n')
test "$(stat -c %U:%a shared/gradix-0)" = root:700
test -z "$(ls -A shared/gradix-0)"
for n in 1 2 3; do for p in r8 g8 b8; do test ! -s shared/gxtemp$n.$p; done; done
rm -f out.r8

# The victim's TMP is its private directory "name"; the other user's "NAME" beside it is not taken for it.
mkdir shared/name
chmod 700 shared/name
as_other mkdir -m 777 shared/NAME
TMP=$PWD/shared/name "$GRADIX" -S work.gx >name.out
cmp pic.r8 out.r8
cmp name.out <(printf 'Reading PIC...\r\nWriting OUT...\r\n')
test -z "$(ls -A shared/NAME)"
rm -f out.r8

# A private directory of the victim's name made by the other user is not used: nothing can be written.
rm -rf shared/gradix-0
as_other mkdir -m 777 shared/gradix-0
status=0
TMP=$PWD/shared "$GRADIX" -S work.gx >squatted.out || status=$?
test $status = 1 # the script returned error
grep -q "^Temporary files cannot be written in $PWD/shared\." squatted.out
test ! -e out.r8
test -z "$(ls -A shared/gradix-0)"
