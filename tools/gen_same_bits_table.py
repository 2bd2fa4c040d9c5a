#!/usr/bin/python3
"""The table of the same-bits tests: what each subsystem's
tests/same_bits_test.cpp computes, as the Linux x86_64 build gives it with
Debian's reference BLAS and LAPACK.  Every other build (the sanitizer build,
64-bit and 32-bit Windows, 32-bit Linux) must give the same bits; see
testing/same_bits.h.

Run from the repository root after building the release preset (or name
another Linux x86_64 build tree):

    cmake --preset release && cmake --build --preset release
    /usr/bin/python3 tools/gen_same_bits_table.py [build/release [subsystem...]]

It runs the SameBits tests of every <subsystem>_tests program with
QEL_SAME_BITS_RECORD set and the reference libraries first on the library
path, and writes <subsystem>/tests/same_bits_table.h for each subsystem
that has a tests/same_bits_test.cpp (or for those named).  Needs nothing
beyond Python.
"""
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SUBSYSTEMS = ["foundation", "specfun", "support", "linalg", "random", "basicstats", "nonparam", "regression",
              "optim", "multivar", "timeseries"]


def multiarch():
    return subprocess.check_output(["gcc", "-print-multiarch"], text=True).strip()


def record(build, subsystem):
    exe = os.path.join(build, subsystem + "_tests")
    with tempfile.NamedTemporaryFile(mode="r", suffix=".txt") as out:
        env = dict(os.environ)
        libdir = "/usr/lib/" + multiarch()
        env["LD_LIBRARY_PATH"] = libdir + "/blas:" + libdir + "/lapack"
        env["QEL_SAME_BITS_RECORD"] = out.name
        subprocess.check_call([exe, "--gtest_filter=SameBits*", "--gtest_brief=1"], env=env,
                              stdout=subprocess.DEVNULL)
        rows = []
        for line in out.read().splitlines():
            name, bits = line.split("\t")
            rows.append((name, bits.split() if bits else []))
    names = [n for n, _ in rows]
    if len(set(names)) != len(names):
        sys.exit("%s: a result is recorded twice" % subsystem)
    return rows


def c_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def header(subsystem, rows):
    lines = [
        "// The same-bits table of %s (tests/same_bits_test.cpp): every result as the" % subsystem,
        "// Linux x86_64 build computes it with the reference BLAS and LAPACK.",
        "// Written by tools/gen_same_bits_table.py; do not edit.",
        "#pragma once",
        "",
        "#include <cstddef>",
        "#include <cstdint>",
        "",
        '#include "testing/same_bits.h"',
        "",
        "namespace qel::testing::same_bits_table {",
        "",
        "inline constexpr const char *kNames[] = {",
    ]
    lines += ["    %s," % c_string(n) for n, _ in rows] or ["    nullptr,"]
    lines += ["};", "", "inline constexpr std::size_t kOffsets[] = {"]
    offsets = [0]
    for _, bits in rows:
        offsets.append(offsets[-1] + len(bits))
    for i in range(0, len(offsets), 10):
        lines.append("    " + " ".join("%d," % o for o in offsets[i:i + 10]))
    lines += ["};", "", "inline constexpr std::uint64_t kBits[] = {"]
    flat = [b for _, bits in rows for b in bits] or ["0"]
    for i in range(0, len(flat), 4):
        lines.append("    " + " ".join("0x%sULL," % b.rjust(16, "0") for b in flat[i:i + 4]))
    lines += ["};", "",
              "inline constexpr SameBitsTable kTable{kNames, kOffsets, kBits, %d};" % len(rows), "",
              "}  // namespace qel::testing::same_bits_table", ""]
    return "\n".join(lines)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release")
    wanted = sys.argv[2:] or SUBSYSTEMS
    for subsystem in wanted:
        if not os.path.exists(os.path.join(ROOT, subsystem, "tests", "same_bits_test.cpp")):
            continue
        rows = record(build, subsystem)
        path = os.path.join(ROOT, subsystem, "tests", "same_bits_table.h")
        with open(path, "w") as f:
            f.write(header(subsystem, rows))
        print("%s: %d results, %d values" % (path, len(rows), sum(len(b) for _, b in rows)))


if __name__ == "__main__":
    main()
