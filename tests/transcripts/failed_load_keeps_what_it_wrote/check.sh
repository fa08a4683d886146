# The cut load left in NEW its header and the one row it read, the rest zeros, never the red picture that
# its plane files held before; the load that wrote nothing left NEW empty. UNDO brought blue back each time.
set -e
head -c 18 cutsave.tga | cmp - <(head -c 18 cut.tga)
tail -c +19 cutsave.tga | cmp - <({ printf '\0\377\0\0\377\0\0\377\0\0\377\0'; head -c 24 /dev/zero; })
cmp blue.tga bluesave.tga
cmp blue.tga again.tga
test ! -e nothing.tga
