# Ten instances at once on one TEMPDIR, each running its own mix of commands (interlaced GIFs read and
# written among them), make exactly the files and print exactly the text that each makes running alone.
set -e
unset TMPDIR
export INIT= GX_VIDEO=none
script() { # script N: the commands of instance N
    case $(($1 % 5)) in
    0) printf 'GLOAD INTER\nMIRROR\nGSAVE OUT%d I\nGLOAD OUT%d\nTSAVE OUT%d\n' $1 $1 $1 ;;
    1) printf 'GLOAD INTER\nRESCALE 900 %d\nGSAVE OUT%d I\nRLOAD PIC 640 480\nSHARPEN\nTSAVE OUT%d\n' $((600 + $1)) $1 $1 ;;
    2) printf 'TLOAD PIC\nGRAY\nREVERSE\nGSAVE OUT%d I\nGLOAD OUT%d\nRSAVE OUT%d\n' $1 $1 $1 ;;
    3) printf 'GLOAD INTER\nROTATE 90\nUNMAP\nSET FILEFORMAT PPM\nSAVE OUT%d\nGRAY\nGSAVE OUT%d I\n' $1 $1 ;;
    4) printf 'RLOAD PIC 640 480\nMAKEPAL %d\nMAP\nGSAVE OUT%d I\nGLOAD OUT%d\nUNMAP\nTSAVE OUT%d\n' $((32 + $1)) $1 $1 $1 ;;
    esac
}
mkdir together alone shared
chmod 700 shared
for n in $(seq 0 9); do script $n >together/s$n.gx; cp together/s$n.gx alone/; done
for dir in together alone; do ln -s ../pic.r8 ../pic.g8 ../pic.b8 ../pic.tga ../inter.gif $dir/; done

# Alone: one after another, each with a TEMPDIR of its own.
for n in $(seq 0 9); do
    mkdir alone/tmp$n
    (cd alone && TMP=$PWD/tmp$n "$GRADIX" -S s$n.gx >s$n.out)
done
# Together: all ten at once on the one TEMPDIR.
pids=()
for n in $(seq 0 9); do
    (cd together && TMP=$PWD/../shared exec "$GRADIX" -S s$n.gx >s$n.out) &
    pids+=($!)
done
wait "${pids[@]}"

in_use='^Temporary files GXTEMP1\.\.3 are in use; using new ones in .* instead\.'$'\r''$'
for n in $(seq 0 9); do
    ! grep -q -e Error -e Warning alone/s$n.out
    grep -v -E "$in_use" together/s$n.out | cmp - alone/s$n.out
done
made=$(cd alone && ls -1 | grep -i '^out')
test "$(echo "$made" | wc -l)" = 20 # all that the scripts write
test "$(cd together && ls -1 | grep -i '^out')" = "$made"
for f in $made; do cmp alone/$f together/$f; done
test -z "$(ls -A shared)"
