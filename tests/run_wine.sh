#!/bin/sh
# Runs the black-box suite against build-win/burrow.exe under Wine, in a
# fresh prefix that is removed afterwards. Extra arguments go to node --test
# (test files; default: all of tests/blackbox/). Exit status: node's.
#
# Wine 8 differs from Windows in ways the suite must not see:
# - it sets SystemRoot to C:\windows in every process it starts, whatever the
#   caller passed, and its own tasklist.exe prints nothing; so the stand-ins
#   built beside burrow.exe replace tasklist.exe and rundll32.exe in the
#   prefix's System32, made to load instead of Wine's own;
# - it overrides LOCALAPPDATA, APPDATA, TEMP and TMP from the prefix's
#   registry; those entries are removed so the values each test passes reach
#   the program (TEMP and TMP by way of WINETEMP and WINETMP, which the
#   harness sets).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
bin=${BURROW_BIN:-$root/build-win/burrow.exe}
case $bin in /*) ;; *) bin=$PWD/$bin ;; esac
wine=${BURROW_WINE:-/usr/lib/wine/wine64}
standins=$(dirname "$bin")
for f in "$bin" "$standins/tasklist.exe" "$standins/rundll32.exe"; do
  [ -f "$f" ] || { echo "run_wine.sh: $f missing: build build-win first" >&2; exit 1; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/burrow-wine.XXXXXX")
export WINEPREFIX="$tmp/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT INT TERM

"$wine" wineboot --init >/dev/null 2>&1
"$wineserver" -w
"$wineserver" -p  # one server for the whole run, not one per test program

reg() { "$wine" reg "$@" >/dev/null 2>&1; }
reg delete 'HKCU\Volatile Environment' /v LOCALAPPDATA /f || true
reg delete 'HKCU\Volatile Environment' /v APPDATA /f || true
# Likewise TEMP and TMP, which then come from WINETEMP and WINETMP.
for v in TEMP TMP; do
  reg delete 'HKCU\Environment' /v $v /f || true
  reg delete 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' /v $v /f || true
done
mkdir "$tmp/temp"
export WINETEMP="Z:$(printf '%s' "$tmp/temp" | tr / '\\')"
export WINETMP="$WINETEMP"
for p in tasklist rundll32; do
  cp "$standins/$p.exe" "$WINEPREFIX/drive_c/windows/system32/$p.exe"
  reg add 'HKCU\Software\Wine\DllOverrides' /v "$p.exe" /d native /f
done

cd "$root"
if [ $# -eq 0 ]; then set -- tests/blackbox/; fi
status=0
BURROW_BIN="$bin" BURROW_WINE="$wine" BURROW_WINE_SYSTEM32="$WINEPREFIX/drive_c/windows/system32" \
  node --test --test-concurrency="${BURROW_WINE_JOBS:-3}" "$@" || status=$?
exit $status
