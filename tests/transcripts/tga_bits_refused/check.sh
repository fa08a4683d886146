# A depth that cannot be written leaves no file behind.
test ! -e bad.tga
