# The large loads failed where the disk ran full; the small picture came back whole each time.
set -e
cmp small.r8 first.r8
cmp small.r8 again.r8
cmp small.r8 third.r8
