# A photograph as a camera leaves it (JPEG), a grey PNG, and that PNG saved under a Targa name; all 16 x 8.
set -e
convert -size 16x8 gradient:red-blue ppm:- | cjpeg -quality 90 >photo.jpg
/usr/bin/python3 -c "from PIL import Image; Image.linear_gradient('L').resize((16, 8)).save('pic.png')"
cp pic.png disguised.tga
