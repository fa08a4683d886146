# The start-up DISPLAY that each emulated adapter gives; an initialisation file's DISPLAY wins over it.
fail=0
while read -r adapter display; do
    got=$(GX_ADAPTER=$adapter "$GRADIX" -S script.gx </dev/null | tr -d '\r' | sed -n 's/^DISPLAY *= "\(.*\)"$/\1/p')
    if [ "$got" != "$display" ]; then
        echo "GX_ADAPTER=$adapter: DISPLAY \"$got\", expected \"$display\""
        fail=1
    fi
done <<'TABLE'
mono
cga CGA
ega64 CGA
ega EGA
vga VGA1
svga1:256 SVGA2
svga2:256 SVGA1
svga2:512 SVGA2
svga7:1024 SVGA2
svga10:1024 SVGA1
svga17:256+hicolor SVGA1
svga17:512 SVGA2
TABLE
printf '[GRADIX]\nDISPLAY=HICLR1\n' > kwtools.ini
got=$(GX_ADAPTER=vga INIT=. "$GRADIX" -S script.gx </dev/null | tr -d '\r' | sed -n 's/^DISPLAY *= "\(.*\)"$/\1/p')
[ "$got" = "HICLR1" ] || { echo "KWTOOLS.INI DISPLAY: got \"$got\""; fail=1; }
exit $fail
