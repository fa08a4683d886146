# Nothing was written, and the picture loaded survived every refusal.
set -e
cmp pic.r8 kept.r8
test "$(ls | grep -c -i '^out')" = 0
