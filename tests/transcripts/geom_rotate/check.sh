# Every plane matches pamflip. After REVERSE the picture is stored upside down; turned clockwise as displayed,
# its storage is the turned picture upside down.
set -e
turn() { rawtopgm 5 3 "pic.$1" | pamflip "$2" | tail -c 15; }
for p in r8 g8 b8; do
    turn $p -cw | cmp - "cw.$p"
    turn $p -r180 | cmp - "half.$p"
    turn $p -ccw | cmp - "ccw.$p"
    rawtopgm 5 3 "pic.$p" | pamflip -cw | pamflip -tb | tail -c 15 | cmp - "upcw.$p"
done
