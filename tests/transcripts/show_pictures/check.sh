# The pictures SHOW made, one each time it waited for a key, against the expected ones pixel by pixel. A
# picture that differs is kept beside the expected one as actual-N.png. The keys: Esc for each of the first
# 19 pictures, then panning on the large image (with an arrow, SHOW draws again and makes another picture).
keys=$(printf 'ESC,%.0s' $(seq 19))
keys="${keys}RIGHT,DOWN,DOWN,LEFT,UP,ESC,LEFT,ESC,RIGHT,RIGHT,ESC,DOWN,ESC"
GX_KEYS=$keys GX_SCREENSHOT=shot%d.png "$GRADIX" -S script.gx </dev/null >/dev/null
fail=0
count=0
for expected in expected-*.png; do
    count=$((count + 1))
    n=${expected#expected-}
    n=${n%.png}
    if [ ! -f "shot$n.png" ]; then
        echo "picture $n was not made"
        fail=1
    elif ! compare -metric AE "$expected" "shot$n.png" null: 2>/dev/null; then
        cp "shot$n.png" "actual-$n.png"
        echo "picture $n differs: $(pwd)/actual-$n.png"
        fail=1
    fi
done
[ ! -f "shot$((count + 1)).png" ] || { echo "more pictures than expected"; fail=1; }
exit $fail
