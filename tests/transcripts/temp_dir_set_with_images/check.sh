# The images moved with TEMPDIR each time and stayed whole; the refused change moved nothing; nothing is
# left anywhere at the end.
set -e
cmp other.r8 a.r8
cmp pic.r8 b.r8
cmp pic.r8 c.r8
cmp other.r8 d.r8
test -z "$(find . Work else -maxdepth 1 -iname 'gxtemp*' -o -maxdepth 1 -name '.gx*')"
