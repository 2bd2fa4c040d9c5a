#!/usr/bin/env bash
# import_musl_math.sh [musl source directory]
#
# Copies the elementary functions the library computes with from Debian's
# musl source package into third_party/musl_math/, with musl's licence.
# Without an argument it fetches the package first
# (scripts/debian_source.sh musl).  Run from anywhere; needs apt and
# dpkg-dev for the fetch.
#
# The files are copied as musl has them, but for one change: their includes
# of <math.h> and <features.h> become includes of "libm.h", so that they
# see no C runtime's math.h.  third_party/musl_math/libm.h (the library's
# own, not musl's) takes the place of those headers and of musl's internal
# libm.h: it renames every function to qel_libm_<name> before the sources
# define or call it, so that the copies never meet the C runtime's functions
# of the same names.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dest=$root/third_party/musl_math

if [ $# -ge 1 ]; then
  source=$1
else
  source=$(mktemp -d)/musl
  "$root/scripts/debian_source.sh" musl "$source"
fi

# What the library calls, with the kernels and tables they use.
files=(
  exp.c exp_data.c exp_data.h log.c log_data.c log_data.h pow.c pow_data.c pow_data.h
  log2.c log2_data.c log2_data.h log10.c expm1.c log1p.c cbrt.c hypot.c fmod.c floor.c scalbn.c
  sin.c cos.c sincos.c tan.c __sin.c __cos.c __tan.c __rem_pio2.c __rem_pio2_large.c
  asin.c acos.c atan.c atan2.c sinh.c cosh.c tanh.c __expo2.c asinh.c acosh.c atanh.c
  erf.c lgamma_r.c tgamma.c
  __math_oflow.c __math_uflow.c __math_xflow.c __math_invalid.c __math_divzero.c
)
for f in "${files[@]}"; do
  sed -e 's/^#include <\(math\|features\)\.h>$/#include "libm.h"/' "$source/src/math/$f" >"$dest/$f"
  # Every file sees libm.h first, itself or through a table's header.
  if ! grep -qE '^#include "(libm|[a-z0-9]+_data)\.h"$' "$dest/$f"; then
    echo "$0: $f includes neither <math.h>, <features.h>, \"libm.h\" nor a table" >&2
    exit 1
  fi
done
cp "$source/COPYRIGHT" "$dest/COPYRIGHT"
version=$(sed -n 's/^#define VERSION "\(.*\)"$/\1/p' "$source/src/internal/version.h" 2>/dev/null || true)
[ -n "$version" ] || version=$(cat "$source/VERSION")
echo "Imported musl $version: ${#files[@]} files into third_party/musl_math"
