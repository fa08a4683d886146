#!/bin/sh
# An installation under a prefix other than the configured one: the program finds its help file in the
# share directory beside its bin directory, and print_preview and the manual page are installed with it.
#   check_install.sh CMAKE BUILD_DIR
set -eu
cmake=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
for f in bin/gradix bin/print_preview share/gradix/GX.HLP share/man/man1/gradix.1; do
    [ -f "$work/prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
# Moved after installing, and run from a directory without a help file of its own.
mv "$work/prefix" "$work/moved"
mkdir "$work/elsewhere"
printf 'HELP LOAD\n' >"$work/elsewhere/help.gx"
out=$(cd "$work/elsewhere" && env -u TMP INIT= GX_VIDEO=none "$work/moved/bin/gradix" -S help.gx </dev/null)
case $out in
*"LOAD (Command):"*) ;;
*) echo "HELP LOAD in the installed program printed:"; echo "$out"; exit 1 ;;
esac
