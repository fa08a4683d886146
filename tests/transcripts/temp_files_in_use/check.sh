# Instances sharing a TEMPDIR, all real gradix processes at their prompts. No file stands for the shared
# names (a cleaner of the directory could take it away): the first instance holds the directory itself, a
# later one works in a directory of its own, under a name that no other process has, whatever its process
# number (instances in PID namespaces of their own are all process 1). Each saves exactly what it loaded,
# and nothing of any of them is left at the end.
set -e
unset TMP TMPDIR
export INIT= GX_VIDEO=none
printf 'ABCDEF' >a.r8
printf 'GHIJKL' >b.r8
printf 'MNOPQR' >c.r8
printf 'STUVWX' >d.r8

started=()
# start NAME [COMMAND...]: gradix (under COMMAND) at its prompt, reading the fifo NAME.in, output in NAME.out.
start() {
    local name=$1
    shift
    mkfifo "$name.in"
    "$@" "$GRADIX" -S <"$name.in" >"$name.out" &
    started+=($!)
    eval "exec {fd_$name}>$name.in"
}
say() { local fd="fd_$1"; printf '%s\n' "$2" >&"${!fd}"; }
# Waits until NAME has printed its Nth prompt, so that what it was told is done.
prompts() { for i in $(seq 600); do [ "$(grep -o 'GX>' "$1.out" | wc -l)" -ge "$2" ] && return; sleep 0.05; done; false; }

start one
say one 'RLOAD A 3 2 MONO'
prompts one 2
test -z "$(find . -maxdepth 1 -iname '*.lck')" # nothing that a cleaner could remove
test -s gxtemp1.r8

start two
say two 'RLOAD B 3 2 MONO'
prompts two 2
namespaces=no
if unshare --pid --fork true 2>/dev/null; then
    namespaces=yes
    start three unshare --pid --fork
    start four unshare --pid --fork
    say three 'RLOAD C 3 2 MONO'
    say four 'RLOAD D 3 2 MONO'
    prompts three 2
    prompts four 2
else
    echo "PID namespaces cannot be made here: the instances of their own are tested without them" >&2
fi

say one 'RSAVE ONE'
say two 'RSAVE TWO'
[ $namespaces = no ] || { say three 'RSAVE THREE'; say four 'RSAVE FOUR'; }
for name in one two three four; do
    fd="fd_$name"
    [ -n "${!fd:-}" ] || continue
    say $name EXIT
    eval "exec ${!fd}>&-"
done
wait "${started[@]}"

cmp a.r8 one.r8
cmp b.r8 two.r8
in_use='^Temporary files GXTEMP1\.\.3 are in use; using new ones in \.gx[0-9]+-[a-z0-9]{6} instead\.'$'\r''$'
head -n 1 two.out | grep -Eq "$in_use"
if [ $namespaces = yes ]; then
    cmp c.r8 three.r8
    cmp d.r8 four.r8
    head -n 1 three.out | grep -Eq '^Temporary files .* in \.gx1-'
    head -n 1 four.out | grep -Eq '^Temporary files .* in \.gx1-'
fi
test -z "$(ls -A | grep -i -e '^\.gx' -e '^gxtemp' -e '^intpass')"
