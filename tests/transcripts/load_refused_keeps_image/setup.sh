# A red and a blue 2 x 2 Targa file (24-bit, top row first), a RIX256 file one pixel too wide, a GIF whose
# screen of 60000 x 60000 cannot be held in memory, and one plane of a colour picture in raw planes.
set -e
targa() { # name blue green red
    {
        printf '\0\0\2\0\0\0\0\0\0\0\0\0\2\0\2\0\30\40'
        for i in 1 2 3 4; do printf "\\$1\\$2\\$3"; done
    } >"$4"
}
targa 0 0 377 red.tga
targa 377 0 0 blue.tga
{ printf 'RIX3\1\4\1\0\0\0'; head -c $((768 + 1025)) /dev/zero; } >wide.vmg
printf 'GIF87a\140\352\140\352\0\0\0;' >big.gif
head -c 4 /dev/zero >half.r8
