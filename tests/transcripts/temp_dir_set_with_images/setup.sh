# Two grey pictures, and the directories that TEMPDIR is set to (one with capitals in its name).
set -e
LC_ALL=C awk 'BEGIN { for (i = 0; i < 60 * 40; i++) printf "%c", (i * 7) % 251 }' >pic.r8
LC_ALL=C awk 'BEGIN { for (i = 0; i < 60 * 40; i++) printf "%c", (i * 3) % 256 }' >other.r8
mkdir Work else
