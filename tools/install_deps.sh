#!/bin/sh
# Installs the Debian packages the build needs when run as root; otherwise names the one command to run.
missing=""
for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null || exit 1
    exit 0
fi
echo "Missing packages. Install them with:"
echo "  sudo apt-get install$missing"
exit 1
