# The old lines start each new line; the rest is the fill value of the plane.
set -e
for p in r8 g8 b8; do
    { head -c 3 pic.$p; printf '\377\377'; tail -c 3 pic.$p; printf '\377\377\377\377\377\377\377'; } | cmp - white.$p
done
{ head -c 3 pic.r8; printf '\001'; tail -c 3 pic.r8; printf '\001'; } | cmp - planes.r8
{ head -c 3 pic.g8; printf '\002'; tail -c 3 pic.g8; printf '\002'; } | cmp - planes.g8
{ head -c 3 pic.b8; printf '\003'; tail -c 3 pic.b8; printf '\003'; } | cmp - planes.b8
