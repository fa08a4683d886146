#!/usr/bin/env bash
# A soak of every command: one gradix process at its prompt runs the round of tests/transcripts/
# soak_every_command (every command, the interlaced GIFs, CALL and SHOW among them) again and again, and
# after every few rounds this script looks at the process: its resident memory, its open descriptors and
# the temporary files in its directory. It prints one line a sample and a summary, and fails when
# descriptors or temporary files grew, or when a round reported an error.
#   bench/soak.sh GRADIX --minutes M     for M minutes (by hand: 30)
#   bench/soak.sh GRADIX --rounds N      for N rounds (the test suite runs a few)
# Environment: SOAK_EVERY (rounds between samples, 5; 1 with --rounds), SOAK_KEEP (keep the working
# directory, its console.txt among it).
# Speed is not its business: it says how long it ran, and asserts nothing about time or memory.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
gradix=$(realpath "$1")
mode=$2
amount=$3
every=${SOAK_EVERY:-5}
[ "$mode" = --rounds ] && every=${SOAK_EVERY:-1}

work=$(mktemp -d)
trap 'kill $pid 2>/dev/null; [ -n "${SOAK_KEEP:-}" ] || rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$root/tests/transcripts/soak_every_command/round.gx" .
LC_ALL=C awk 'BEGIN { for (p = 1; p <= 3; p++) { f = p == 1 ? "pic.r8" : p == 2 ? "pic.g8" : "pic.b8"
    for (y = 0; y < 200; y++) for (x = 0; x < 320; x++) printf "%c", (x * p + y * (4 - p) + x * y % 7) % 256 > f } }'
mkfifo commands

env -u TMP -u TMPDIR INIT= GX_VIDEO=none "$gradix" -S <commands >console.txt &
pid=$!
exec 3>commands

# Temporary files of the instance: its plane and pass files, and whatever is in a directory of its own.
temporary_files() { find . -maxdepth 2 \( -iname 'gxtemp*' -o -iname 'intpass*' -o -path './.gx*/*' \) | wc -l; }
resident_kb() { awk '/^VmRSS/ { print $2 }' /proc/$pid/status; }
descriptors() { ls /proc/$pid/fd | wc -l; }

start=$(date +%s)
round=0
samples=0
printf '%8s %8s %10s %6s %6s\n' round seconds rss_kb fds temps
while :; do
    round=$((round + 1))
    printf 'RUN ROUND.GX\nCALL touch round%d.done\n' $round >&3
    while [ ! -e round$round.done ]; do
        kill -0 $pid 2>/dev/null || { echo "gradix ended in round $round" >&2; exit 1; }
        sleep 0.05
    done
    rm round$round.done
    elapsed=$(($(date +%s) - start))
    if [ $((round % every)) = 0 ] || [ $round = 1 ]; then
        rss=$(resident_kb)
        fds=$(descriptors)
        temps=$(temporary_files)
        printf '%8d %8d %10d %6d %6d\n' $round $elapsed $rss $fds $temps
        samples=$((samples + 1))
        if [ $samples = 1 ]; then first_rss=$rss first_fds=$fds first_temps=$temps max_rss=$rss; fi
        [ $rss -gt $max_rss ] && max_rss=$rss
        last_rss=$rss last_fds=$fds last_temps=$temps
    fi
    if [ "$mode" = --rounds ]; then [ $round -ge "$amount" ] && break; else [ $elapsed -ge $((amount * 60)) ] && break; fi
done
printf 'EXIT\n' >&3
exec 3>&-
wait $pid
status=$?
left=$(temporary_files)
errors=$(grep -c -e 'Error:' -e 'Warning: Open files' console.txt)
echo "rounds $round in $(($(date +%s) - start)) s; resident memory ${first_rss} kB after the first round, ${last_rss} kB" \
    "after the last, ${max_rss} kB at most; descriptors ${first_fds} -> ${last_fds}; temporary files" \
    "${first_temps} -> ${last_temps}, ${left} after the end; errors ${errors}; exit status ${status}"
[ "$last_fds" = "$first_fds" ] && [ "$last_temps" = "$first_temps" ] && [ "$left" = 0 ] && [ "$errors" = 0 ] &&
    [ "$status" = 0 ]
