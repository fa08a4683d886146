# Two grey pictures, and two small programs that CALL runs while gradix holds the pictures in its plane
# files: one removes a file, the other cuts it to half its length. Names reach them upper-cased.
set -e
LC_ALL=C awk 'BEGIN { for (i = 0; i < 200 * 150; i++) printf "%c", (i * 7) % 251 }' >pic.r8
LC_ALL=C awk 'BEGIN { for (i = 0; i < 200 * 150; i++) printf "%c", (i * 3) % 256 }' >other.r8
printf '#!/bin/sh\nrm "$(echo "$1" | tr A-Z a-z)"\n' >remove.sh
printf '#!/bin/sh\ntruncate -s 15000 "$(echo "$1" | tr A-Z a-z)"\n' >cut.sh
chmod +x remove.sh cut.sh
