# The pictures: a 200 x 150 colour image (red across, green down, blue in rings), a grey one, and a 96 x 64
# RIX256 file whose palette runs through the hues.
python3 - <<'PY'
import math
w, h = 200, 150
red = bytes(x * 255 // (w - 1) for y in range(h) for x in range(w))
green = bytes(y * 255 // (h - 1) for y in range(h) for x in range(w))
blue = bytes(int(127.5 + 127.5 * math.cos(math.hypot(x - 100, y - 75) / 8)) for y in range(h) for x in range(w))
grey = bytes((x + 2 * y) * 255 // (w + 2 * h - 3) for y in range(h) for x in range(w))
for name, data in (("pic.r8", red), ("pic.g8", green), ("pic.b8", blue), ("grey.r8", grey)):
    open(name, "wb").write(data)
tw, th = 96, 64
palette = bytearray()
for i in range(256):
    a = i * 2 * math.pi / 256
    palette += bytes(int(31.5 + 31.5 * math.cos(a + k * 2 * math.pi / 3)) for k in range(3))
pixels = bytes((x // 6 + 16 * (y // 8)) & 255 for y in range(th) for x in range(tw))
open("tiles.vmg", "wb").write(b"RIX3" + tw.to_bytes(2, "little") + th.to_bytes(2, "little") + b"\xaf\x00"
                              + bytes(palette) + pixels)
PY
# Two bottom-up true-colour Targa files: 100 x 60, and 1000 x 700 for panning (red across, green down the
# picture, blue in 50-pixel checks).
python3 - <<'PY'
def targa(name, w, h):
    header = bytes([0, 0, 2]) + bytes(9) + w.to_bytes(2, "little") + h.to_bytes(2, "little") + bytes([24, 0])
    rows = []
    for y in range(h):  # y counts down from the top of the picture
        row = bytearray()
        for x in range(w):
            row += bytes([255 if (x // 50 + y // 50) % 2 else 0, y * 255 // (h - 1), x * 255 // (w - 1)])
        rows.append(bytes(row))
    open(name, "wb").write(header + b"".join(reversed(rows)))  # bottom line first
targa("small.tga", 100, 60)
targa("big.tga", 1000, 700)
PY
