# The picture whose file went is refused; the other one is whole; the one cut short reads on as zeros.
set -e
cmp pic.r8 kept.r8
test "$(wc -c <half.r8)" = 30000
cmp -n 15000 pic.r8 half.r8
test -z "$(tail -c 15000 half.r8 | tr -d '\000')"
