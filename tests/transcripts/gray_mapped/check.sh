# The negated grey palette becomes the grey of each pixel.
set -e
printf '\377\277\177\000' | cmp - out.r8
