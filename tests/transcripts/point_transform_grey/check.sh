# BRIGHTEN 100 then DARKEN 100 clips at 155; CONTRAST 64 then stretches 64..191; the green table has no
# effect on a grey image. UNDO brings the image from before the transform back unchanged.
set -e
printf '\000\000\110\267\267\267\000\000\201\176\000\267' | cmp - out.r8
cmp grey.r8 back.r8
