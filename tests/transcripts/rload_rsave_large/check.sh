# An 8000 x 8000 colour image (64 MB a plane) goes through the plane files and back unchanged.
set -e
for p in r8 g8 b8; do head -c 64000000 /dev/urandom >big.$p; done
printf 'RLOAD BIG 8000 8000\nRSAVE COPY\nLIST BUFFERS\n' >big.gx
"$GRADIX" -S big.gx >big.out
printf 'Reading BIG...\r\nWriting COPY...\r\nBuffer      Size           Type     Raster\r\nNEW         8000 x 8000    Color    Top-down\r\nOLD         <EMPTY>\r\nTEMP        <EMPTY>\r\n' | cmp - big.out
for p in r8 g8 b8; do cmp big.$p copy.$p; done
# The plane files went at the end of the run.
test -z "$(ls gxtemp* 2>/dev/null)"
