# Only the palette changed: the index plane is written back as it was read.
set -e
cmp idx.r8 out.r8
