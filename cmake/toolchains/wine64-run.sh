#!/bin/sh
# wine64-run.sh <prefix> <wine64> <program.exe> [arguments...]
#
# Runs a 64-bit Windows program of the build under wine64, as the tests and
# the demo of the Windows build do: in a wine prefix of the build tree's own
# (made at the first run; concurrent first runs wait for it), without wine's
# own diagnostics, and without the Mono and Gecko installers, which no
# program here needs.  The program's exit status is the script's.
set -eu
prefix=$1
wine=$2
shift 2
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
      "$wine" wineboot --init >/dev/null 2>&1 || true
      "$(dirname "$wine")/wineserver" -w 2>/dev/null || true
    fi
  ) 9>"$prefix.lock"
fi
exec "$wine" "$@"
