# TEMPDIR, PICDIR and MAPDIR name a directory inside a regular file, which nobody can create files in. (A
# read-only directory would not do: the tests run as root, whom permissions do not stop.)
set -e
LC_ALL=C awk 'BEGIN { for (i = 0; i < 200 * 150; i++) printf "%c", (i * 7) % 251 }' >pic.r8
printf 'not a directory\n' >notadir
printf '[GRADIX]\nTEMPDIR=NOTADIR\n' >kwtools.ini
