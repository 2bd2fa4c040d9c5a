#!/usr/bin/python3
# Needs python3-mpmath; run with /usr/bin/python3.
"""The constants of the library's argument reduction for sine and cosine
(foundation/trig_reduction.cpp):

- the bits of 2/pi after the binary point, in 32-bit words, most
  significant first, enough for the reduction of the largest double
  (exponent 971 of its 53-bit integer significand, a 256-bit window that
  starts one bit above it, and one word more for the shift);
- pi/2 in four parts of 33 bits and a fifth rounded to 53 bits, for the
  reduction of moderate arguments (n times each of the first four parts is
  exact for n < 2^20);
- pi/2 as a double-double (the rounded value and the rounded remainder);
- 2/pi rounded, for the quadrant count of moderate arguments.

Prints the header; --write [PATH] writes it (default
foundation/trig_reduction_table.h).
"""
import sys

from mpmath import mp, mpf, floor, ldexp, pi

DEFAULT = "foundation/trig_reduction_table.h"
WORDS = 40
mp.prec = 32 * WORDS + 200


def to_double(v):
    """v rounded to the nearest double (mpmath rounds to nearest, ties even)."""
    with mp.workprec(53):
        return float(+v)


def leading_bits(v, bits):
    """v truncated to its leading `bits` significant bits (v > 0)."""
    e = int(mp.floor(mp.log(v, 2))) + 1  # 2^(e-1) <= v < 2^e
    scale = ldexp(mpf(1), bits - e)
    t = floor(v * scale) / scale
    d = float(t)
    assert mpf(d) == t, "a part is not a double"
    return d


def main():
    two_over_pi = 2 / pi
    half_pi = pi / 2
    # Bits after the binary point: word i holds bits 32i+1 .. 32i+32.
    frac = two_over_pi
    words = []
    for _ in range(WORDS):
        frac *= 2 ** 32
        w = int(floor(frac))
        words.append(w)
        frac -= w
    # Check: the words reassemble 2/pi to 32*WORDS bits.
    back = sum(mpf(w) * ldexp(mpf(1), -32 * (i + 1)) for i, w in enumerate(words))
    assert abs(back - two_over_pi) < ldexp(mpf(1), -32 * WORDS)

    p1 = leading_bits(half_pi, 33)
    p2 = leading_bits(half_pi - p1, 33)
    p3 = leading_bits(half_pi - p1 - p2, 33)
    p4 = leading_bits(half_pi - p1 - p2 - p3, 33)
    p5 = to_double(half_pi - p1 - p2 - p3 - p4)
    for p in (p1, p2, p3, p4):
        m, _ = mp.frexp(mpf(p))
        # At most 33 significant bits: m 2^33 is an integer.
        assert ldexp(m, 33) == floor(ldexp(m, 33))
    hi = to_double(half_pi)
    lo = to_double(half_pi - hi)
    assert abs(half_pi - (mpf(p1) + p2 + p3 + p4 + p5)) < ldexp(mpf(1), -190)
    assert abs(half_pi - (mpf(hi) + lo)) < ldexp(mpf(1), -107)

    out = []
    out.append("// The constants of the argument reduction for sine and cosine.  Generated")
    out.append("// by tools/gen_trig_reduction_table.py with mpmath; do not edit by hand.")
    out.append("#pragma once")
    out.append("")
    out.append("#include <array>")
    out.append("#include <cstdint>")
    out.append("")
    out.append("namespace qel::trig_table {")
    out.append("")
    out.append("// The bits of 2/pi after the binary point, 32 to a word, most significant")
    out.append("// first: word i holds bits 32i+1 to 32i+32.")
    out.append(f"inline constexpr std::array<std::uint32_t, {WORDS}> kTwoOverPiBits = {{")
    for i in range(0, WORDS, 6):
        row = ", ".join(f"0x{w:08X}u" for w in words[i:i + 6])
        out.append(f"    {row},")
    out.append("};")
    out.append("")
    out.append("// pi/2 = kHalfPiPart1 + ... + kHalfPiPart5 to within 2^-190; the first four")
    out.append("// parts have 33 significant bits each.")
    out.append(f"inline constexpr double kHalfPiPart1 = {p1!r};")
    out.append(f"inline constexpr double kHalfPiPart2 = {p2!r};")
    out.append(f"inline constexpr double kHalfPiPart3 = {p3!r};")
    out.append(f"inline constexpr double kHalfPiPart4 = {p4!r};")
    out.append(f"inline constexpr double kHalfPiPart5 = {p5!r};")
    out.append("")
    out.append("// pi/2 = kHalfPiHigh + kHalfPiLow to within 2^-107.")
    out.append(f"inline constexpr double kHalfPiHigh = {hi!r};")
    out.append(f"inline constexpr double kHalfPiLow = {lo!r};")
    out.append("")
    out.append("// 2/pi rounded to the nearest double.")
    out.append(f"inline constexpr double kTwoOverPi = {to_double(two_over_pi)!r};")
    out.append("")
    out.append("}  // namespace qel::trig_table")
    text = "\n".join(out) + "\n"

    args = sys.argv[1:]
    if args and args[0] == "--write":
        path = args[1] if len(args) > 1 else DEFAULT
        with open(path, "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
