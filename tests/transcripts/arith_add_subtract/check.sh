# From 200 50 255 1 (previous) and 100 80 254 0 (current).
set -e
bytes() { od -An -tu1 -v "$1" | tr -s ' ' | sed 's/^ //'; }
test "$(bytes add.r8)" = "255 130 255 1"
test "$(bytes addw.r8)" = "44 130 253 1"
test "$(bytes sub.r8)" = "100 0 1 1"
test "$(bytes subw.r8)" = "100 226 1 1"
test "$(bytes avg.r8)" = "150 65 254 0"
