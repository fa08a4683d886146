# The planes as rows of decimal bytes.
set -e
rows() { od -An -tu1 -w6 -v "$1" | tr -s ' ' | sed 's/^ //'; }
# The first image alone: palette indices.
diff - <(rows one.r8) <<'ROWS'
0 1 2 3 0 1
1 2 3 0 1 2
2 3 0 1 2 3
3 0 1 2 3 0
ROWS
# The screen: the second image over the first from column 4 of row 1; its third column is dropped.
diff - <(rows screen.r8) <<'ROWS'
0 1 2 3 0 1
1 2 3 0 3 2
2 3 0 1 0 1
3 0 1 2 3 0
ROWS
# In colour, each image through its own table: red of the global table is 255 for index 1, of the local
# table 10, 40, 70, 100 for indices 0 to 3.
diff - <(rows rgb.r8) <<'ROWS'
0 255 0 0 0 255
255 0 0 0 100 70
0 0 0 255 10 40
0 0 255 0 0 0
ROWS
