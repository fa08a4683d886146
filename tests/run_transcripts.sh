#!/usr/bin/env bash
# Runs every transcript case: a script, the files it needs and the exact bytes expected on standard output.
#   run_transcripts.sh GRADIX_BINARY CASES_DIR [CASE_NAME...]
set -u
gradix=$(realpath "$1")
cases=$2
shift 2
export GRADIX="$gradix"
export TESTDATA=$(realpath "$(dirname "$0")/../../shared/testdata")
pass=0
fail=0
names=("$@")
[ ${#names[@]} -gt 0 ] || names=($(ls "$cases"))
for name in "${names[@]}"; do
    dir="$cases/$name"
    [ -f "$dir/script.gx" ] || [ -f "$dir/stdin" ] || continue
    work=$(mktemp -d)
    cp -r "$dir/." "$work/"
    if [ -f "$dir/setup.sh" ] && ! (cd "$work" && bash ./setup.sh >"$work/.setup.log" 2>&1); then
        echo "--- $name: setup.sh failed"
        fail=$((fail + 1))
        continue
    fi
    args=()
    [ -f "$dir/args" ] && read -r -a args <"$dir/args"
    # A case with a stdin file is typed at the prompt; otherwise its script runs as a command-line script.
    input=/dev/null
    run=(-S script.gx)
    [ -f "$dir/stdin" ] && input="$work/stdin" && run=()
    # Optional `limits` file: ulimit options for gradix alone (-f 64: no file beyond 64 KiB, a full disk).
    limits=()
    [ -f "$dir/limits" ] && read -r -a limits <"$dir/limits"
    (cd "$work" && { [ ${#limits[@]} = 0 ] || ulimit "${limits[@]}"; } &&
        env -u TMP -u TMPDIR INIT= GX_VIDEO=none "$gradix" "${run[@]}" "${args[@]}" \
        <"$input" >"$work/.actual" 2>"$work/.stderr")
    ok=1
    if ! cmp -s "$work/.actual" "$dir/expected.out"; then
        ok=0
        echo "--- $name: output differs (expected | actual)"
        diff <(od -c "$dir/expected.out") <(od -c "$work/.actual") | head -20
    fi
    if [ $ok = 1 ] && [ -f "$dir/check.sh" ]; then
        if ! (cd "$work" && bash ./check.sh); then
            ok=0
            echo "--- $name: check.sh failed"
        fi
    fi
    if [ $ok = 1 ]; then
        pass=$((pass + 1))
        rm -rf "$work"
    else
        fail=$((fail + 1))
        echo "    (kept $work)"
    fi
done
echo "transcripts: $pass passed, $fail failed"
[ $fail = 0 ]
