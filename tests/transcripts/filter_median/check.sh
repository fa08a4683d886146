# Worked by hand with the edge rows and columns repeated outwards.
set -e
rows() { od -An -tu1 -w3 -v "$1" | tr -s ' ' | sed 's/^ //'; }
diff - <(rows plain.r8) <<'ROWS'
0 0 0
0 0 0
255 255 255
ROWS
diff - <(rows weighted.r8) <<'ROWS'
0 0 0
0 255 255
255 255 0
ROWS
