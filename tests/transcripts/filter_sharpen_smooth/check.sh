# The planes as rows of decimal bytes.
set -e
rows() { od -An -tu1 -w5 -v "$1" | tr -s ' ' | sed 's/^ //'; }
for f in sharp.r8 half.r8; do
diff - <(rows $f) <<'ROWS'
0 0 0 0 0
0 0 0 0 0
0 0 255 0 0
0 0 0 0 0
0 0 0 0 0
ROWS
done
diff - <(rows smooth.r8) <<'ROWS'
0 0 0 0 0
0 10 10 10 0
0 10 10 10 0
0 10 10 10 0
0 0 0 0 0
ROWS
