# Every plane saved is the plane loaded, byte for byte; a mono image writes one file only.
set -e
for p in r8 g8 b8; do
    cmp one.$p out1.$p
    cmp wide.$p out3.$p
done
cmp odd.r8 out2.r8
test ! -e out2.g8 && test ! -e out2.b8
