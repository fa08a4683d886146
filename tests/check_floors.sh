#!/bin/sh
# Fails on an #include that runs up or sideways against the floors of src/, bottom up:
#   platform <- core <- store <- colour <- {formats, ops, print, display} <- interp
# A file may include its own folder and any floor below; main.cpp may include anything.
# Usage: check_floors.sh SRC_DIR
src=${1:?usage: check_floors.sh SRC_DIR}
cd "$src" || exit 2
find platform core store colour formats ops print display interp -name '*.cpp' -o -name '*.h' |
    sort | xargs grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]*/' |
    awk -F: '
    BEGIN {
        rank["platform"] = 0; rank["core"] = 1; rank["store"] = 2; rank["colour"] = 3
        rank["formats"] = 4; rank["ops"] = 4; rank["print"] = 4; rank["display"] = 4; rank["interp"] = 5
    }
    {
        split($1, path, "/"); from = path[1]
        target = $0; sub(/^[^"]*"/, "", target); sub(/\/.*/, "", target)
        if (target == from) next
        if (!(target in rank) || rank[target] >= rank[from]) {
            kind = (target in rank && rank[target] == rank[from]) ? "sideways" : "up"
            printf "%s:%s: %s includes %s (%s)\n", $1, $2, from, target, kind
            bad++
        }
    }
    END { if (bad) { printf "%d include(s) against the floors\n", bad; exit 1 } }'
