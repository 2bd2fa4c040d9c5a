#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers and runs every test
# with Debian's reference BLAS and LAPACK; ends with the wall time of the
# build (configure included) and of the tests.
#
#   scripts/test.sh             the tests with the reference libraries
#   scripts/test.sh --openblas  then the tests that can reach BLAS or LAPACK
#                               again, without rebuilding, with OpenBLAS's
#                               libblas.so.3 and liblapack.so.3
#                               (single-threaded)
#
# Each run puts its libraries first on the library path, whichever Debian's
# alternatives select for libblas.so.3 and liblapack.so.3.
set -euo pipefail
cd "$(dirname "$0")/.."

openblas=0
case $# in
  0) ;;
  1)
    case $1 in
      --openblas) openblas=1 ;;
      *) echo "usage: $0 [--openblas]" >&2; exit 2 ;;
    esac
    ;;
  *) echo "usage: $0 [--openblas]" >&2; exit 2 ;;
esac

scripts/deps.sh
jobs=$(nproc)
libdir=/usr/lib/$(gcc -print-multiarch)

start=$SECONDS
cmake --preset asan
cmake --build --preset asan -j "$jobs"
build_time=$((SECONDS - start))

# run_tests <name> <library directories> [ctest options]: the suite with
# those directories first on the library path; prints which libblas.so.3 and
# liblapack.so.3 the tests load, and records the outcome and wall time.
summary=()
status=0
run_tests() {
  local name=$1 path=$2
  shift 2
  echo "== Tests with $name"
  LD_LIBRARY_PATH="$path${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" ldd build/asan/linalg_tests |
    grep -E 'lib(blas|lapack)\.so\.3' || true
  local start=$SECONDS outcome=passed
  LD_LIBRARY_PATH="$path${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" OPENBLAS_NUM_THREADS=1 \
    ctest --preset asan -j "$jobs" "$@" || { outcome=FAILED; status=1; }
  summary+=("tests with $name: $outcome, $((SECONDS - start)) s")
}

run_tests "the reference BLAS and LAPACK" "$libdir/blas:$libdir/lapack"
# With OpenBLAS, the tests that can reach BLAS or LAPACK: the foundation,
# the special functions and the numerical support call neither, and the
# checks of the build (label "build": the layering link checks, the typed
# print probes, the installed package) do not depend on the libraries loaded.
if [ "$openblas" -eq 1 ]; then
  run_tests "OpenBLAS" "$libdir/openblas-pthread" -LE '^(build|foundation_tests|specfun_tests|support_tests)$'
fi

echo "build: ${build_time} s"
printf '%s\n' "${summary[@]}"
exit "$status"
