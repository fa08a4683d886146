# Targa pictures of 4 x 3, 24 bits, top row first: all red, all blue, one green row and then the file ends,
# and a file that is no GIF at all.
set -e
tga() { printf '\0\0\2\0\0\0\0\0\0\0\0\0\4\0\3\0\30\40'; }
pixels() { for i in $(seq $2); do printf "$1"; done; }
{ tga; pixels '\0\0\377' 12; } >red.tga
{ tga; pixels '\377\0\0' 12; } >blue.tga
{ tga; pixels '\0\377\0' 4; } >cut.tga
printf 'not a picture' >bad.gif
