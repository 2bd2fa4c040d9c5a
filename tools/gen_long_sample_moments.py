#!/usr/bin/python3
"""Exact moments of the long sample of basicstats/tests/summaries_test.cpp.

    /usr/bin/python3 tools/gen_long_sample_moments.py

The sample (3000 points: a first point far from the rest, then values near
1e6 on a grid of 0.25, weights 1 to 3 with some zero) is exact in binary;
its weighted and unweighted mean, standard deviation, skewness and
kurtosis are computed here in rational arithmetic (and 60-digit decimals
for the roots) and printed for the test, rounded to double.
"""
from decimal import Decimal, getcontext
from fractions import Fraction

getcontext().prec = 60


def sample(n=3000):
    xs = [3e7 if i == 0 else 1e6 + ((i * 37) % 101) * 0.25 for i in range(n)]
    ws = [0.0 if i % 17 == 5 else 1 + (i % 5) * 0.5 for i in range(n)]
    return xs, ws


def dec(f):
    return Decimal(f.numerator) / Decimal(f.denominator)


def moments(xs, ws):
    xs = [Fraction(x) for x in xs]
    ws = [Fraction(w) for w in ws]
    total = sum(ws)
    mean = sum(w * x for x, w in zip(xs, ws)) / total
    s2, s3, s4 = (sum(w * (x - mean) ** k for x, w in zip(xs, ws)) for k in (2, 3, 4))
    c = total / (total * total - sum(w * w for w in ws))
    v = dec(c * s2)
    sd = v.sqrt()
    return [dec(mean), sd, dec(c * s3) / (v * sd), dec(c * s4) / (v * v) - 3, dec(total)]


def main():
    xs, ws = sample()
    for name, weights in (("weighted", ws), ("unweighted", [1.0] * len(xs))):
        print(name, ", ".join(repr(float(v)) for v in moments(xs, weights)))


if __name__ == "__main__":
    main()
