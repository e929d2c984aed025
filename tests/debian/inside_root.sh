#!/bin/bash
# The part of root_test.sh that runs inside the fresh root, as root: the tree is in /src, the
# packages in /debs/previous and /debs/current.
set -euo pipefail
cd /src
# The root has no /dev/pts for dpkg's terminal log.
apt() { apt-get -o Dpkg::Use-Pty=0 -y -qq "$@" >/dev/null; }
step() { echo "== $*"; }
fail() { echo "FAILED: $*" >&2; exit 1; }

# Every path of the root but the test's own folders, the kernel's, and apt's and the logs'
# caches, which any use of apt changes.
snapshot() {
  find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /tmp -o -path /src -o -path /debs \
    -o -path /var/cache -o -path /var/log -o -path /var/lib/apt -o -path /root/.cache \) -prune -o -print | sort
}
same_as() {
  snapshot >/tmp/now
  if ! diff "$1" /tmp/now >/tmp/difference; then
    cat /tmp/difference >&2
    fail "$2 left the root changed"
  fi
}
# The tool (the one on PATH, or $1), and a C program of the API built with pkg-config alone.
use() {
  [ "$("${1:-tarnix}" code power High)" = 2 ] || fail "${1:-tarnix} code power High"
  cc -std=c99 -Wall -Werror $(pkg-config --cflags tarnix) -o /tmp/capi_test tests/without_ptys/capi_test.c \
    $(pkg-config --libs tarnix)
  /tmp/capi_test >/dev/null || fail "the C program of the API"
}

step "the native set alone"
scripts/bootstrap native >/dev/null
if dpkg-query -W -f='${Package}\n' | grep -E '^(wine|mingw|g\+\+-mingw|libwine|xvfb|wixl|googletest)'; then
  fail "the native set brought the packages above"
fi
snapshot >/tmp/fresh

step "make install and make uninstall to /usr/local"
make install JOBS="$JOBS" >/dev/null
ldconfig
use
[ "$(readlink -f "$(command -v tarnix)")" = /usr/local/bin/tarnix ] || fail "not the tool of /usr/local"

step "make install and make uninstall to a prefix that holds a file of the user's"
mkdir -p /opt/radio/lib
echo mine >/opt/radio/lib/notes.txt
snapshot >/tmp/with_notes
make install PREFIX=/opt/radio >/dev/null
PKG_CONFIG_PATH=/opt/radio/lib/pkgconfig LD_LIBRARY_PATH=/opt/radio/lib use /opt/radio/bin/tarnix
make uninstall PREFIX=/opt/radio >/dev/null
same_as /tmp/with_notes "make uninstall PREFIX=/opt/radio"
[ "$(cat /opt/radio/lib/notes.txt)" = mine ] || fail "the user's file"
rm -r /opt/radio

step "make install PREFIX=/usr takes the multiarch folder"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
make install PREFIX=/usr DESTDIR=/tmp/stage >/dev/null
[ -e "/tmp/stage/usr/lib/$multiarch/libtarnix.so.1" ] || fail "no /usr/lib/$multiarch/libtarnix.so.1"
[ "$(readlink -m "$(pkg-config --variable=libdir "/tmp/stage/usr/lib/$multiarch/pkgconfig/tarnix.pc")")" = \
  "/tmp/stage/usr/lib/$multiarch" ] || fail "tarnix.pc's libdir"
[ ! -e /tmp/stage/usr/share/tarnix/install_manifest.txt ] || fail "a staged install wrote a manifest"
rm -r /tmp/stage

step "the Python recipe of docs/python.md, as written"
recipe=$(awk '/offline:/ { found = 1; next } found && /^```sh/ { inside = 1; next } inside && /^```/ { exit } inside' docs/python.md)
[ -n "$recipe" ] || fail "no recipe in docs/python.md"
bash -euxc "$recipe" >/tmp/recipe.log 2>&1 || { cat /tmp/recipe.log >&2; fail "the recipe"; }
~/radio/bin/python -c 'import tarnix; assert tarnix.code("power", "High") == 2, tarnix.code("power", "High")' ||
  fail "tarnix.code in the recipe's environment"
rm -r ~/radio
make uninstall PREFIX="$HOME/.local" >/dev/null
make uninstall >/dev/null
ldconfig
same_as /tmp/fresh "make install and make uninstall"

step "the packages of the earlier version"
apt install /debs/previous/*.deb
use
python3 -c 'import tarnix; assert tarnix.code("power", "High") == 2'
[ "$(dpkg-query -W -f='${Version}' libtarnix1)" = "$VERSION~prev" ] || fail "the earlier version is not installed"

step "the upgrade to this version's"
apt install /debs/current/*.deb
for package in libtarnix1 libtarnix-dev tarnix python3-tarnix; do
  [ "$(dpkg-query -W -f='${Version}' $package)" = "$VERSION" ] || fail "$package was not upgraded"
done
use
python3 -c 'import tarnix; assert tarnix.code("power", "High") == 2'

step "remove, then purge"
apt remove libtarnix1 libtarnix-dev tarnix python3-tarnix
[ ! -e /usr/bin/tarnix ] || fail "the tool stayed after remove"
# Packages without configuration are gone at remove already; dpkg purges whatever is left.
dpkg --purge libtarnix1 libtarnix-dev tarnix python3-tarnix >/dev/null 2>&1
if dpkg-query -W -f='${Package} ${Status}\n' libtarnix1 libtarnix-dev tarnix python3-tarnix 2>/dev/null | grep -v 'not-installed$'; then
  fail "the packages above are still known to dpkg"
fi
rm -f /tmp/capi_test
same_as /tmp/fresh "the packages"
echo "installed, used, upgraded, removed and purged without a trace"
