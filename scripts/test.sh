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
#                               tests and runs both suites: the 64-bit one
#                               under wine64, the 32-bit one under wine32.
#                               wine32 needs a kernel that runs 32-bit
#                               programs (most x86_64 kernels do; some have
#                               it switched off): where it does not, the
#                               script says so, the 32-bit Windows suite is
#                               NOT RUN (its exports are still checked) and
#                               the 32-bit Linux suite runs under qemu-i386
#                               in its place, as with --i386
#   scripts/test.sh --i386      also builds the library and its tests for
#                               32-bit Linux (preset linux-i386) and runs
#                               them, natively where the kernel runs 32-bit
#                               programs, else under qemu-i386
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

# One wine server for a whole suite, in the build tree's own prefix: the
# first program run through the wrapper makes the prefix; once the server
# it started has ended, a persistent one serves every test (without it each
# test would start a server of its own: slower, not wrong).  A program
# started under the new server then starts wine's own services with its
# output going nowhere: a test program that started them would hand them
# its output pipe, and ctest would wait for that pipe to close until the
# test's time limit.
# start_wine <prefix> <loader>, stop_wine <prefix>
start_wine() {
  cmake/toolchains/wine-run.sh "$1" "$2" cmd /c exit 0 >/dev/null 2>&1 </dev/null
  WINEPREFIX=$1 /usr/lib/wine/wineserver -w || true
  WINEPREFIX=$1 /usr/lib/wine/wineserver -p || true
  cmake/toolchains/wine-run.sh "$1" "$2" cmd /c exit 0 >/dev/null 2>&1 </dev/null
}
stop_wine() { WINEPREFIX=$1 /usr/lib/wine/wineserver -k || true; }

if [ "$windows" -eq 1 ]; then
  build windows-x86_64
  start_wine "$PWD/build/windows-x86_64/wineprefix" /usr/lib/wine/wine64
  # Now and then wine fails to start a program under a busy server (no
  # output at all, in a tenth of a second); a test that fails is run once
  # more, so only a failure that repeats fails the suite.
  run_ctest "on 64-bit Windows (wine64)" windows-x86_64 --repeat until-pass:2
  stop_wine "$PWD/build/windows-x86_64/wineprefix"
  build windows-i686
  # wine32's loader is itself a 32-bit program: it starts where the kernel
  # runs 32-bit programs (the build's configuration tried the same).
  if /usr/lib/wine/wine --version >/dev/null 2>&1; then
    start_wine "$PWD/build/windows-i686/wineprefix" /usr/lib/wine/wine
    run_ctest "on 32-bit Windows (wine32)" windows-i686 --repeat until-pass:2
    stop_wine "$PWD/build/windows-i686/wineprefix"
  else
    echo "== This kernel does not run 32-bit programs: the 32-bit Windows suite is NOT RUN" \
      "(its exports are checked); the 32-bit Linux suite runs under qemu-i386 in its place"
    run_ctest "of the 32-bit Windows build (exports and layering only)" windows-i686
    summary+=("tests on 32-bit Windows (wine32): NOT RUN, this kernel does not run 32-bit programs")
    if [ "$i386" -eq 0 ]; then
      i386=1
      scripts/deps.sh --i386
    fi
  fi
fi

if [ "$i386" -eq 1 ]; then
  build linux-i386
  if grep -q '^QEL_I386_NATIVE:INTERNAL=ON$' build/linux-i386/CMakeCache.txt; then
    run_ctest "on 32-bit Linux (native)" linux-i386
  else
    run_ctest "on 32-bit Linux (qemu-i386)" linux-i386
  fi
fi

printf '%s\n' "${summary[@]}"
exit "$status"
