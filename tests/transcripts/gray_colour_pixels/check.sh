# White, pure red, pure green, pure blue and a mid grey.
set -e
printf '\377\114\226\035\132' | cmp - out.r8
