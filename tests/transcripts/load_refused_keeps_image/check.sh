# Every refused load left the blue picture current and the red one before it.
set -e
cmp blue.tga out.tga
cmp red.tga before.tga
