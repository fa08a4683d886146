# Two grey pictures, and a program that CALL runs to remove a plane file while gradix holds a picture in it.
set -e
LC_ALL=C awk 'BEGIN { for (i = 0; i < 200 * 150; i++) printf "%c", (i * 7) % 251 }' >pic.r8
LC_ALL=C awk 'BEGIN { for (i = 0; i < 200 * 150; i++) printf "%c", (i * 3) % 256 }' >other.r8
printf '#!/bin/sh\nrm "$1"\n' >remove.sh
chmod +x remove.sh
