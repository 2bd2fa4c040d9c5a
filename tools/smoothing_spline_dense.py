"""The dense matrices of the natural cubic smoothing spline, shared by the
smoothing-spline generators (Green and Silverman's formulation): for knots
x_1 < ... < x_n with spacings h_i, Q is n by n-2 with column j holding
1/h_{j-1}, -(1/h_{j-1} + 1/h_j), 1/h_j in rows j-1, j, j+1, and R is the
(n-2) by (n-2) tridiagonal matrix with (h_{j-1} + h_j)/3 on the diagonal
and h_j/6 beside it; the roughness penalty is f' Q R^-1 Q' f.  Computed in
mpmath at the precision in force.
"""
import mpmath as mp


def penalty_matrices(x):
    n = len(x)
    X = [mp.mpf(float(v)) for v in x]
    h = [X[i + 1] - X[i] for i in range(n - 1)]
    Q = mp.zeros(n, n - 2)
    R = mp.zeros(n - 2, n - 2)
    for j in range(1, n - 1):
        k = j - 1
        Q[j - 1, k] = 1 / h[j - 1]
        Q[j, k] = -1 / h[j - 1] - 1 / h[j]
        Q[j + 1, k] = 1 / h[j]
        R[k, k] = (h[j - 1] + h[j]) / 3
        if k + 1 < n - 2:
            R[k, k + 1] = R[k + 1, k] = h[j] / 6
    return Q, R
