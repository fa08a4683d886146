# The palette and both index planes, and the GIF as another decoder reads it against UNMAP's colours.
sha256sum -c --quiet <<'SUMS' || exit 1
8f658c7b8344e3234c8370c89c2674ecd70a0fb48264faa4592826bb1f6e2def  pal.map
e82549f55a7c3a5c1ff040d525da556920450b8025c23026a275d50a9ced8d0c  m.r8
17f79518c68af8f87b3c47e19d581c9ad2bffb8e5cefd0f6fed729a5431e978d  d.r8
SUMS
for c in r g b; do rawtopgm 128 128 u.${c}8 > u_$c.pgm || exit 1; done
rgb3toppm u_r.pgm u_g.pgm u_b.pgm > u.ppm && giftopnm d.gif > d.ppm 2>/dev/null && cmp u.ppm d.ppm
