# Two small Targa files to list, in a directory of their own.
set -e
mkdir pics
for name in a b; do
    printf '\0\0\3\0\0\0\0\0\0\0\0\0\2\0\1\0\10\0' >pics/$name.tga
    printf 'xy' >>pics/$name.tga
done
