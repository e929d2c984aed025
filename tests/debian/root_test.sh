#!/bin/bash
# The native side in a fresh Debian root, as a Linux user and a packager meet it:
#  1. scripts/bootstrap native installs what the build needs, and no Wine or cross-compiler;
#  2. make install and make uninstall, to /usr/local and to a prefix that holds a file of the
#     user's, leave nothing behind; the Python recipe of docs/python.md works as written;
#  3. the Debian packages of an earlier version install and work, upgrade to this version's,
#     work, and remove and purge without a trace.
# The root comes from Debian's archive once (mmdebstrap, kept in the build folder); the
# packages are built here with make deb's script, lintian included.
set -euo pipefail
# A root of its own, chroot and mounts take root: a user runs it through sudo, as bootstrap.
if [ "$(id -u)" -ne 0 ]; then
  exec sudo -n env JOBS="${JOBS:-4}" bash "$0" "$@"
fi
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
export JOBS=${JOBS:-4}

root_tar=$build/debian-root/bookworm-minbase.tar
if [ ! -f "$root_tar" ]; then
  mkdir -p "$(dirname "$root_tar")"
  # The archive the machine's apt uses.
  sources=()
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && sources+=("$file")
  done
  mmdebstrap --quiet --format=tar --variant=minbase --skip=check/empty bookworm "$root_tar.part" "${sources[@]}"
  mv "$root_tar.part" "$root_tar"
fi

work=$(mktemp -d /tmp/tarnix-root-XXXXXX)
trap 'rm -rf "$work"' EXIT
version=$(sed -n '1s/^tarnix (\([^)]*\)).*/\1/p' "$source/debian/changelog")
# The version's one source: the header's three numbers.
upstream=$(for part in MAJOR MINOR PATCH; do
  sed -n "s/^#define TARNIX_VERSION_$part \([0-9]*\)$/\1/p" "$source/include/tarnix/tarnix.h"
done | paste -sd.)
[ "$version" = "$upstream" ] || {
  echo "debian/changelog is at $version, the build at $upstream: add a changelog entry for $upstream" >&2
  exit 1
}
"$source/scripts/deb" "$work/debs/previous" "$version~prev" >/dev/null
"$source/scripts/deb" "$work/debs/current" >/dev/null

mkdir "$work/root"
tar -C "$work/root" -xf "$root_tar"
cp /etc/resolv.conf "$work/root/etc/resolv.conf"
mkdir "$work/root/src"
(cd "$source" && git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
  [ -e "$f" ] && printf '%s\0' "$f"
done | tar --null -T - -cf -) | tar -C "$work/root/src" -xf -
mv "$work/debs" "$work/root/debs"
cp "$source/tests/debian/inside_root.sh" "$work/root/inside_root.sh"

# The root's /proc lives in a mount namespace of the test's own, which ends with it.
unshare --mount --propagation private bash -c '
  set -e
  mount -t proc proc "$1/proc"
  chroot "$1" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 JOBS="$2" VERSION="$3" /bin/bash /inside_root.sh
' inner "$work/root" "$JOBS" "$version"
