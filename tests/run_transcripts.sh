#!/usr/bin/env bash
# Runs every transcript case: a script, the files it needs and the exact bytes expected on standard output.
#   run_transcripts.sh [--samples | --no-samples] GRADIX_BINARY CASES_DIR [CASE_NAME...]
# --samples runs only the cases that use the sample files and exits 77 (skipped) when those are not there;
# --no-samples runs only the others.
set -u
only=all
case ${1:-} in
--samples) only=samples && shift ;;
--no-samples) only=others && shift ;;
esac
gradix=$(realpath "$1")
cases=$2
shift 2
export GRADIX="$gradix"
# The sample files: GX_TESTDATA names their folder, by default the one beside the source tree. A case with a
# `samples` file uses those it lists (as $TESTDATA/NAME) and is skipped when one of them is not there.
export TESTDATA=$(realpath -m "${GX_TESTDATA:-$(dirname "$(realpath "$0")")/../../shared/testdata}")
samples_missing() {
    local name
    while read -r name; do
        [ -z "$name" ] || [ -f "$TESTDATA/$name" ] || return 0
    done <"$1"
    return 1
}
pass=0
fail=0
skipped=0
names=("$@")
[ ${#names[@]} -gt 0 ] || names=($(ls "$cases"))
for name in "${names[@]}"; do
    dir="$cases/$name"
    [ -f "$dir/script.gx" ] || [ -f "$dir/stdin" ] || continue
    [ -f "$dir/samples" ] && [ $only = others ] && continue
    [ -f "$dir/samples" ] || [ $only != samples ] || continue
    if [ -f "$dir/samples" ] && samples_missing "$dir/samples"; then
        skipped=$((skipped + 1))
        continue
    fi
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
    status=$?
    # The exit status: an optional `status` file, else 1 after a script that ended with the message of a
    # command-line script that returned error, and 0 otherwise.
    expected_status=0
    if [ -f "$dir/status" ]; then
        expected_status=$(cat "$dir/status")
    elif [ "$(tail -n 1 "$dir/expected.out")" = "$(printf 'Program "script.gx" returned error.\r')" ]; then
        expected_status=1
    fi
    ok=1
    if ! cmp -s "$work/.actual" "$dir/expected.out"; then
        ok=0
        echo "--- $name: output differs (expected | actual)"
        diff <(od -c "$dir/expected.out") <(od -c "$work/.actual") | head -20
    fi
    if [ "$status" != "$expected_status" ]; then
        ok=0
        echo "--- $name: exit status $status, expected $expected_status"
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
[ $skipped = 0 ] || echo "transcripts: $skipped cases skipped, their sample files are not in $TESTDATA (GX_TESTDATA)"
[ $fail = 0 ] || exit 1
[ $skipped = 0 ] || [ $pass != 0 ] || exit 77
