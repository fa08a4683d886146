# PRINTFILE empty: the job goes to parallel port 0, which writes to what GX_LPT1 names, and collects both
# jobs of port.gx in turn. With GX_LPT1 unset no printer is attached: the port times out and PRINT fails
# with 3 before any byte is sent, and the script's failure makes the exit status 1.
set -e
run() { env -u TMP -u TMPDIR "$@" INIT= GX_VIDEO=none "$GRADIX" -S port.gx; }
run GX_LPT1=lpt1.out >attached.out
cmp attached.out expected_attached.out
cat file.prn file.prn | cmp - lpt1.out
status=0
run -u GX_LPT1 >detached.out || status=$?
cmp detached.out expected_detached.out
[ $status = 1 ]
