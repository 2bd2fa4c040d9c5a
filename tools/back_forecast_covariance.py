"""Gauss-Newton covariance of the estimates of a multi-input model, from the
exact sum of squares of its back-forecast form (numpy, double precision).

Used by gen_airline_reference.py, gen_multi_input_fit_reference.py and
gen_seasonal_fit_reference.py; needs numpy.

The model: the noise n = y - sum_i z_i, z_i = omega_i x_i for an input
entering through one coefficient (type 1), else the transfer function
z(t) = sum delta_k z(t-k) + omega_0 x(t-b) - sum_{j>=1} omega_j x(t-b-j) of
the input, for type 3 joined behind its max(b + q, p) pre-period values
(fit variables too), is differenced d times and bigd times at period s and
the constant c is subtracted, giving w (nd values); w is extended backwards
by R = max(q + s bigq, the longest pre-period, P - nd) back-forecast values
(P = p + s bigp), which are fit variables of their own, and the operators
are inverted from zero over all R + nd places:

    u(t) = v(t) - sum_j Phi_j v(t - j s) + sum_j Theta_j u(t - j s),
    a(t) = u(t) - sum_k phi_k u(t - k) + sum_k theta_k a(t - k),

v the extended series.  The exact sum of squares is S = a'a - b'b, with the
P initial terms

    b(t) = sum_{k = t}^{P} c_k xi(k - t + 1),   t = 1 .. P,

of the product operator 1 - sum c_k B^k = (1 - sum phi_k B^k)(1 - sum Phi_j
B^(j s)) taken in reverse order over the first values of xi, the extended
series with only the moving averages inverted (xi = v / ((1 - sum theta_k
B^k)(1 - sum Theta_j B^(j s))) from zero): xi is a stretch of the
autoregression with that operator, whose exact quadratic form a'a - b'b is
(the Gohberg-Semencul form of the inverse of its covariance matrix), and
the back-forecasts leave the moving averages' pre-sample terms free.  The
back-forecasts (and, for the marginal criterion, also the constant and the
input coefficients) take the values that minimise S at the given
parameters (its normal equations, numpy's solve); covariance.S holds S
there.  Ja and Jb hold the derivatives of all R + nd residuals and of the P
initial terms with respect to every fit variable: the back-forecasts, then
the parameters (phi, theta, Phi, Theta, the inputs' parameters, the
constant when estimated), then the pre-period values.  Those of the linear
variables are a and b of their unit series; those of omega_j and delta_k
are a and b of the transfer function's recursion of +-x(t-b-j) and z(t-k)
(negated, differenced); those of the ARMA parameters are complex-step
derivatives (step 1e-30 i: exact to rounding, a and b being analytic in
the parameters).  M = Ja'Ja - Jb'Jb (a diagonal element exactly zero
replaced by 1), V = M^-1 (numpy's inv), and over the parameters' places
sd = sigma sqrt(V_kk) and the correlations of V, with sigma^2 = S / df for
the given sum of squares S and df = nd - (pre-period values) - (number
estimated).
"""
import numpy as np


def difference(v, d, bigd, s):
    v = np.asarray(v, dtype=float)
    for _ in range(d):
        v = v[1:] - v[:-1]
    for _ in range(bigd):
        v = v[s:] - v[:-s]
    return v


def _zeros(n, *values):
    # Complex when any of the values is (a complex step).
    kind = complex if any(np.iscomplexobj(np.asarray(v)) for v in values) else float
    return np.zeros(n, dtype=kind)


def _seasonal_stage(v, bphi, btheta, s):
    u = _zeros(len(v), v, bphi, btheta)
    for t in range(len(v)):
        x = v[t]
        for j, c in enumerate(bphi, 1):
            if t - j * s >= 0:
                x -= c * v[t - j * s]
        for j, c in enumerate(btheta, 1):
            if t - j * s >= 0:
                x += c * u[t - j * s]
        u[t] = x
    return u


def _nonseasonal_stage(u, phi, theta):
    a = _zeros(len(u), u, phi, theta)
    for t in range(len(u)):
        x = u[t]
        for k, c in enumerate(phi, 1):
            if t - k >= 0:
                x -= c * u[t - k]
        for k, c in enumerate(theta, 1):
            if t - k >= 0:
                x += c * a[t - k]
        a[t] = x
    return a


def _ma_filter(r, coef, lag):
    # d(t) = r(t) + sum_j coef_j d(t - j lag)
    out = _zeros(len(r), r, coef)
    for t in range(len(r)):
        x = r[t]
        for j, c in enumerate(coef, 1):
            if t - j * lag >= 0:
                x += c * out[t - j * lag]
        out[t] = x
    return out


def _lagged(v, k):
    out = _zeros(len(v), v)
    out[k:] = v[:len(v) - k]
    return out


def product_operator(a, b, s):
    # c with 1 - sum c_k B^k = (1 - sum a_k B^k)(1 - sum b_j B^(j s)).
    c = _zeros(len(a) + s * len(b), a, b)
    for k, v in enumerate(a, 1):
        c[k - 1] += v
    for j, v in enumerate(b, 1):
        c[j * s - 1] += v
        for k, u in enumerate(a, 1):
            c[j * s + k - 1] -= u * v
    return c


def initial_terms(v, phi, theta, bphi, btheta, s):
    """The P initial terms b of the extended series v at the ARMA
    parameters: the product autoregressive operator c in reverse order over
    the first P values of xi, v with the moving averages inverted."""
    c = product_operator(phi, bphi, s)
    P = len(c)
    xi = _ma_filter(_ma_filter(np.asarray(v)[:P], btheta, s), theta, 1)
    b = _zeros(P, c, xi)
    for t in range(1, P + 1):
        b[t - 1] = sum(c[k - 1] * xi[k - t] for k in range(t, P + 1))
    return b


def transfer_function(xe, b, q, p, omega, delta):
    # z(t) = sum delta_k z(t-k) + omega_0 xe(t-b) - sum_{j>=1} omega_j xe(t-b-j)
    r = np.zeros(len(xe))
    for j in range(q + 1):
        r += (1.0 if j == 0 else -1.0) * omega[j] * _lagged(xe, b + j)
    return _ma_filter(r, delta, 1)


def covariance(orders, para, y, inputs, estimate_constant, S, marginal=False):
    """sd (npara) and the correlation matrix (npara by npara, row-major
    list) of the estimates para (the library's order: phi, theta, Phi,
    Theta, the parameters of the inputs, the constant).  Each input is a
    series (a type-1 input: one coefficient) or a dict with the series x,
    its delay b, orders q and p, type r (2 or 3) and, for type 3, its
    max(b + q, p) pre-period values pre."""
    p, d, q, bigp, bigd, bigq, s = orders
    para = [float(v) for v in para]
    npara = len(para)
    narma = p + q + bigp + bigq
    phi = para[:p]
    theta = para[p:p + q]
    bphi = para[p + q:p + q + bigp]
    btheta = para[p + q + bigp:narma]
    c = para[-1]
    y = np.asarray(y, dtype=float)
    s = max(s, 1)
    nx = len(y)
    # The inputs: kind, series, its parameters' first place, orders, pre-period.
    ins = []
    at = narma
    for x in inputs:
        if isinstance(x, dict):
            lag = max(x["b"] + x["q"], x["p"]) if x["r"] == 3 else 0
            pre = list(x.get("pre", [])) if lag else []
            assert len(pre) == lag
            ins.append(dict(x=np.asarray(x["x"], dtype=float), b=x["b"], q=x["q"], p=x["p"], lag=lag, pre=pre,
                            first=at))
            at += x["q"] + x["p"] + 1
        else:
            ins.append(dict(x=np.asarray(x, dtype=float), b=None, first=at))
            at += 1
    assert at == npara - 1
    def invert(v, arma=None):
        ph, th, bph, bth = arma if arma is not None else (phi, theta, bphi, btheta)
        u = _seasonal_stage(v, bph, bth, s)
        return u, _nonseasonal_stage(u, ph, th)

    def terms(v, arma=None):
        ph, th, bph, bth = arma if arma is not None else (phi, theta, bphi, btheta)
        return initial_terms(v, ph, th, bph, bth, s)

    def extended(dn):
        # The series inverted for a change dn of the noise.
        return np.concatenate([np.zeros(R), difference(dn, d, bigd, s)])

    noise = y.copy()
    for i in ins:
        if i["b"] is None:
            noise -= para[i["first"]] * i["x"]
        else:
            omega = para[i["first"]:i["first"] + i["q"] + 1]
            delta = para[i["first"] + i["q"] + 1:i["first"] + i["q"] + 1 + i["p"]]
            i["omega"], i["delta"] = omega, delta
            i["xe"] = np.concatenate([np.asarray(i["pre"], dtype=float), i["x"]])
            i["z"] = transfer_function(i["xe"], i["b"], i["q"], i["p"], omega, delta)
            noise -= i["z"][i["lag"]:]
    w = difference(noise, d, bigd, s) - c
    nd = len(w)
    P = p + s * bigp
    R = max([q + s * bigq, P - nd] + [i["lag"] for i in ins if i["b"] is not None])
    n = R + nd
    # The linear variables: the series each adds to v per unit, by kind.
    lin = []
    for k in range(R):
        unit = np.zeros(n)
        unit[k] = 1.0
        lin.append(("bf", unit))
    for i in ins:
        if i["b"] is None:
            lin.append(("coef", extended(-i["x"])))
    if estimate_constant:
        lin.append(("const", np.concatenate([np.zeros(R), -np.ones(nd)])))
    for i in ins:
        for m in range(i["b"] is not None and i["lag"] or 0):
            unit = np.zeros(i["lag"] + nx)
            unit[m] = 1.0
            dz = transfer_function(unit, i["b"], i["q"], i["p"], i["omega"], i["delta"])
            lin.append(("pre", extended(-dz[i["lag"]:])))
    solved = [k for k, (kind, _) in enumerate(lin)
              if kind == "bf" or (marginal and kind in ("coef", "const"))]
    v = np.concatenate([np.zeros(R), w])
    if solved:
        Xa = np.column_stack([invert(lin[k][1])[1] for k in solved])
        Xb = np.column_stack([terms(lin[k][1]) for k in solved]).reshape(P, len(solved))
        a0, b0 = invert(v)[1], terms(v)
        step = np.linalg.solve(Xa.T @ Xa - Xb.T @ Xb, -(Xa.T @ a0 - Xb.T @ b0))
        for h, k in zip(step, solved):
            v = v + h * lin[k][1]
    u, a = invert(v)
    b = terms(v)
    covariance.S = float(a @ a - b @ b)
    # The columns of Ja and Jb, by the series each fit variable adds to v
    # per unit, or by a complex step in an ARMA parameter.
    acols, bcols = [], []

    def by_series(dv):
        acols.append(invert(dv)[1])
        bcols.append(terms(dv))

    for kind, dv in lin:
        if kind == "bf":
            by_series(dv)
    step = 1e-30
    arma = [phi, theta, bphi, btheta]
    for g in range(4):
        for k in range(len(arma[g])):
            shifted = [np.array(x, dtype=complex) for x in arma]
            shifted[g][k] += step * 1j
            acols.append(np.imag(invert(v, shifted)[1]) / step)
            bcols.append(np.imag(terms(v, shifted)) / step)
    coefs = iter([dv for kind, dv in lin if kind == "coef"])
    for i in ins:
        if i["b"] is None:
            by_series(next(coefs))
            continue
        lag = i["lag"]
        for j in range(i["q"] + 1):
            r = (1.0 if j == 0 else -1.0) * _lagged(i["xe"], i["b"] + j)
            by_series(extended(-_ma_filter(r, i["delta"], 1)[lag:]))
        for k in range(1, i["p"] + 1):
            by_series(extended(-_ma_filter(_lagged(i["z"], k), i["delta"], 1)[lag:]))
    for kind, dv in lin:
        if kind == "const":
            by_series(dv)
    for kind, dv in lin:
        if kind == "pre":
            by_series(dv)
    Ja = np.column_stack(acols)
    Jb = np.column_stack(bcols).reshape(P, len(bcols))
    M = Ja.T @ Ja - Jb.T @ Jb
    for k in range(M.shape[0]):
        if M[k, k] == 0.0:
            M[k, k] = 1.0
    V = np.linalg.inv(M)
    covariance.condition = float(np.linalg.cond(M))
    nest = npara - 1 + (1 if estimate_constant else 0)
    npre = sum(i["lag"] for i in ins if i["b"] is not None)
    df = nd - npre - nest
    sigma = np.sqrt(S / df)
    sd = [0.0] * npara
    corr = [0.0] * (npara * npara)
    for j in range(nest):
        sd[j] = float(np.sqrt(V[R + j, R + j]) * sigma)
        for k in range(nest):
            corr[j * npara + k] = 1.0 if j == k else float(
                V[R + j, R + k] / (np.sqrt(V[R + j, R + j]) * np.sqrt(V[R + k, R + k])))
    return sd, corr
