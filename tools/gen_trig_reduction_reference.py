#!/usr/bin/python3
# Needs python3-mpmath; run with /usr/bin/python3.
"""Reference table for the argument reduction and the sine and cosine of
foundation/trig_reduction.cpp: for each argument x = hi + lo (lo = 0 for a
double), the quadrant n mod 4 and the remainder r = x - n pi/2 with n the
integer nearest to x 2/pi, sin x and cos x, computed with mpmath at 1600
and 2000 bits (the two must agree to 2^-140).

The arguments are the hard ones:
- for each binade 2^k <= x < 2^(k+1), the double closest to a multiple of
  pi/2, found from the continued fraction of 2^(k-52) 2/pi (the
  significand m minimises the distance of m 2^(k-52) 2/pi to an integer;
  convergents, intermediate fractions and their smallest multiples with
  m in [2^52, 2^53) are tried); over all binades the closest is
  6381956970095103 2^797, which the script checks;
- the doubles nearest k pi/2 for k from 1 up to 10^300, and their
  neighbours;
- 1e16, 1e22, 2^1023, the largest double, the boundaries pi/4 and 2^20,
  tiny arguments and +-0;
- arguments spread over every binade of both signs (fixed seed);
- double-double arguments hi + lo, lo up to half a unit of hi, and a lo
  large enough to need a reduction of its own.

Regions: unreduced (|x| <= pi/4), moderate (pi/4 < |x| < 2^20),
moderate_near_multiples, large (|x| >= 2^20), large_near_multiples,
double_double.  Functions: quadrant (hi = n mod 4), remainder, sin, cos;
every function has the same cases in the same order.

Writes foundation/tests/trig_reduction_reference.h.
"""

import math
import random

from mpmath import mp, mpf, floor, nint, pi

from reference_core import DBL_MIN, split, write_table

PATH = "foundation/tests/trig_reduction_reference.h"
BITS = (1600, 2000)
AGREE = 140
QUARTER_PI = 0.7853981633974483
LIMIT = 2.0 ** 20
TWO52 = 2 ** 52
TWO53 = 2 ** 53


def exact(hi, lo=0.0):
    return mpf(hi) + mpf(lo)


def reduce_exact(hi, lo):
    """(n mod 4, r, sin x, cos x) at the current precision."""
    x = exact(hi, lo)
    n = nint(x * 2 / pi)
    r = x - n * pi / 2
    return int(n) % 4, r, mp.sin(x), mp.cos(x)


def evaluate(hi, lo):
    results = []
    for bits in BITS:
        with mp.workprec(bits):
            results.append(reduce_exact(hi, lo))
    (q1, r1, s1, c1), (q2, r2, s2, c2) = results
    assert q1 == q2
    with mp.workprec(BITS[1]):
        for a, b in ((r1, r2), (s1, s2), (c1, c2)):
            if b == 0:
                assert a == 0
            else:
                assert abs((a - b) / b) < mpf(2) ** -AGREE, (hi, lo)
    return q2, r2, s2, c2


# ---------------------------------------------------------------------------
# The double of each binade closest to a multiple of pi/2


def closest_in_binade(k):
    """(m, distance) with m in [2^52, 2^53) minimising ||m alpha||,
    alpha = frac(2^(k-52) 2/pi); |r| = (pi/2) distance."""
    with mp.workprec(k + 400 if k > 0 else 400):
        beta = mpf(2) ** (k - 52) * 2 / pi
        alpha = beta - floor(beta)

        def dist(m):
            t = m * alpha
            return abs(t - nint(t))

        # Convergent denominators q(-1) = 0, q(0) = 1, q(i) = a(i) q(i-1) + q(i-2).
        candidates = set()
        q_prev, q = 0, 1
        rest = alpha
        while q < TWO53:
            if rest == 0:
                break
            inv = 1 / rest
            a = int(floor(inv))
            rest = inv - a
            # Intermediate fractions q_prev + j q, j = 1 .. a, and the
            # smallest multiples of each that reach the binade.
            steps = list(range(1, min(a, 4) + 1)) + list(range(max(1, a - 3), a + 1))
            if q > 0:
                j_low = max(1, (TWO52 - q_prev + q - 1) // q)
                steps += list(range(j_low, min(a, j_low + 3) + 1))
            for j in steps:
                d = q_prev + j * q
                if d <= 0 or d >= TWO53:
                    continue
                t_low = max(1, (TWO52 + d - 1) // d)
                for t in range(t_low, t_low + 3):
                    m = t * d
                    if TWO52 <= m < TWO53:
                        candidates.add(m)
            q_prev, q = q, a * q + q_prev
        best = min(candidates, key=dist)
        return best, dist(best)


def binade_worst_cases():
    out = []
    for k in range(0, 1024):
        m, d = closest_in_binade(k)
        out.append((k, m, d))
    worst = min(out, key=lambda t: t[2])
    assert worst[1] == 6381956970095103 and worst[0] - 52 == 797, worst
    return out


# ---------------------------------------------------------------------------
# Samples


def nearest_multiples():
    """The double nearest k pi/2, its neighbours two units either side."""
    ks = [1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 100, 101, 1000, 12345, 355, 710, 2 ** 19, 666666, 667544]
    ks += [10 ** e for e in (7, 9, 12, 15, 16, 18, 22, 30, 50, 100, 150, 200, 250, 300)]
    ks += [2 ** e for e in (60, 200, 500, 1000)]
    out = []
    with mp.workprec(2000):
        for k in ks:
            v = k * pi / 2
            if v > mpf(1.7976931348623157e308):
                continue
            x = float(v)  # the nearest double
            around = [x]
            lo = hi = x
            for _ in range(2):
                lo = math.nextafter(lo, -math.inf)
                hi = math.nextafter(hi, math.inf)
                around += [lo, hi]
            out += around
    return out


def spread(rng):
    """One argument in every fourth binade, and more where pi/2 in parts
    serves (pi/4 < x < 2^20), log-uniform."""
    xs = []
    for e in range(-1, 1024, 4):
        xs.append(math.ldexp(1.0 + rng.random(), e))
    lo, hi = math.log(QUARTER_PI), math.log(LIMIT)
    xs += [math.exp(rng.uniform(lo, hi)) for _ in range(60)]
    return [x for x in xs if not math.isinf(x)]


def region_of(x):
    a = abs(x)
    if a <= QUARTER_PI:
        return "unreduced"
    if a < LIMIT:
        return "moderate"
    return "large"


def main():
    rng = random.Random(20240611)
    cases = {name: [] for name in ("unreduced", "moderate", "moderate_near_multiples", "large",
                                   "large_near_multiples", "double_double")}

    def add(region, hi, lo=0.0):
        cases[region].append((hi, lo))

    # Closest doubles to multiples of pi/2, per binade: every binade below
    # 2^20 and at the switch, every eighth above, and the ten closest.
    worst = binade_worst_cases()
    chosen = set(range(0, 22)) | set(range(22, 1024, 8))
    chosen |= {k for k, _, _ in sorted(worst, key=lambda t: t[2])[:10]}
    for k, m, _ in worst:
        if k in chosen:
            x = math.ldexp(float(m), k - 52)
            region = "moderate_near_multiples" if x < LIMIT else "large_near_multiples"
            add(region, x)
            add(region, -x)
    for x in nearest_multiples():
        add("moderate_near_multiples" if x < LIMIT else "large_near_multiples", x)

    # Named arguments.
    dbl_max = 1.7976931348623157e308
    for x in (1e16, 1e22, 2.0 ** 1023, dbl_max, -dbl_max, 2.0 ** 20, math.nextafter(2.0 ** 20, 0.0),
              1e6, 1e10, 1e15, 1e300, 3.0, 100.0, 0.7853981633974484, -0.7853981633974484):
        add(region_of(x), x)
    for x in (QUARTER_PI, -QUARTER_PI, 0.5, 1e-8, 2.0 ** -30, 1e-300, DBL_MIN, 5e-324, -5e-324, 0.0, -0.0):
        add("unreduced", x)

    # Spread over the binades.
    for x in spread(rng):
        for v in (x, -x):
            add(region_of(v), v)

    # Double-double arguments: lo up to half a unit of hi, of either sign.
    for hi in (0.5, 1.0, 1.5707963267948966, 3.0, 100.0, 12345.678, 1048575.5, 1e16, 1e22, 1e100, 2.0 ** 1000):
        ulp = math.ulp(hi)
        for f in (0.5, -0.5, 0.3125, -0.1875):
            add("double_double", hi, f * ulp)
            add("double_double", -hi, f * ulp)
    # A lo of its own that needs a reduction (|lo| > pi/4).
    for hi, lo in ((1e300, 3.3e283), (1e300, -2.7e283), (2.0 ** 60, 100.0), (2.0 ** 60, -0.9)):
        add("double_double", hi, lo)

    remainder, quadrant, sine, cosine = [], [], [], []
    for region, args in cases.items():
        q_rows, r_rows, s_rows, c_rows = [], [], [], []
        for hi, lo in args:
            q, r, s, c = evaluate(hi, lo)
            arguments = (hi, lo)
            q_rows.append((arguments, float(q), 0.0, 1.0))
            with mp.workprec(BITS[1]):
                # No remainder of a reduced argument lies within 2^-40 of
                # +-pi/4, where the nearest integer would depend on the
                # rounding of x 2/pi (the arguments next to pi/4 itself
                # are on the side their value puts them).
                assert abs(hi) < 1 or abs(abs(r) - pi / 4) > mpf(2) ** -40, (hi, lo)
                rh, rl = split(r)
                sh, sl = split(s)
                ch, cl = split(c)
            r_rows.append((arguments, rh, rl, max(abs(rh), DBL_MIN)))
            s_rows.append((arguments, sh, sl, max(abs(sh), DBL_MIN)))
            c_rows.append((arguments, ch, cl, max(abs(ch), DBL_MIN)))
        quadrant.append(("quadrant", region, 2, q_rows))
        remainder.append(("remainder", region, 2, r_rows))
        sine.append(("sin", region, 2, s_rows))
        cosine.append(("cos", region, 2, c_rows))

    comment = [
        "Reference values of the argument reduction by pi/2 and of sin and cos at",
        "hard arguments x = hi + lo, computed with mpmath at 1600 and 2000 bits.",
        "Generated by tools/gen_trig_reduction_reference.py; do not edit by hand.",
    ]
    write_table("trig_reduction", PATH, comment, [], quadrant + remainder + sine + cosine)


if __name__ == "__main__":
    main()
