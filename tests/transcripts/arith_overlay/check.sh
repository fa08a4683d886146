# The planes as rows of decimal bytes.
set -e
rows() { od -An -tu1 -w9 -v "$1" | tr -s ' ' | sed 's/^ //'; }
diff - <(rows all.r8) <<'ROWS'
10 10 10 10 10 10 10 10 10
10 10 10 10 10 10 10 10 10
10 10 10 10 10 10 10 10 10
10 10 0 200 0 10 10 10 10
10 10 150 0 255 10 10 10 10
10 10 10 10 10 10 10 10 10
ROWS
# With threshold 0 the zero bytes of the logo leave the base showing.
diff - <(rows cut.r8) <<'ROWS'
10 10 10 10 10 10 10 10 10
10 10 10 10 10 10 10 10 10
10 10 10 10 10 10 10 10 10
10 10 10 10 10 10 10 10 10
10 10 10 10 10 10 10 200 10
10 10 10 10 10 10 150 10 255
ROWS
