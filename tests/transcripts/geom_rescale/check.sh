set -e
bytes() { od -An -tu1 -v "$1" | tr -s ' ' | sed 's/^ //'; }
test "$(bytes wide.r8)" = "0 50 100 100"
test "$(bytes half.r8)" = "15 35"
