# The cuts against pamcut.
set -e
rawtopgm 7 11 pic.r8 | pamcut -left 2 -top 1 -width 3 -height 9 | tail -c 27 | cmp - box.r8
rawtopgm 7 11 pic.r8 | pamcut -left 6 -top 0 -width 1 -height 11 | tail -c 11 | cmp - edge.r8
