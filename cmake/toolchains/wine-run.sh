#!/bin/sh
# wine-run.sh <prefix> <wine loader> <program.exe> [arguments...]
#
# Runs a Windows program of the build under wine, as the tests and the demo
# of the Windows builds do (Debian's loaders: wine64 for the 64-bit build,
# wine for the 32-bit one, both in /usr/lib/wine): in a wine prefix of the
# build tree's own (made at the first run; concurrent first runs wait for
# it), without wine's own diagnostics, and without the Mono and Gecko
# installers, which no program here needs.  The program's exit status is
# the script's.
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
