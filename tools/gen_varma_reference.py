#!/usr/bin/python3
# Needs python3-numpy and python3-scipy (scripts/deps.sh --generators); run
# with /usr/bin/python3.
"""Reference values for the multivariate ARMA series on the seeded generators.

For each model (stationary autoregressive part, invertible moving-average
part, coefficients drawn at random and scaled to a chosen spectral radius):

- the exact stationary covariance S of the generator's state, from scipy's
  discrete Lyapunov solver on a state-space form built here: the stacked
  x(t-1) .. x(t-p), e(t-1) .. e(t-q) (form B), or for k >= 6 with p, q > 0
  the state-space vector s(t+1) = T s(t) + G e(t), x(t) = s1(t) + e(t)
  (form A);
- the lag-0 and lag-1 autocovariances of x(t), from the same solver on a
  state that always holds x(t-1);
- for some models the exact series that a fixed basic-generator seed gives:
  an independent model of the whole draw (uniforms and Box-Muller Normal
  variates from tools/gen_seeded_variates_reference.py, factor blocks from
  numpy's eigh with the library's rank and sign rules, the doubling
  iteration with its 0.001 stopping rule where the generator uses it, and
  the ARMA recursion written from its equations).

Prints the header; --write [PATH] writes it (default
random/tests/multivariate_arma_reference.h).
"""
import math
import os
import sys

import numpy as np
from scipy import linalg

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_seeded_variates_reference import EPS, Basic, normal  # noqa: E402

DEFAULT = "random/tests/multivariate_arma_reference.h"
SERIES_SEED = 2718281
# (name, k, p, q, coefficient seed, AR radius, MA radius, series?)
CASES = [
    ("k1_p2_q1", 1, 2, 1, 11, 0.8, 0.5, False),
    ("k2_p1_q1", 2, 1, 1, 12, 0.7, 0.6, True),
    ("k2_p2_q1", 2, 2, 1, 13, 0.75, 0.5, False),
    ("k2_p2_q0", 2, 2, 0, 14, 0.8, 0.0, False),
    ("k3_p1_q2", 3, 1, 2, 15, 0.6, 0.7, False),
    ("k3_p0_q2", 3, 0, 2, 16, 0.0, 0.7, True),
    ("k4_p2_q2", 4, 2, 2, 17, 0.7, 0.6, False),
    ("k5_p1_q0", 5, 1, 0, 18, 0.7, 0.0, True),
    ("k5_p2_q0", 5, 2, 0, 19, 0.6, 0.0, False),
    ("k5_p1_q1", 5, 1, 1, 20, 0.6, 0.5, False),
    ("k6_p2_q1", 6, 2, 1, 21, 0.6, 0.5, True),
    ("k6_p1_q2", 6, 1, 2, 22, 0.5, 0.6, True),
    ("k6_p1_q0", 6, 1, 0, 23, 0.6, 0.0, False),
    ("k7_p0_q1", 7, 0, 1, 24, 0.0, 0.5, False),
]
# Series lengths of the three calls: mode 2, then mode 1, then mode 3.
N2, N1, N3 = 7, 5, 4


def companion(mats):
    k = mats[0].shape[0]
    n = k * len(mats)
    c = np.zeros((n, n))
    for l, m in enumerate(mats):
        c[:k, l * k:(l + 1) * k] = m
    c[k:, :-k] = np.eye(n - k)
    return c


def radius(mats):
    return max(abs(np.linalg.eigvals(companion(mats)))) if mats else 0.0


def scaled(rng, k, order, rho):
    """order random k x k matrices scaled so that the companion radius is rho."""
    if order == 0:
        return []
    raw = [rng.standard_normal((k, k)) for _ in range(order)]
    c = rho / radius(raw)
    mats = [np.round(m * c ** (l + 1), 6) for l, m in enumerate(raw)]
    assert radius(mats) < 0.95
    return mats


def form_b(k, phi, theta):
    """F and Gw of z(t+1) = F z(t) + Gw e(t), z = x(t-1..t-p), e(t-1..t-q)."""
    p, q = len(phi), len(theta)
    n = k * (p + q)
    f = np.zeros((n, n))
    gw = np.zeros((n, k))
    for l in range(p):
        f[:k, l * k:(l + 1) * k] = phi[l]
    for j in range(q):
        f[:k, (p + j) * k:(p + j + 1) * k] = -theta[j]
    for l in range(1, p):
        f[l * k:(l + 1) * k, (l - 1) * k:l * k] = np.eye(k)
    for j in range(1, q):
        f[(p + j) * k:(p + j + 1) * k, (p + j - 1) * k:(p + j) * k] = np.eye(k)
    gw[:k, :] = np.eye(k)
    if q > 0:
        gw[p * k:(p + 1) * k, :] = np.eye(k)
    return f, gw


def form_a(k, phi, theta):
    p, q = len(phi), len(theta)
    m = max(p, q)
    n = k * m
    t = np.zeros((n, n))
    g = np.zeros((n, k))
    for j in range(m):
        ph = phi[j] if j < p else np.zeros((k, k))
        th = theta[j] if j < q else np.zeros((k, k))
        t[j * k:(j + 1) * k, :k] = ph
        g[j * k:(j + 1) * k, :] = ph - th
        if j + 1 < m:
            t[j * k:(j + 1) * k, (j + 1) * k:(j + 2) * k] = np.eye(k)
    return t, g


def uses_form_a(k, p, q):
    return k >= 6 and p > 0 and q > 0


def uses_iteration(k, p, q):
    return p > 0 and (k > 5 or (k == 5 and q == 0))


def transition(k, phi, theta):
    if uses_form_a(k, len(phi), len(theta)):
        return form_a(k, phi, theta)
    return form_b(k, phi, theta)


def exact_state_cov(k, phi, theta, sigma):
    t, g = transition(k, phi, theta)
    return linalg.solve_discrete_lyapunov(t, g @ sigma @ g.T)


def doubling(k, phi, theta, sigma):
    """The generator's doubling iteration with its stopping rule."""
    t, g = transition(k, phi, theta)
    s = g @ sigma @ g.T
    w = t
    for _ in range(99):
        new = s + w @ s @ w.T
        upper = np.triu_indices(s.shape[0])
        settled = np.all(np.abs(new[upper] - s[upper]) < 0.001)
        new = np.triu(new) + np.triu(new, 1).T
        w = w @ w
        s = new
        if settled:
            return s
    raise RuntimeError("iteration did not settle")


def autocovariances(k, phi, theta, sigma):
    """Gamma(0) and Gamma(1) of x(t), from a state that always holds x(t-1)."""
    p = max(len(phi), 1)
    mats = phi + [np.zeros((k, k))] * (p - len(phi))
    f, gw = form_b(k, mats, theta)
    s = linalg.solve_discrete_lyapunov(f, gw @ sigma @ gw.T)
    h = f[:k, :]
    g0 = s[:k, :k]
    g1 = h @ s[:, :k]
    return g0, g1


# ---- The model of the draw

def rank_by_ratio(desc, tol):
    largest = 0.0
    m = 0
    for v in desc:
        largest = max(largest, abs(v))
        if not (abs(v) > tol * largest) or not (v > 0.0):
            break
        m += 1
    return m


def deciding(v):
    a = np.abs(v)
    first = int(np.argmax(a))
    others = [i for i in range(len(v)) if i != first]
    if others:
        second = max(others, key=lambda i: (a[i], -i))
        if second < first and a[first] - a[second] < math.sqrt(EPS):
            return v[second]
    return v[first]


class Block:
    def __init__(self, mean, cov):
        d = len(mean)
        w, vec = np.linalg.eigh(cov)
        desc = w[::-1]
        self.m = rank_by_ratio(desc, 2.0 * EPS)
        self.mean = np.array(mean, dtype=float)
        self.f = vec.copy()
        for j in range(self.m):
            col = d - 1 - j
            s = math.sqrt(desc[j])
            if deciding(self.f[:, col]) < 0.0:
                s = -s
            self.f[:, col] *= s
        self.d = d

    def draw(self, gen):
        z = np.array(normal(gen, 0.0, 1.0, self.m)) if self.m > 0 else np.zeros(0)
        return self.mean + self.f[:, self.d - self.m:] @ z


class Model:
    def __init__(self, k, phi, theta, sigma, xmean):
        self.k, self.phi, self.theta, self.sigma = k, phi, theta, sigma
        self.xmean = np.array(xmean)
        p, q = len(phi), len(theta)
        self.form_a = uses_form_a(k, p, q)
        self.innov = Block(np.zeros(k), sigma)
        if p > 0:
            s = doubling(k, phi, theta, sigma) if uses_iteration(k, p, q) else exact_state_cov(k, phi, theta, sigma)
            self.initial = Block(np.zeros(s.shape[0]), s)

    def start(self, gen):
        k, p, q = self.k, len(self.phi), len(self.theta)
        if p > 0:
            self.state = self.initial.draw(gen)
        else:
            self.state = np.concatenate([self.innov.draw(gen) for _ in range(q)]) if q > 0 else np.zeros(0)

    def run(self, gen, n):
        k, p, q = self.k, len(self.phi), len(self.theta)
        out = []
        if self.form_a:
            t, g = form_a(k, self.phi, self.theta)
            for _ in range(n):
                e = self.innov.draw(gen)
                out.append(self.state[:k] + e)
                self.state = t @ self.state + g @ e
        else:
            for _ in range(n):
                e = self.innov.draw(gen)
                xs = [self.state[l * k:(l + 1) * k] for l in range(p)]
                es = [self.state[(p + j) * k:(p + j + 1) * k] for j in range(q)]
                x = e.copy()
                for l in range(p):
                    x += self.phi[l] @ xs[l]
                for j in range(q):
                    x -= self.theta[j] @ es[j]
                out.append(x)
                parts = ([x] + xs[:p - 1] if p > 0 else []) + ([e] + es[:q - 1] if q > 0 else [])
                self.state = np.concatenate(parts) if parts else np.zeros(0)
        return [v + self.xmean for v in out]


# ---- Output

def fmt(v):
    return repr(float(v))


def array(name, values):
    vals = ", ".join(fmt(v) for v in values)
    return f"    .{name} = {{{vals}}},"


def flat_coeffs(mats):
    return [x for m in mats for x in m.reshape(-1)]   # each matrix by rows


def main(argv):
    if len(argv) > 1 and argv[1] in ("-h", "--help"):
        print(__doc__)
        return
    L = ["// Generated by tools/gen_varma_reference.py; do not edit.", "#pragma once", "", "#include <vector>", "",
         "namespace qel::varma_reference {", "",
         f"inline constexpr int kSeriesSeed = {SERIES_SEED};",
         f"inline constexpr int kN2 = {N2}, kN1 = {N1}, kN3 = {N3};", "",
         "// Matrices by columns; coefficient arrays each matrix by rows.",
         "struct Case {", "  const char *name;", "  int k, p, q;", "  bool iteration;",
         "  std::vector<double> phi, theta, sigma, xmean;",
         "  std::vector<double> s;       // exact stationary covariance of the state",
         "  std::vector<double> gamma0;  // Cov(x(t))",
         "  std::vector<double> gamma1;  // Cov(x(t), x(t-1))",
         "  std::vector<double> series;  // k values per time point; mode 2, 1, 3 calls",
         "};", "", "inline const Case kCases[] = {"]
    for name, k, p, q, seed, rho_ar, rho_ma, series in CASES:
        rng = np.random.default_rng(seed)
        phi = scaled(rng, k, p, rho_ar)
        theta = scaled(rng, k, q, rho_ma)
        b = np.round(rng.standard_normal((k, k)), 3)
        sigma = b @ b.T / k + 0.5 * np.eye(k)
        xmean = np.round(rng.uniform(-3, 3, k), 2)
        s = exact_state_cov(k, phi, theta, sigma) if p > 0 else np.zeros((0, 0))
        g0, g1 = autocovariances(k, phi, theta, sigma)
        values = []
        if series:
            model = Model(k, phi, theta, sigma, xmean)
            gen = Basic(SERIES_SEED)
            model.start(gen)
            xs = model.run(gen, N2) + model.run(gen, N1)
            model.start(gen)
            xs += model.run(gen, N3)
            values = [v for x in xs for v in x]
        L.append("    {")
        L.append(f'    .name = "{name}", .k = {k}, .p = {p}, .q = {q}, '
                 f'.iteration = {"true" if uses_iteration(k, p, q) else "false"},')
        L.append(array("phi", flat_coeffs(phi)))
        L.append(array("theta", flat_coeffs(theta)))
        L.append(array("sigma", sigma.reshape(-1, order="F")))
        L.append(array("xmean", xmean))
        L.append(array("s", s.reshape(-1, order="F")))
        L.append(array("gamma0", g0.reshape(-1, order="F")))
        L.append(array("gamma1", g1.reshape(-1, order="F")))
        L.append(array("series", values))
        L.append("    },")
    L += ["};", "", "}  // namespace qel::varma_reference", ""]
    text = "\n".join(L)
    if len(argv) > 1 and argv[1] == "--write":
        with open(argv[2] if len(argv) > 2 else DEFAULT, "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main(sys.argv)
