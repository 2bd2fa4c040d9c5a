#!/usr/bin/python3
"""Writes cmake/reference_blas_lapack_files.cmake: the BLAS and LAPACK
source files that the Windows and 32-bit Linux builds compile from Debian's
LAPACK source package.

The 64-bit Linux builds link Debian's libblas and liblapack.  The Windows
builds (which have no system copy) and the 32-bit Linux build (whose Debian
libraries compute on the x87 unit, where the library computes in SSE2)
carry the reference routines the library calls, and whatever those call,
compiled with the library.  This script finds that closure from the symbols
of a 64-bit Linux build and of Debian's static reference libraries:

  /usr/bin/python3 tools/gen_reference_blas_lapack_files.py build/lapack-source \
      build/asan/libqel.a build/asan/*_tests

where build/lapack-source is the unpacked source package (scripts/deps.sh
--windows or --i386 puts it there) and the rest are the library and the
test programs of a 64-bit Linux build, whose tests call some routines of
their own (reference eigensolvers and the like).

The routines wanted are those the library depends on by name (NAMED: the
BLAS and LAPACK routines it is written against, which its tests call as
well) and the Fortran symbols (lower case, one trailing underscore) that
the library and the test programs leave undefined.  Every object of
Debian's libblas.a and liblapack.a is named after its source file; an
object's own undefined Fortran symbols are followed until nothing new is
reached.  xerbla_ is left out: the library defines its own.  A routine
written in free form (.f90) that uses LAPACK's modules brings the module
files, which come first in the list so that they are compiled first.

Needs: binutils (nm), libblas-dev and liblapack-dev (their static
libraries).
"""
import pathlib
import re
import subprocess
import sys

LIBDIR = pathlib.Path("/usr/lib/x86_64-linux-gnu")
ARCHIVES = {"BLAS/SRC": LIBDIR / "blas/libblas.a", "SRC": LIBDIR / "lapack/liblapack.a"}
FORTRAN = re.compile(r"^[a-z][a-z0-9]*_$")
OWN = {"xerbla_"}
# Source files of LAPACK that live outside SRC/.
OUTSIDE_SRC = {"dlamch": "INSTALL", "lsame": "BLAS/SRC", "second": "INSTALL", "dsecnd": "INSTALL"}
NAMED = """
    ddot daxpy dcopy dscal dswap drot dnrm2 dasum idamax zscal
    dgemv dsymv dspmv dtrmv dtpmv dtrsv dtpsv dger dspr dspr2 dsyr2 zgemv ztrsv
    dgemm dsymm dsyrk dsyr2k dtrmm dtrsm
    dpotrf dpotf2 dpotri dpptrf dpptri dpptrs dtrtri dtrti2 dtptri dtptrs dlauum dlauu2
    dsytrd dsytd2 dsptrd dorgtr dorgqr dorg2r dorgql dorg2l dopmtr dsteqr dsterf dstebz
    dlarf dlarfg dlarfb dlarft dlatrd dlagtf dlagts dlaebz dlae2 dlaev2 dlasr dlartg
    dlapy2 dlassq dlange dlansy dlantr
""".split()
# LAPACK's Fortran modules, by the name a source file uses them with.
MODULES = {"la_constants": "SRC/la_constants.f90", "la_xisnan": "SRC/la_xisnan.F90"}
USE = re.compile(r"^\s*use\s+(\w+)", re.IGNORECASE | re.MULTILINE)


def source_file(root, folder, obj):
    """The file of the source tree that holds object `obj`."""
    for suffix in (".f", ".f90", ".F90"):
        if (root / folder / (obj + suffix)).exists():
            return f"{folder}/{obj}{suffix}"
    sys.exit(f"no source file for {folder}/{obj}")


def symbols(archive):
    """Maps each object of an archive to (defined, undefined) Fortran symbols."""
    out = subprocess.run(["nm", str(archive)], check=True, capture_output=True, text=True).stdout
    objects, current = {}, None
    for line in out.splitlines():
        if line.endswith(".o:"):
            current = line[:-3]
            objects[current] = (set(), set())
            continue
        parts = line.split()
        if current is None or len(parts) < 2 or not FORTRAN.match(parts[-1]):
            continue
        kind, name = parts[-2], parts[-1]
        objects[current][1 if kind == "U" else 0].add(name)
    return objects


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    root = pathlib.Path(sys.argv[1])
    wanted = {name + "_" for name in NAMED}
    for binary in sys.argv[2:]:
        out = subprocess.run(["nm", binary], check=True, capture_output=True, text=True).stdout
        for line in out.splitlines():
            parts = line.split()
            if len(parts) == 2 and parts[0] == "U" and FORTRAN.match(parts[1].split("@")[0]):
                wanted.add(parts[1].split("@")[0])
    defined_in = {}
    for folder, archive in ARCHIVES.items():
        for obj, (defined, undefined) in symbols(archive).items():
            for name in defined:
                defined_in.setdefault(name, (folder, obj, undefined))
    seen, files, todo = set(), set(), sorted(wanted - OWN)
    while todo:
        name = todo.pop()
        if name in seen:
            continue
        seen.add(name)
        if name not in defined_in:
            sys.exit(f"{name} is defined in neither library")
        folder, obj, undefined = defined_in[name]
        folder = OUTSIDE_SRC.get(obj, folder)
        files.add(source_file(root, folder, obj))
        todo.extend(sorted(undefined - OWN - seen))
    modules = set()
    pending = sorted(files)
    while pending:
        text = (root / pending.pop()).read_text(errors="replace")
        for used in USE.findall(text):
            module = MODULES.get(used.lower())
            if module is not None and module not in modules:
                modules.add(module)
                pending.append(module)
    files -= modules
    blas = sorted(f for f in files if f.startswith("BLAS/"))
    lapack = [m for m in MODULES.values() if m in modules] + sorted(f for f in files if not f.startswith("BLAS/"))
    lines = [
        "# Generated by tools/gen_reference_blas_lapack_files.py: the reference BLAS and",
        "# LAPACK routines the library calls and everything they call, as files of",
        "# Debian's LAPACK source package (relative to its top directory).",
        "set(QEL_REFERENCE_BLAS_SOURCES",
        *[f"  {f}" for f in blas],
        ")",
        "set(QEL_REFERENCE_LAPACK_SOURCES",
        *[f"  {f}" for f in lapack],
        ")",
    ]
    out = pathlib.Path(__file__).resolve().parent.parent / "cmake" / "reference_blas_lapack_files.cmake"
    out.write_text("\n".join(lines) + "\n")
    print(f"{out}: {len(blas)} BLAS and {len(lapack)} LAPACK files")


if __name__ == "__main__":
    main()
