#!/usr/bin/env bash
# TRANSFORM against one plain pass over the planes: a large colour image is loaded (one read of its raw planes,
# one write of the plane files) and then transformed after one and after twenty stacked point transforms.
# The transform's share is the time beyond the load; it should be close to the load's time and the same for
# one or twenty transforms, since the tables are composed first and applied in one pass.
#   bench/transform.sh GRADIX_BINARY [WIDTH HEIGHT]
set -eu
gradix=$(realpath "$1")
width=${2:-4000}
height=${3:-3000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
for p in r8 g8 b8; do head -c $((width * height)) /dev/urandom >big.$p; done

echo "RLOAD BIG $width $height" >load.gx
{ cat load.gx; echo "BRIGHTEN 10"; echo "TRANSFORM"; } >one.gx
{
    cat load.gx
    for i in 1 2 3 4; do echo "BRIGHTEN 10"; echo "CONTRAST 20"; echo "GAMMA 1.2"; echo "NEGATE"; echo "DARKEN 5"; done
    echo "TRANSFORM"
} >twenty.gx

# Best of three runs, in milliseconds.
best() {
    local best=""
    for _ in 1 2 3; do
        local start end
        start=$(date +%s%N)
        env -u TMP INIT= GX_VIDEO=none "$gradix" -S "$1" </dev/null >/dev/null
        end=$(date +%s%N)
        local ms=$(((end - start) / 1000000))
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    echo "$best"
}

load=$(best load.gx)
one=$(best one.gx)
twenty=$(best twenty.gx)
echo "image ${width}x${height}, 3 planes"
echo "load (read raw planes, write plane files once): ${load} ms"
echo "TRANSFORM after 1 point transform:              $((one - load)) ms"
echo "TRANSFORM after 20 point transforms:            $((twenty - load)) ms"
