#!/usr/bin/env bash
# Installs the Debian packages that are missing, nothing else.
#
#   scripts/deps.sh               what the build and the tests need
#   scripts/deps.sh --bench       what the benchmarks need (preset bench):
#                                 Google Benchmark, and the peers they are
#                                 measured against where present (FFTW,
#                                 GSL, R's standalone math library)
#   scripts/deps.sh --windows     what the Windows builds need: the mingw-w64
#                                 cross compilers and their gfortran (64- and
#                                 32-bit, posix threads), wine64 and wine32
#                                 (adding the i386 architecture), GoogleTest's
#                                 source, and Debian's LAPACK source package,
#                                 unpacked into build/lapack-source
#   scripts/deps.sh --i386        what the 32-bit Linux build needs: gcc's and
#                                 gfortran's 32-bit libraries, the i386
#                                 architecture's GoogleTest, qemu-i386 and
#                                 Debian's LAPACK source (as --windows)
#   scripts/deps.sh --generators  what the table generators in tools/ need
#                                 (run with /usr/bin/python3 and Rscript;
#                                 the build and the tests never need them)
#
# Several options may be given together.  As a user other than root it
# installs through sudo, and it needs sudo only when something is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

# The build and the tests.  pkg-config and python3 serve the tests of the
# installed package (its qel.pc) and of the shared core loaded from Python.
# libopenblas0-pthread serves the optimised run of the tests
# (scripts/test.sh --openblas, as CI runs them), which puts it first on the
# library path itself.
build_packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libblas-dev liblapack-dev binutils
  pkg-config python3 libopenblas0-pthread)
# The benchmarks (Google Benchmark) and their peers, each benchmark left out
# of the build when its peer is missing: libfftw3-dev for the transform
# benchmark (bench_fft), libgsl-dev for the Normal generators' comparison in
# bench_random, r-mathlib (R's standalone math library) for the
# distributions benchmark (bench_distributions).
bench_packages=(cmake ninja-build g++ libblas-dev liblapack-dev libbenchmark-dev libfftw3-dev
  libgsl-dev r-mathlib pkg-config)
# Debian's wine64 and wine32 put their loaders (wine64, wine) in
# /usr/lib/wine, outside the PATH; the toolchain files find them there.
# dpkg-dev unpacks the LAPACK source.
windows_packages=(cmake ninja-build g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  gfortran-mingw-w64-x86-64-posix gfortran-mingw-w64-i686-posix binutils-mingw-w64 wine64 wine32:i386
  libgtest-dev libgmock-dev googletest dpkg-dev)
i386_packages=(cmake ninja-build g++ g++-multilib gfortran-multilib qemu-user libgtest-dev:i386
  libgmock-dev:i386 dpkg-dev)
# gcc, libc6-dev and libgsl-dev build tools/quasi_random_gsl.c for
# tools/gen_quasi_random_reference.py.  Each generator's header names the
# packages it needs.
generator_packages=(python3-mpmath python3-numpy python3-scipy r-base-core r-cran-mvtnorm r-cran-mass r-cran-coin
  r-cran-exactranktests r-cran-survival r-cran-leaps gcc libc6-dev libgsl-dev)

usage() {
  echo "usage: $0 [--bench] [--windows] [--i386] [--generators]"
  echo "  installs the missing packages for the build and the tests, with"
  echo "  --bench those of the benchmarks,"
  echo "  --windows those of the Windows builds and the LAPACK source, with"
  echo "  --i386 those of the 32-bit Linux build, with --generators those"
  echo "  for the table generators in tools/"
}

packages=()
windows=0
i386=0
if [ $# -eq 0 ]; then
  packages=("${build_packages[@]}")
fi
for arg in "$@"; do
  case $arg in
    --bench) packages+=("${bench_packages[@]}") ;;
    --windows) windows=1; packages+=("${windows_packages[@]}") ;;
    --i386) i386=1; packages+=("${i386_packages[@]}") ;;
    --generators) packages+=("${generator_packages[@]}") ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    as_root=(false)
  else
    as_root=(sudo)
  fi
fi
run_as_root() {
  if [ "${as_root[*]-}" = false ]; then
    echo "$0: not root and no sudo; run as root: $*" >&2
    exit 1
  fi
  ${as_root[@]+"${as_root[@]}"} "$@"
}

# The i386 packages (and wine32) need the architecture first, and the
# package lists then need reading again.
need_update=0
if { [ "$i386" -eq 1 ] || [ "$windows" -eq 1 ]; } && ! dpkg --print-foreign-architectures | grep -qx i386; then
  run_as_root dpkg --add-architecture i386
  need_update=1
fi

# A package counts as installed for the architecture asked for: the one
# after its colon, else the machine's own (or none, for a package of every
# architecture).
native=$(dpkg --print-architecture)
missing=()
for p in "${packages[@]}"; do
  name=${p%%:*}
  arch=$native
  [ "$name" = "$p" ] || arch=${p#*:}
  if ! dpkg-query -W -f='${Status} ${Architecture}\n' "$name" 2>/dev/null |
    grep -qxE "install ok installed ($arch|all)"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ] || [ "$need_update" -eq 1 ]; then
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
  fi
  run_as_root apt-get update
  if [ ${#missing[@]} -gt 0 ]; then
    run_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
fi

# Debian's LAPACK source package for the Windows and 32-bit Linux builds,
# which compile the reference routines the library calls (see
# cmake/reference_blas_lapack.cmake), fetched through the machine's own apt
# sources and unpacked with Debian's patches applied
# (scripts/debian_source.sh).
if { [ "$windows" -eq 1 ] || [ "$i386" -eq 1 ]; } && [ ! -f build/lapack-source/SRC/dpotrf.f ]; then
  echo "Fetching Debian's LAPACK source into build/lapack-source"
  scripts/debian_source.sh lapack build/lapack-source
fi
