#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers and runs every test
# with Debian's reference BLAS and LAPACK; ends with the wall time of each
# build (configure included) and of each run of the tests.
#
#   scripts/test.sh             the tests with the reference libraries
#   scripts/test.sh --openblas  then builds the release preset (optimised,
#                               no sanitizers) and runs every test again on
#                               it with OpenBLAS's libblas.so.3 and
#                               liblapack.so.3 (single-threaded): both
#                               optimisation levels and both BLAS
#                               libraries, without a third run
#   scripts/test.sh --windows   also builds the two Windows DLLs (presets
#                               windows-x86_64 and windows-i686) with their
#                               tests, runs the whole 64-bit suite under
#                               wine64 and checks both DLLs' exports (the
#                               32-bit Windows programs cannot run here)
#   scripts/test.sh --i386      also builds the library and its tests for
#                               32-bit Linux (preset linux-i386) and runs
#                               them under qemu-i386
#   scripts/test.sh --only ...  the named extra builds without the
#                               sanitizer build (e.g. --only --windows)
#
# Each run of the Linux tests puts its libraries first on the library path,
# whichever Debian's alternatives select for libblas.so.3 and
# liblapack.so.3.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: $0 [--only] [--openblas] [--windows] [--i386]" >&2; exit 2; }
openblas=0 windows=0 i386=0 linux=1
for arg in "$@"; do
  case $arg in
    --openblas) openblas=1 ;;
    --windows) windows=1 ;;
    --i386) i386=1 ;;
    --only) linux=0 ;;
    *) usage ;;
  esac
done
if [ "$linux" -eq 0 ] && [ "$openblas" -eq 1 ]; then usage; fi

deps=()
[ "$windows" -eq 0 ] || deps+=(--windows)
[ "$i386" -eq 0 ] || deps+=(--i386)
[ "$linux" -eq 0 ] || scripts/deps.sh
[ ${#deps[@]} -eq 0 ] || scripts/deps.sh "${deps[@]}"
jobs=$(nproc)
libdir=/usr/lib/$(gcc -print-multiarch)

summary=()
status=0
# build <preset>: configures and builds it, and records the wall time.
build() {
  local start=$SECONDS
  cmake --preset "$1"
  cmake --build --preset "$1" -j "$jobs"
  summary+=("build $1: $((SECONDS - start)) s")
}
# run_ctest <name> <preset> [ctest options]: one run of ctest; records its
# outcome and wall time.
run_ctest() {
  local name=$1 preset=$2
  shift 2
  echo "== Tests $name"
  local start=$SECONDS outcome=passed
  ctest --preset "$preset" -j "$jobs" "$@" || { outcome=FAILED; status=1; }
  summary+=("tests $name: $outcome, $((SECONDS - start)) s")
}
# run_tests <name> <preset> <library directories>: that build's suite with
# those directories first on the library path; prints which libblas.so.3
# and liblapack.so.3 the tests load.
run_tests() {
  local name=$1 preset=$2 path=$3
  LD_LIBRARY_PATH="$path${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" ldd "build/$preset/linalg_tests" |
    grep -E 'lib(blas|lapack)\.so\.3' || true
  LD_LIBRARY_PATH="$path${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" OPENBLAS_NUM_THREADS=1 \
    run_ctest "$name" "$preset"
}

if [ "$linux" -eq 1 ]; then
  build asan
  run_tests "sanitized, with the reference BLAS and LAPACK" asan "$libdir/blas:$libdir/lapack"
  if [ "$openblas" -eq 1 ]; then
    build release
    run_tests "optimised, with OpenBLAS" release "$libdir/openblas-pthread"
  fi
fi

if [ "$windows" -eq 1 ]; then
  build windows-x86_64
  # One wine server for the whole run, in the build tree's own prefix: the
  # first program run through the wrapper makes the prefix; once the server
  # it started has ended, a persistent one serves every test (without it
  # each test would start a server of its own: slower, not wrong).  A
  # program started under the new server then starts wine's own services
  # with its output going nowhere: a test program that started them would
  # hand them its output pipe, and ctest would wait for that pipe to close
  # until the test's time limit.
  wine=/usr/lib/wine/wine64
  prefix=$PWD/build/windows-x86_64/wineprefix
  cmake/toolchains/wine64-run.sh "$prefix" "$wine" cmd /c exit 0 >/dev/null 2>&1 </dev/null
  WINEPREFIX=$prefix /usr/lib/wine/wineserver -w || true
  WINEPREFIX=$prefix /usr/lib/wine/wineserver -p || true
  cmake/toolchains/wine64-run.sh "$prefix" "$wine" cmd /c exit 0 >/dev/null 2>&1 </dev/null
  run_ctest "on 64-bit Windows (wine64)" windows-x86_64
  WINEPREFIX=$prefix /usr/lib/wine/wineserver -k || true
  build windows-i686
  run_ctest "of the 32-bit Windows build (exports, layering)" windows-i686
fi

if [ "$i386" -eq 1 ]; then
  build linux-i386
  run_ctest "on 32-bit Linux (qemu-i386)" linux-i386
fi

printf '%s\n' "${summary[@]}"
exit "$status"
