# The index plane of the RIX256 file is what RSAVE wrote; the read-only saver wrote nothing.
set -e
tail -c 15 pic.vmg | cmp - out.r8
test ! -e out.vmg
