# Five rounds end as one does. The console text is the help topic (read from the help file only the first
# time), then five copies of one round's text, as the single run printed it; every file written is the
# same; and nothing is left behind: no plane file, no pass file, no file that the single run did not write.
set -e
once=$(wc -c <once/once.out)
all=$(wc -c <expected.out)
round=$(((all - once) / 4))
head=$((once - round))
cmp <(head -c $head expected.out) <(head -c $head once/once.out)
for n in $(seq 0 4); do
    cmp <(tail -c +$((head + 1 + n * round)) expected.out | head -c $round) <(tail -c $round once/once.out)
done
written=$(ls -A once | grep -v '^once\.')
test "$(ls -A | grep -v -x -e once -e script.gx -e setup.sh -e check.sh -e expected.out -e '\..*')" = "$written"
for f in $written; do cmp "once/$f" "$f"; done
test -z "$(ls -A . once | grep -i -e '^gxtemp' -e '^intpass')"
