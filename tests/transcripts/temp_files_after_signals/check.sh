# Every temporary file goes with the instance that made it: SIGTERM or SIGHUP during an interlaced load
# removes the pass file with the plane files. A SIGKILLed instance cannot clean up: the next start in that
# directory removes what it left in a directory of its own, and nothing of a live instance.
set -e
unset TMP TMPDIR
export INIT= GX_VIDEO=none
temporary() { ls -A | grep -i -e '^gxtemp' -e '^intpass' -e '^\.gx' || true; }
wait_for() { for i in $(seq 10000); do eval "$1" && return; sleep 0.002; done; echo "never: $1" >&2; false; }

for signal in TERM HUP; do
    printf 'GLOAD BIG\n' >load.gx
    "$GRADIX" -S load.gx >load.out &
    pid=$!
    wait_for 'test -e intpass0.tmp'
    kill -$signal $pid
    status=0
    wait $pid || status=$?
    test $status -gt 128
    test -z "$(temporary)"
done

# One instance at its prompt holds the directory; a second, with its own directory, is killed.
mkfifo one.in two.in
"$GRADIX" -S <one.in >one.out &
one=$!
exec 3>one.in
printf 'GLOAD BIG\n' >&3
wait_for 'test -e gxtemp1.r8'
"$GRADIX" -S <two.in >two.out &
two=$!
exec 4>two.in
printf 'GLOAD BIG\n' >&4
wait_for 'ls .gx*/intpass0.tmp >/dev/null 2>&1'
kill -KILL $two
{ wait $two; } 2>/dev/null || true
exec 4>&-
left=$(ls -d .gx*)
test -n "$left"
test -e "$left/intpass0.tmp"
# The next start takes it away, and only it: the first instance still has its picture.
printf 'EXIT\n' >three.gx
"$GRADIX" -S three.gx >three.out
test ! -e "$left"
printf 'RSAVE KEPT\nEXIT\n' >&3
exec 3>&-
wait $one
test "$(wc -c <kept.r8)" = 9000000
test -z "$(temporary)"
