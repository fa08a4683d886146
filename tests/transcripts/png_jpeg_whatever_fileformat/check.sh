# SAVE followed the names' extensions, TSAVE its own format.
set -e
pngcheck -q copy.png
[ "$(head -c 3 copy.jpeg | od -An -tx1 | tr -d ' ')" = ffd8ff ]
[ "$(head -c 3 grey.jpg | od -An -tx1 | tr -d ' ')" = ffd8ff ]
! pngcheck -q targa.png >/dev/null 2>&1
/usr/bin/python3 -c "from PIL import Image; assert Image.open('grey.jpg').mode == 'L'; assert Image.open('copy.png').mode == 'RGB'"
