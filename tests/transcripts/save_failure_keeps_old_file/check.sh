# Every save of the picture whose plane file went failed, and each left the file it was to replace as the
# first save made it; nothing was left beside them.
set -e
for f in out.tga out.gif out.ppm out.prn; do cmp "$f" "ref.${f#out.}"; done
test -z "$(ls -A | grep -E '^\.(out|ref)\.')"
