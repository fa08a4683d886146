#!/usr/bin/env bash
# Runs gradix and the programs users would pick instead on the same work, and prints one table: per operation and
# picture, each program's median time and peak resident memory, gradix's time as a ratio to each peer, and to the
# physical limit (the bytes gradix's passes read and write, moved once through the page cache as cat does).
# gradix runs at its default thread count (one per core) and, beside it, on one thread (GX_THREADS=1). A second
# table follows gradix alone on square pictures of growing size: time and time per pixel.
#   bench/run.sh            every operation on 2000 x 2000 and 8000 x 8000, then the size sweep
# Environment: BENCH_SIZES ("2000 8000"), BENCH_SWEEP (sides of the sweep, "1000 2000 4000 8000 16000"; empty for
# none), BENCH_RUNS (3), BENCH_TIMEOUT (seconds per run, 120),
# BENCH_ONLY (a regular expression on the row names, e.g. "sharpen|median"), BENCH_CACHE (bench/.cache),
# BENCH_BUILD (build-bench, a Release build made here), BENCH_OUT (a copy of the table in Markdown),
# BENCH_SCRATCH (where the programs write, $BENCH_CACHE/scratch; give two runs at once their own),
# BENCH_PROGRAMS (a regular expression on the program names, e.g. "gradix" to time gradix alone, "gradix$" without
# its one-thread runs), BENCH_JOBS (build jobs, 8).
# PNG and JPEG rows time Pillow as well (the python3-pil of the system's /usr/bin/python3).
# Pictures are made once into the cache and reused; every program reads them warm from the page cache.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
sizes=${BENCH_SIZES-"2000 8000"}
sweep=${BENCH_SWEEP-"1000 2000 4000 8000 16000"}
runs=${BENCH_RUNS:-3}
limit_s=${BENCH_TIMEOUT:-120}
only=${BENCH_ONLY:-.}
cache=${BENCH_CACHE:-$here/.cache}
build=${BENCH_BUILD:-$root/build-bench}

sh "$root/tools/install_deps.sh" $(grep -v '^#' "$here/packages.txt") || exit 1
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 1
cmake --build "$build" -j "${BENCH_JOBS:-8}" --target gradix make_pictures >/dev/null || exit 1
gx=$build/gradix
# The real ImageMagick binary: a "convert" earlier in PATH may be a wrapper script.
im=$(command -v convert-im6.q16 || command -v convert)

mkdir -p "$cache"
scratch=${BENCH_SCRATCH:-$cache/scratch}
rm -rf "$scratch" && mkdir -p "$scratch" && scratch=$(cd "$scratch" && pwd)
for s in $sizes; do
    if [ ! -f "$cache/done.$s" ]; then
        echo "making the $s x $s pictures..." >&2
        "$build/bench/make_pictures" "$cache" "$s" &&
            "$im" "$cache/COL$s.PPM" -compress None "$cache/COL$s.TGA" &&
            "$im" "$cache/GREY$s.PGM" -compress None "$cache/GREY$s.TGA" &&
            pamtogif "$cache/GREY$s.PGM" >"$cache/GREY$s.GIF" 2>/dev/null &&
            pamtogif "$cache/MAP$s.PPM" >"$cache/MAP$s.GIF" 2>/dev/null &&
            touch "$cache/done.$s" || exit 1
    fi
    # The PNG and JPEG pictures came later: made on their own so that an older cache gains them.
    if [ ! -f "$cache/done.png.$s" ]; then
        echo "making the $s x $s PNG and JPEG pictures..." >&2
        "$im" "$cache/COL$s.PPM" -quality 96 "$cache/COL$s.PNG" &&
            "$im" "$cache/COL$s.PPM" -interlace PNG -quality 96 "$cache/ADAM$s.PNG" &&
            "$im" "$cache/COL$s.PPM" -quality 90 "$cache/COL$s.JPG" &&
            "$im" "$cache/COL$s.PPM" -interlace JPEG -quality 90 "$cache/PROG$s.JPG" &&
            touch "$cache/done.png.$s" || exit 1
    fi
done
# The sweep needs the raw colour planes only.
for s in $sweep; do
    if [ ! -f "$cache/COL$s.R8" ]; then
        echo "making the $s x $s pictures..." >&2
        "$build/bench/make_pictures" "$cache" "$s" || exit 1
    fi
done
for f in "$cache"/*.*; do ln -sf "$f" "$scratch/"; done
cat "$cache"/*.* >/dev/null # into the page cache

declare -A ms mib
rows=()
bytes_of() { stat -L -c %s "$1"; }

# One program on one row: median wall time of $runs runs (ms) and the largest peak RSS (MiB).
# A run that fails or times out marks the cell "fail" / "timeout".
# A program that ran out of time on a smaller picture is not run on the larger ones.
declare -A slow
measure() { # row program command
    local row=$1 prog=$2 cmd=$3 t=() rss=0 i t0 t1 rc base=${1%%[0-9]*}
    [[ $prog =~ ^(cat|true)$ || $prog =~ ${BENCH_PROGRAMS:-.} ]] || return 0
    [ -n "${slow[$base,$prog]:-}" ] && ms[$row,$prog]=timeout && return
    for ((i = 0; i < runs; i++)); do
        rm -rf "$scratch"/OUT* "$scratch"/out* "$scratch"/GXTEMP* "$scratch"/INTPASS*
        t0=$(date +%s%N)
        (cd "$scratch" && /usr/bin/time -f %M -o "$scratch/rss.txt" timeout "$limit_s" bash -c "$cmd" \
            >"$scratch/log.txt" 2>&1 </dev/null)
        rc=$?
        t1=$(date +%s%N)
        if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
            ms[$row,$prog]=timeout slow[$base,$prog]=1
            return
        fi
        if [ $rc -ne 0 ] || grep -q -e '^Error' -e '\*\* E' "$scratch/log.txt"; then
            ms[$row,$prog]=fail && return
        fi
        t+=($(((t1 - t0) / 1000000 - overhead)))
        local r; r=$(tail -1 "$scratch/rss.txt"); [ "$r" -gt "$rss" ] && rss=$r
    done
    ms[$row,$prog]=$(printf '%s\n' "${t[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
    mib[$row,$prog]=$(awk -v k="$rss" 'BEGIN { printf "%.1f", k / 1024 }')
}

# gradix runs a script; its lines are separated by ";". It runs at its default thread count and on one thread.
gradix() { # row script-lines
    tr ';' '\n' <<<"$2" >"$cache/$1.gx"
    measure "$1" gradix "unset TMP TMPDIR GX_THREADS; INIT= GX_VIDEO=none exec '$gx' -S '$cache/$1.gx'"
    measure "$1" gradix1 "unset TMP TMPDIR; GX_THREADS=1 INIT= GX_VIDEO=none exec '$gx' -S '$cache/$1.gx'"
}

declare -A moved label rsize
row() { # name label bytes-moved-by-gradix (the picture size is the loop's $s)
    rows+=("$1")
    rsize[$1]=$s
    label[$1]=$2
    moved[$1]=$3
}

# The physical limit: cat of the colour planes into a file moves 6N bytes; every row's limit is its bytes at that rate.
declare -A rate
physical() { # size
    measure "cat$1" cat "cat COL$1.R8 COL$1.G8 COL$1.B8 >out.raw"
    rate[$1]=$(awk -v b=$((6 * $1 * $1)) -v t="${ms[cat$1,cat]}" 'BEGIN { print b / t }')
}

want() { [[ $1 =~ $only ]]; }

# Starting a process through the harness costs milliseconds here; that cost, measured on "true", is taken off
# every time so that the small pictures' rows compare the programs' own work.
overhead=0
measure harness true true
overhead=${ms[harness,true]}

for s in $sizes; do
    n=$((s * s))
    C=COL$s G=GREY$s M=MAP$s
    physical "$s"
    r=copy$s && want "$r" && {
        row $r "copy: raw planes in, raw planes out" $((12 * n))
        gradix $r "RLOAD $C $s $s;RSAVE OUT"
        measure $r convert "'$im' $C.PPM out.ppm"
        measure $r gm "gm convert $C.PPM out.ppm"
        measure $r vips "vips copy $C.PPM out.ppm"
        measure $r netpbm "pamtopnm $C.PPM >out.ppm"
    }
    for k in col grey; do
        P=$C && [ $k = grey ] && P=$G
        np=$n && [ $k = col ] && np=$((3 * n))
        r=tga_load_$k$s && want "$r" && {
            row $r "Targa load ($k): TGA to raw pixels" $((2 * np))
            gradix $r "TLOAD $P"
            measure $r convert "'$im' $P.TGA out.pnm"
            measure $r gm "gm convert $P.TGA out.pnm"
            measure $r vips "vips copy $P.TGA out.v"
            measure $r netpbm "tgatoppm $P.TGA >out.pnm"
        }
        r=tga_save_$k$s && want "$r" && {
            row $r "Targa save ($k): raw pixels to TGA" $((4 * np))
            mono="" && [ $k = grey ] && mono=" MONO"
            gradix $r "RLOAD $P $s $s$mono;TSAVE OUT"
            ext=PPM && [ $k = grey ] && ext=PGM
            measure $r convert "'$im' $P.$ext -compress None out.tga"
            measure $r gm "gm convert $P.$ext -compress None out.tga"
            # vips has no Targa writer.
            measure $r netpbm "pamtotga $P.$ext >out.tga"
        }
    done
    for P in $G $M; do
        k=grey && [ $P = $M ] && k=col
        np=$n && [ $k = col ] && np=$((3 * n))
        r=gif_decode_$k$s && want "$r" && {
            row $r "GIF decode ($k): GIF to raw pixels" $(($(bytes_of "$cache/$P.GIF") + np))
            gradix $r "GLOAD $P"
            measure $r convert "'$im' $P.GIF out.pnm"
            measure $r gm "gm convert $P.GIF out.pnm"
            measure $r vips "vips copy $P.GIF out.v"
            measure $r netpbm "giftopnm $P.GIF >out.pnm"
            measure $r giflib "gif2rgb -1 -o out.rgb $P.GIF"
        }
    done
    r=gif_encode_grey$s && want "$r" && {
        row $r "GIF encode (grey): raw pixels to GIF" $((3 * n + $(bytes_of "$cache/$G.GIF")))
        gradix $r "RLOAD $G $s $s MONO;GSAVE OUT"
        measure $r convert "'$im' $G.PGM out.gif"
        measure $r gm "gm convert $G.PGM out.gif"
        measure $r vips "vips copy $G.PGM out.gif"
        measure $r netpbm "pamtogif $G.PGM >out.gif"
    }
    # PNG and JPEG: the file to raw pixels and back, gradix through its plane files, the peers to and from PPM.
    # Pillow runs as the system's Python has it. The JPEG saves are at quality 90, the PNG ones at zlib's level 6.
    pil="/usr/bin/python3 -c"
    declare -A coded=([png_load_col]="COL$s.PNG|PNG load (colour)" [png_load_adam]="ADAM$s.PNG|PNG load (colour, Adam7)"
        [jpeg_load_col]="COL$s.JPG|JPEG load (colour)" [jpeg_load_prog]="PROG$s.JPG|JPEG load (colour, progressive)")
    for k in png_load_col png_load_adam jpeg_load_col jpeg_load_prog; do
        r=$k$s && want "$r" || continue
        F=${coded[$k]%%|*}
        row $r "${coded[$k]#*|}: file to raw pixels" $(($(bytes_of "$cache/$F") + 3 * n))
        gradix $r "LOAD $F"
        measure $r convert "'$im' $F out.ppm"
        measure $r vips "vips copy $F out.v"
        measure $r pillow "$pil \"from PIL import Image; Image.MAX_IMAGE_PIXELS = None; Image.open('$F').save('out.ppm')\""
    done
    r=png_save_col$s && want "$r" && {
        row $r "PNG save (colour): raw pixels to PNG" $((3 * n + $(bytes_of "$cache/COL$s.PNG")))
        gradix $r "RLOAD $C $s $s;SAVE OUT.PNG"
        measure $r convert "'$im' $C.PPM -define png:compression-level=6 out.png"
        measure $r vips "vips copy $C.PPM out.png[compression=6]"
        measure $r pillow "$pil \"from PIL import Image; Image.MAX_IMAGE_PIXELS = None; Image.open('$C.PPM').save('out.png')\""
    }
    r=jpeg_save_col$s && want "$r" && {
        row $r "JPEG save (colour): raw pixels to JPEG" $((3 * n + $(bytes_of "$cache/COL$s.JPG")))
        gradix $r "RLOAD $C $s $s;SAVE OUT.JPG 90"
        measure $r convert "'$im' $C.PPM -quality 90 out.jpg"
        measure $r vips "vips copy $C.PPM out.jpg[Q=90]"
        measure $r pillow "$pil \"from PIL import Image; Image.MAX_IMAGE_PIXELS = None; Image.open('$C.PPM').save('out.jpg', quality=90)\""
    }
    # One-image operations on the colour picture: raw planes in, the result as raw planes out (gradix) or as PPM
    # (peers, read from PPM). The byte counts are gradix's passes: load, the command, save.
    op() { # name label gradix-command bytes convert gm vips netpbm
        r=$1$s && want "$r" || return 0
        row $r "$2" "$4"
        gradix $r "RLOAD $C $s $s;$3;RSAVE OUT"
        [ -n "$5" ] && measure $r convert "'$im' $C.PPM $5 out.ppm"
        [ -n "$6" ] && measure $r gm "gm convert $C.PPM $6 out.ppm"
        [ -n "$7" ] && measure $r vips "$7"
        [ -n "$8" ] && measure $r netpbm "$8"
        return 0
    }
    sharpen='-1 -1 -1 -1 9 -1 -1 -1 -1'
    printf '3 3 1 0\n-1 -1 -1\n-1 9 -1\n-1 -1 -1\n' >"$scratch/sharpen.mat"
    printf '3 3 9 0\n1 1 1\n1 1 1\n1 1 1\n' >"$scratch/smooth.mat"
    op transform "TRANSFORM (BRIGHTEN 20): add 20, clamped" "BRIGHTEN 20;TRANSFORM" $((18 * n)) \
        "-evaluate Add 7.8431%" "-operator All Add 7.8431%" "vips linear $C.PPM out.ppm 1 20 --uchar" \
        "pamfunc -adder=20 $C.PPM >out.ppm"
    # Twenty stacked point transforms cost what one does: they are composed into the tables first.
    op transform20_ "TRANSFORM after 20 point transforms" \
        "$(for i in 1 2 3 4; do printf 'BRIGHTEN 10;CONTRAST 20;GAMMA 1.2;NEGATE;DARKEN 5;'; done)TRANSFORM" \
        $((18 * n)) "" "" "" ""
    op gray "GRAY: colour to one luma plane" "GRAY" $((12 * n)) \
        "-grayscale Rec601Luma" "-colorspace Gray" "vips colourspace $C.PPM out.pgm b-w" "ppmtopgm $C.PPM >out.pgm"
    op sharpen "SHARPEN: 3x3 Laplacian 9a - N" "SHARPEN" $((18 * n)) \
        "-morphology Convolve '3x3: ${sharpen// /,}'" "-convolve ${sharpen// /,}" \
        "vips conv $C.PPM out.ppm sharpen.mat --precision integer" "pnmconvol -matrix='-1,-1,-1;-1,9,-1;-1,-1,-1' $C.PPM >out.ppm"
    op smooth "SMOOTH: 3x3 mean" "SMOOTH" $((18 * n)) \
        "-morphology Convolve Square:1" "-convolve 1,1,1,1,1,1,1,1,1" \
        "vips conv $C.PPM out.ppm smooth.mat --precision integer" "pnmconvol -matrix='1,1,1;1,1,1;1,1,1' -normalize $C.PPM >out.ppm"
    op median "MEDIAN: 3x3 median" "MEDIAN" $((18 * n)) \
        "-statistic Median 3x3" "-median 1" "vips rank $C.PPM out.ppm 3 3 4" ""
    op half "RESCALE 0.5: area average" "RESCALE 0.5" $((45 * n / 4)) \
        "-scale 50%" "-scale 50%" "vips resize $C.PPM out.ppm 0.5 --kernel linear" "pamscale 0.5 $C.PPM >out.ppm"
    op double "RESCALE 2: linear interpolation" "RESCALE 2" $((45 * n)) \
        "-filter Triangle -resize 200%" "-filter Triangle -resize 200%" \
        "vips resize $C.PPM out.ppm 2 --kernel linear" "pamscale 2 -filter=triangle $C.PPM >out.ppm"
    op rotate "ROTATE: quarter turn" "ROTATE" $((18 * n)) \
        "-rotate 90" "-rotate 90" "vips rot $C.PPM out.ppm d90" "pamflip -cw $C.PPM >out.ppm"
    op map "MAKEPAL + MAP: 256 colours, no dither" "MAKEPAL;MAP" $((15 * n)) \
        "+dither -colors 256" "+dither -colors 256" "vips copy $C.PPM 'out.png[palette,dither=0,compression=1]'" \
        "pnmquant -nofs 256 $C.PPM >out.ppm"
    op dither "MAKEPAL + MAP: 256 colours, DITHER" "SET DITHER TRUE;MAKEPAL;MAP" $((15 * n)) \
        "-dither FloydSteinberg -colors 256" "-dither -colors 256" \
        "vips copy $C.PPM 'out.png[palette,dither=1,compression=1]'" "pnmquant -fs 256 $C.PPM >out.ppm"
    two() { # name label gradix-command convert gm vips netpbm
        r=$1$s && want "$r" || return 0
        row $r "$2" $((27 * n))
        gradix $r "RLOAD $C $s $s;RLOAD $C $s $s;$3;RSAVE OUT"
        measure $r convert "'$im' $C.PPM $C.PPM $4 out.ppm"
        measure $r gm "$5"
        measure $r vips "$6"
        measure $r netpbm "$7"
    }
    two add "ADD: sum clamped at 255" ADD "-compose Plus -composite" "gm composite -compose Plus $C.PPM $C.PPM out.ppm" \
        "vips add $C.PPM $C.PPM t.v && vips cast t.v out.ppm uchar" "pamarith -add $C.PPM $C.PPM >out.ppm"
    two average "AVERAGE: mean of the two" AVERAGE "-evaluate-sequence Mean" "gm convert $C.PPM $C.PPM -average out.ppm" \
        "vips add $C.PPM $C.PPM t.v && vips linear t.v out.ppm 0.5 0 --uchar" "pamarith -mean $C.PPM $C.PPM >out.ppm"
done
# The sweep: gradix alone (default thread count) on growing pictures, its rows in a table of their own.
declare -A sweeps=(
    [copy]="RLOAD COL# # #;RSAVE OUT"
    [transform]="RLOAD COL# # #;BRIGHTEN 20;TRANSFORM;RSAVE OUT"
    [sharpen]="RLOAD COL# # #;SHARPEN;RSAVE OUT"
    [map]="RLOAD COL# # #;MAKEPAL;MAP;RSAVE OUT"
)
sweep_rows=(copy transform sharpen map)
for s in $sweep; do
    for k in "${sweep_rows[@]}"; do
        want "sweep_$k" || continue
        tr ';' '\n' <<<"${sweeps[$k]//\#/$s}" >"$cache/sweep_$k$s.gx"
        measure "sweep_$k$s" gradix "unset TMP TMPDIR GX_THREADS; INIT= GX_VIDEO=none exec '$gx' -S '$cache/sweep_$k$s.gx'"
    done
done
rm -f "$scratch"/out* "$scratch"/OUT* "$scratch"/t.v

# The table: one line per row; a peer's cell is its time, peak RSS and gradix's time divided by its time.
peers=(convert gm vips netpbm giflib pillow)
cell() { # row program
    local t=${ms[$1,$2]:-}
    [ -z "$t" ] && echo "-" && return
    [[ $t =~ ^[0-9]+$ ]] || { echo "$t" && return; }
    local g=${ms[$1,gradix]:-} ratio=""
    [[ $2 != gradix* ]] && [[ $g =~ ^[0-9]+$ ]] && ratio=$(awk -v a="$g" -v b="$t" 'BEGIN { printf " x%.2f", a / (b ? b : 1) }')
    echo "$t ms ${mib[$1,$2]} MiB$ratio"
}
{
    echo "Machine: $(nproc) cores, $(awk '/model name/ { sub(/.*: /, ""); print; exit }' /proc/cpuinfo)"
    echo "Median of $runs runs, less the harness's $overhead ms of process start; peak RSS the largest of the runs. Peer cells: time, RSS, gradix time / peer time."
    echo "limit: gradix's bytes read + written, at the rate of cat through the page cache; gradix cell: x its time / limit."
    echo
    echo "gradix: its default thread count (one per core); gradix 1 thread: GX_THREADS=1, with its time / gradix's time."
    echo
    echo "| row | operation | limit | gradix | gradix 1 thread | convert | gm | vips | netpbm | giflib | pillow |"
    echo "|---|---|---|---|---|---|---|---|---|---|---|"
    for r in "${rows[@]}"; do
        s=${rsize[$r]}
        lim=$(awk -v b="${moved[$r]}" -v k="${rate[$s]}" 'BEGIN { printf "%.0f", b / k }')
        g=$(cell "$r" gradix)
        [[ ${ms[$r,gradix]:-} =~ ^[0-9]+$ ]] && g="$g x$(awk -v a="${ms[$r,gradix]}" -v b="$lim" 'BEGIN { printf "%.2f", a / (b ? b : 1) }')"
        one=$(cell "$r" gradix1)
        [[ ${ms[$r,gradix1]:-} =~ ^[0-9]+$ && ${ms[$r,gradix]:-} =~ ^[0-9]+$ ]] &&
            one="$one x$(awk -v a="${ms[$r,gradix1]}" -v b="${ms[$r,gradix]}" 'BEGIN { printf "%.2f", a / (b ? b : 1) }')"
        line="| $r | ${label[$r]} | $lim ms | $g | $one"
        for p in "${peers[@]}"; do line="$line | $(cell "$r" "$p")"; done
        echo "$line |"
    done
    if [ -n "$sweep" ]; then
        echo
        echo "Size sweep (gradix, default thread count): median time, peak RSS, and nanoseconds per pixel of the picture."
        echo
        line="| side | pixels"
        for k in "${sweep_rows[@]}"; do line="$line | $k: ${sweeps[$k]//\#/N}"; done
        echo "$line |"
        echo "|---|---$(for k in "${sweep_rows[@]}"; do printf '|---'; done)|"
        for s in $sweep; do
            line="| $s | $((s * s))"
            for k in "${sweep_rows[@]}"; do
                t=${ms[sweep_$k$s,gradix]:-}
                if [[ $t =~ ^[0-9]+$ ]]; then
                    line="$line | $t ms ${mib[sweep_$k$s,gradix]} MiB $(awk -v t="$t" -v n=$((s * s)) 'BEGIN { printf "%.1f ns/px", t * 1e6 / n }')"
                else
                    line="$line | ${t:--}"
                fi
            done
            echo "$line |"
        done
    fi
} | tee "${BENCH_OUT:-/dev/null}"
