#!/usr/bin/env bash
# Installs the Debian packages that are missing, nothing else.
#
#   scripts/deps.sh               what the build and the tests need
#   scripts/deps.sh --generators  what the table generators in tools/ need
#                                 (run with /usr/bin/python3 and Rscript;
#                                 the build and the tests never need them)
#
# As a user other than root it installs through sudo, and it needs sudo only
# when something is missing.
set -euo pipefail

# Benchmark-only packages, each left out of the build when missing:
# libfftw3-dev for the transform benchmark (bench_fft), libgsl-dev for the
# Normal generators' comparison in bench_random, r-mathlib (R's standalone
# math library) for the distributions benchmark (bench_distributions).
# libopenblas0-pthread serves the second run of the tests
# (scripts/test.sh --openblas, as CI runs them), which puts it first on the
# library path itself.
build_packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libblas-dev
  liblapack-dev binutils libfftw3-dev libgsl-dev r-mathlib libopenblas0-pthread)
# gcc, libc6-dev and libgsl-dev build tools/quasi_random_gsl.c for
# tools/gen_quasi_random_reference.py.  Each generator's header names the
# packages it needs.
generator_packages=(python3-mpmath python3-numpy python3-scipy r-base-core r-cran-mvtnorm r-cran-mass r-cran-coin
  r-cran-exactranktests r-cran-survival r-cran-leaps gcc libc6-dev libgsl-dev)

usage() {
  echo "usage: $0 [--generators]"
  echo "  installs the missing packages for the build and the tests, or with"
  echo "  --generators those for the table generators in tools/"
}

packages=("${build_packages[@]}")
case $# in
  0) ;;
  1)
    case $1 in
      --generators) packages=("${generator_packages[@]}") ;;
      -h | --help) usage; exit 0 ;;
      *) usage >&2; exit 2 ;;
    esac
    ;;
  *) usage >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  if [ "$status" != "install ok installed" ]; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "$0: not root and no sudo; install as root: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo)
fi
${as_root[@]+"${as_root[@]}"} apt-get update
${as_root[@]+"${as_root[@]}"} env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
