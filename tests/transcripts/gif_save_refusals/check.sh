set -e
test ! -e colour.gif
test ! -e upside.gif
test -e fine.gif
