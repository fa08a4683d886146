# Scripts that nest: DEEP1 runs DEEP2 and so on, so that the load at the bottom finds five of the six file
# slots held by scripts; SELF runs itself until no slot is left for the next script.
set -e
LC_ALL=C awk 'BEGIN { for (i = 0; i < 200 * 150; i++) printf "%c", (i * 7) % 251 }' >pic.r8
for n in 1 2 3 4; do printf 'RUN DEEP%d.GX\n' $((n + 1)) >deep$n.gx; done
printf 'RLOAD PIC 100 100 MONO\n' >deep5.gx
printf 'RUN SELF.GX\n' >self.gx
