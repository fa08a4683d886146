set -e
test ! -e out.r8
