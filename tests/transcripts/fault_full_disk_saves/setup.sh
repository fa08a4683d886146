# A grey picture, and every file the saves below write made a link to /dev/full, where each write fails
# with "no space left on device" as on a full disk.
set -e
LC_ALL=C awk 'BEGIN { for (i = 0; i < 200 * 150; i++) printf "%c", (i * 7) % 251 }' >pic.r8
for name in out.r8 out.tga out.gif out.ppm out.map out.prn; do ln -s /dev/full "$name"; done
