#!/usr/bin/env bash
# Registration-free activation: a host whose application manifest depends on the assembly
# Tarnix.sxs creates every class by class identity and by both program identifiers and calls
# each late-bound, in a prefix where nothing of the library is registered, and registers
# nothing by doing so. A host manifest that names another version of the assembly gets the
# loader's error and classes that are not there, not a crash.
source "$(dirname "$0")/common.sh" "$1"
tarnix_session
nothing_registered "before the host ran"

out=$("$winrun" "$build/sxs_host.exe" </dev/null 2>&1 | tr -d '\r')
rc=$?
[ $rc -eq 0 ] && [ "$(printf '%s\n' "$out" | tail -n 1)" = OK ] || fail "host (exit $rc): $out"
# No HKCR\CLSID\{...} of a class, no program identifier, type library or interface, in either view.
nothing_registered "after the host ran"

# The same host and assembly in a folder of their own, the host's manifest naming 9.9.9.9.
other=$build/deploy/other-version
rm -rf "$other" && mkdir -p "$other"
cp "$build/sxs_host.exe" "$build/Tarnix.dll" "$build/Tarnix.sxs.manifest" "$other/"
sed 's/name="Tarnix.sxs" version="[^"]*"/name="Tarnix.sxs" version="9.9.9.9"/' "$build/sxs_host.exe.manifest" \
  >"$other/sxs_host.exe.manifest"
grep -q 'version="9.9.9.9"' "$other/sxs_host.exe.manifest" || fail "no other version in the host manifest"
out=$(WINEDEBUG=-all,fixme+actctx "$winrun" "$other/sxs_host.exe" --unavailable </dev/null 2>&1 | tr -d '\r')
rc=$?
[ $rc -eq 0 ] || fail "host with another version (exit $rc): $out"
printf '%s\n' "$out" | grep -q 'Could not find dependent assembly L"Tarnix.sxs" (9.9.9.9)' ||
  fail "no loader error for version 9.9.9.9: $out"
[ "$(printf '%s\n' "$out" | grep -c 'CoCreateInstance 0x80040154')" -eq 4 ] ||
  fail "classes of another version are not 'class not registered': $out"

verdict "registration-free activation"
