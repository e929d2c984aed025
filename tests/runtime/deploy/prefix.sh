#!/usr/bin/env bash
# prefix.sh BUILD: a fresh prefix for the build's deployment tests, where nothing is registered.
# prefix.sh BUILD stop: ends its Wine server and display after them.
source "$(dirname "$0")/common.sh" "$1"
tarnix_stop
[ "${2:-}" = stop ] && exit 0
rm -rf "$build/wine-deploy"
tarnix_session
[ -f "$WINEPREFIX/system.reg" ] || { echo "FAIL: no prefix at $WINEPREFIX"; exit 1; }
echo "fresh prefix $WINEPREFIX"
