"""Gauss-Newton covariance of the estimates of a multi-input model, from the
residuals of its back-forecast form (numpy, double precision).

Used by gen_airline_reference.py, gen_multi_input_fit_reference.py and
gen_seasonal_fit_reference.py; needs numpy.

The model: the noise n = y - sum_i z_i, z_i = omega_i x_i for an input
entering through one coefficient (type 1), else the transfer function
z(t) = sum delta_k z(t-k) + omega_0 x(t-b) - sum_{j>=1} omega_j x(t-b-j) of
the input, for type 3 joined behind its max(b + q, p) pre-period values
(fit variables too), is differenced d times and bigd times at period s and
the constant c is subtracted, giving w (nd values); w is extended backwards
by R = max(q + s bigq, the longest pre-period) back-forecast values, which
are fit variables of their own, and the operators are inverted from zero
over all R + nd places:

    u(t) = v(t) - sum_j Phi_j v(t - j s) + sum_j Theta_j u(t - j s),
    a(t) = u(t) - sum_k phi_k u(t - k) + sum_k theta_k a(t - k),

v the extended series.  The back-forecasts (and, for the marginal
criterion, also the constant and the input coefficients) take their
least-squares values for sum a(t)^2 at the given parameters (numpy's
lstsq).  J holds the derivatives of all R + nd residuals with respect to
every fit variable: the back-forecasts, then the parameters (phi, theta,
Phi, Theta, the inputs' parameters, the constant when estimated), then the
pre-period values.  Those of the linear variables are the inversions of
their unit series; those of omega_j and delta_k pass the transfer
function's recursion of +-x(t-b-j) and z(t-k) (negated, differenced)
through the operators; those of the ARMA parameters come from the
derivative recursions

    d a / d phi_k   : r(t) = -u(t - k),   d a(t) = r(t) + sum theta_j d a(t - j),
    d a / d theta_k : r(t) =  a(t - k),   the same recursion,
    d u / d Phi_j   : r(t) = -v(t - j s), d u(t) = r(t) + sum Theta_i d u(t - i s),
    d u / d Theta_j : r(t) =  u(t - j s), the same recursion,

the seasonal ones then passed through the non-seasonal stage.  M = J'J
(a diagonal element exactly zero replaced by 1), V = M^-1 (numpy's inv),
and over the parameters' places sd = sigma sqrt(V_kk) and the
correlations of V, with sigma^2 = S / df for the given sum of squares S and
df = nd - (pre-period values) - (number estimated).
"""
import numpy as np


def difference(v, d, bigd, s):
    v = np.asarray(v, dtype=float)
    for _ in range(d):
        v = v[1:] - v[:-1]
    for _ in range(bigd):
        v = v[s:] - v[:-s]
    return v


def _seasonal_stage(v, bphi, btheta, s):
    u = np.zeros(len(v))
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
    a = np.zeros(len(u))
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
    out = np.zeros(len(r))
    for t in range(len(r)):
        x = r[t]
        for j, c in enumerate(coef, 1):
            if t - j * lag >= 0:
                x += c * out[t - j * lag]
        out[t] = x
    return out


def _lagged(v, k):
    out = np.zeros(len(v))
    out[k:] = v[:len(v) - k]
    return out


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
    R = max([q + s * bigq] + [i["lag"] for i in ins if i["b"] is not None])

    def invert(v):
        u = _seasonal_stage(v, bphi, btheta, s)
        return u, _nonseasonal_stage(u, phi, theta)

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
        X = np.column_stack([invert(lin[k][1])[1] for k in solved])
        step = np.linalg.lstsq(X, -invert(v)[1], rcond=None)[0]
        for h, k in zip(step, solved):
            v = v + h * lin[k][1]
    u, a = invert(v)
    cols = [invert(dv)[1] for kind, dv in lin if kind == "bf"]
    for k in range(1, p + 1):
        cols.append(_ma_filter(-_lagged(u, k), theta, 1))
    for k in range(1, q + 1):
        cols.append(_ma_filter(_lagged(a, k), theta, 1))
    for j in range(1, bigp + 1):
        cols.append(_nonseasonal_stage(_ma_filter(-_lagged(v, j * s), btheta, s), phi, theta))
    for j in range(1, bigq + 1):
        cols.append(_nonseasonal_stage(_ma_filter(_lagged(u, j * s), btheta, s), phi, theta))
    coefs = iter([dv for kind, dv in lin if kind == "coef"])
    for i in ins:
        if i["b"] is None:
            cols.append(invert(next(coefs))[1])
            continue
        lag = i["lag"]
        for j in range(i["q"] + 1):
            r = (1.0 if j == 0 else -1.0) * _lagged(i["xe"], i["b"] + j)
            cols.append(invert(extended(-_ma_filter(r, i["delta"], 1)[lag:]))[1])
        for k in range(1, i["p"] + 1):
            cols.append(invert(extended(-_ma_filter(_lagged(i["z"], k), i["delta"], 1)[lag:]))[1])
    cols += [invert(dv)[1] for kind, dv in lin if kind == "const"]
    cols += [invert(dv)[1] for kind, dv in lin if kind == "pre"]
    J = np.column_stack(cols)
    M = J.T @ J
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
