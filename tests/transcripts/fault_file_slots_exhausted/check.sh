# The picture loaded before survived both failures.
cmp pic.r8 kept.r8
