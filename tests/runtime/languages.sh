#!/usr/bin/env bash
# The runtime tests named Language* under five languages, one after the other in the build's
# prefix: Wine takes the ANSI code page of each process from LANG (the locales come from
# scripts/bootstrap), and each run checks that it got the one it asked for.
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
export TARNIX_BUILD=$build  # its own Wine prefix (scripts/wine-env)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/wine-env"
source "$here/lib/gtest.sh"
tarnix_session "$build/Tarnix.dll"
failed=0
for language in ja_JP.UTF-8:932 ru_RU.UTF-8:1251 el_GR.UTF-8:1253 tr_TR.UTF-8:1254 de_DE.UTF-8:1252; do
  locale=${language%%:*}
  code_page=${language##*:}
  if ! locale -a | grep -qix "$(echo "${locale%%.*}" | tr -d '-').utf8"; then
    echo "FAIL $locale: the locale is missing (scripts/bootstrap generates it)"; failed=1; continue
  fi
  out=$(LANG=$locale LC_ALL=$locale TARNIX_CODE_PAGE=$code_page wine "$build/runtime.exe" \
    --gtest_filter='Language*' </dev/null 2>&1)
  if [ $? -eq 0 ] && gtest_ran "$out" >/dev/null; then
    echo "$locale (code page $code_page): $(printf '%s\n' "$out" | tr -d '\r' | grep '^\[  PASSED  \]')"
  else
    echo "FAIL $locale (code page $code_page):"; printf '%s\n' "$out"; failed=1
  fi
done
[ $failed -eq 0 ]
