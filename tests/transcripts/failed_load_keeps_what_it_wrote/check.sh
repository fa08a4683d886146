# The cut load left in NEW its header and the one row it read, the rest zeros, never the red picture that
# its plane files held before; UNDO brought blue back. The file that is no GIF was refused before the
# buffers rotated, so they stayed as they were: blue in NEW, the cut picture in OLD.
set -e
head -c 18 cutsave.tga | cmp - <(head -c 18 cut.tga)
tail -c +19 cutsave.tga | cmp - <({ printf '\0\377\0\0\377\0\0\377\0\0\377\0'; head -c 24 /dev/zero; })
cmp blue.tga bluesave.tga
cmp blue.tga nothing.tga
cmp cutsave.tga again.tga
