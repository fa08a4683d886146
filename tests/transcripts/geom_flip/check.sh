# Each plane against pamflip; two REVERSEs give the files back.
set -e
for p in r8 g8 b8; do
    rawtopgm 5 3 "pic.$p" | pamflip -lr | tail -c 15 | cmp - "lr.$p"
    rawtopgm 5 3 "pic.$p" | pamflip -lr | pamflip -tb | tail -c 15 | cmp - "both.$p"
    cmp "lr.$p" "back.$p"
done
