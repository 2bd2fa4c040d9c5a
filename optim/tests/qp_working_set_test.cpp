// The factorisation of the QP working set: products with Q, solves with T,
// and the invariants kept by every addition, deletion and exchange.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "foundation/elementary.h"
#include "foundation/error_codes.h"
#include "foundation/qel_foundation.h"
#include "optim/internal_qp.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using Vec = std::vector<double>;

// A small problem and its working set, kept up to date by the kernel.
struct Fixture {
  int n = 0, nclin = 0;
  int td = 0;  // every stride is n
  // a holds nclin rows of length n, with at least one row so its data pointer exists when nclin is
  // 0; res and rres each hold two vectors of length n, back to back.
  Vec a, h, g, c, rres;  // constraints, Hessian, gradients, R0'res0 and R0'res1
  // kx lists 1-based variable numbers with the nfree free ones first; kactiv[k-1] is the general
  // constraint whose row of T is row k; istate has n bound slots then nclin general slots, 1
  // meaning in the working set.
  std::vector<int> kx, kactiv, istate;
  // check asserts nz = nfree - nactiv before anything else.
  int nfree = 0, nactiv = 0, nz = 0, nzr = 0, unitq = 1;
  Vec q, t, r, gq, res, wrk, cs, sn;
  // asize comes first and is recomputed in the constructor; dtmax and dtmin start at 1, the values
  // check expects while nactiv is 0.
  QelWsSize size{1.0, 1.0, 1.0};

  Fixture(int n_, int nclin_, std::mt19937 &rng) : n(n_), nclin(nclin_), td(n_) {
    std::normal_distribution<double> nd;
    a.resize(static_cast<size_t>(std::max(nclin, 1)) * n);
    for (double &x : a) x = nd(rng);
    Vec r0(static_cast<size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i) {
      for (int j = i; j < n; ++j) r0[i * n + j] = nd(rng);
      r0[i * n + i] = 1.0 + std::fabs(r0[i * n + i]);
    }
    h.assign(static_cast<size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k) h[i * n + j] += r0[k * n + i] * r0[k * n + j];
    g.resize(n);
    c.resize(n);
    for (double &x : g) x = nd(rng);
    for (double &x : c) x = nd(rng);
    res.assign(2 * static_cast<size_t>(n), 0.0);
    for (double &x : res) x = nd(rng);
    rres.assign(2 * static_cast<size_t>(n), 0.0);
    for (int v = 0; v < 2; ++v)
      for (int j = 0; j < n; ++j)
        for (int k = 0; k <= j; ++k) rres[v * n + j] += r0[k * n + j] * res[v * n + k];
    r = r0;
    q.assign(static_cast<size_t>(n) * n, 0.0);
    t.assign(static_cast<size_t>(n) * n, 0.0);
    gq.resize(2 * static_cast<size_t>(n));
    // While Qf is the identity, the transformed gradients are g and c themselves.
    std::copy(g.begin(), g.end(), gq.begin());
    std::copy(c.begin(), c.end(), gq.begin() + n);
    wrk.resize(n);
    cs.resize(n);
    sn.resize(n);
    kx.resize(n);
    // Every variable starts free, in its own order.
    for (int j = 0; j < n; ++j) kx[j] = j + 1;
    kactiv.assign(std::max(n, 1), 0);
    istate.assign(n + nclin, 0);
    nfree = n;
    nz = n;
    size.asize = 0.0;
    // asize is the largest Euclidean norm of a general row; with nclin 0 it stays 0.
    for (int i = 0; i < nclin; ++i) {
      double s = 0.0;
      for (int j = 0; j < n; ++j) s += a[i * n + j] * a[i * n + j];
      size.asize = std::max(size.asize, std::sqrt(s));
    }
  }

  // Accessors take 1-based indices into row-major arrays of stride td. Q ignores q while unitq is
  // set, and R reads zero below the diagonal whatever r holds there.
  double Q(int i, int j) const { return unitq ? (i == j ? 1.0 : 0.0) : q[(i - 1) * td + (j - 1)]; }
  double T(int i, int j) const { return t[(i - 1) * td + (j - 1)]; }
  double R(int i, int j) const { return i <= j ? r[(i - 1) * td + (j - 1)] : 0.0; }

  // The full basis: column j of Qf in variable space.
  Vec full_basis() const {
    // Column j <= nfree scatters column j of Q onto the free variables kx[0..nfree-1]; each later
    // column is the unit vector of fixed variable kx[j-1]. For example, n 3, nfree 2 and kx
    // {3,1,2} make column 3 equal e2.
    Vec f(static_cast<size_t>(n) * n, 0.0);
    for (int j = 1; j <= n; ++j) {
      if (j <= nfree) {
        for (int i = 1; i <= nfree; ++i) f[(kx[i - 1] - 1) * n + (j - 1)] = Q(i, j);
      } else {
        f[(kx[j - 1] - 1) * n + (j - 1)] = 1.0;
      }
    }
    return f;
  }

  int add_general(int i) {
    int inform = -1;
    e04ncv(&unitq, &inform, -1, i, n + i, nactiv, nz, nfree, n, 2, 2, n, n, td, td, td, kx.data(), 1e15,
           a.data(), r.data(), t.data(), res.data(), gq.data(), q.data(), wrk.data(), cs.data(), sn.data(),
           nullptr, nullptr, &size);
    // The counts and istate change only on inform 0, so a rejected row leaves them as they were;
    // constraint i uses istate slot n + i - 1.
    if (inform == 0) {
      kactiv[nactiv] = i;
      ++nactiv;
      --nz;
      istate[n + i - 1] = 1;
    }
    return inform;
  }
  void add_bound(int ifix) {
    int inform = 0;
    // jadd is the variable at free position ifix and the istate slot set below.
    const int jadd = kx[ifix - 1];
    e04ncv(&unitq, &inform, ifix, 0, jadd, nactiv, nz, nfree, n, 2, 2, n, n, td, td, td, kx.data(), 1e15,
           a.data(), r.data(), t.data(), res.data(), gq.data(), q.data(), wrk.data(), cs.data(), sn.data(),
           nullptr, nullptr, &size);
    // A fatal assertion returns from this function only, skipping the count updates; the caller
    // still runs check.
    ASSERT_EQ(inform, 0);
    --nfree;
    --nz;
    istate[jadd - 1] = 1;
  }
  void remove(int jdel, int kdel) {
    // The kernel updates nactiv, nfree and nz through pointers; nzr is read from the fixture,
    // where the caller sets it before each deletion.
    e04nct(unitq, n, &nactiv, &nfree, 2, 2, &nz, &nzr, td, td, td, td, n, jdel, kdel, kactiv.data(), kx.data(),
           a.data(), res.data(), r.data(), t.data(), gq.data(), q.data(), cs.data(), sn.data(), nullptr, &size);
    // jdel is n + i for general constraint i and the variable number for a bound, the same slots
    // the additions set.
    if (jdel > 0) istate[jdel - 1] = 0;
  }

  // Every invariant of the factorisation.
  void check(const char *what) const {
    SCOPED_TRACE(what);
    ASSERT_EQ(nz, nfree - nactiv);
    const double tol = 1e-13 * n;
    // Q orthogonal.
    for (int i = 1; i <= nfree; ++i)
      for (int j = 1; j <= nfree; ++j) {
        double s = 0.0;
        for (int k = 1; k <= nfree; ++k) s += Q(k, i) * Q(k, j);
        EXPECT_NEAR(s, i == j ? 1.0 : 0.0, tol) << i << "," << j;
      }
    // Working-set rows times Q give (0 T), T reverse-triangular.
    for (int k = 1; k <= nactiv; ++k) {
      const int row = kactiv[k - 1];
      double scale = 0.0;
      for (int j = 0; j < n; ++j) scale += std::fabs(a[(row - 1) * n + j]);
      for (int j = 1; j <= nfree; ++j) {
        double s = 0.0;
        for (int i = 1; i <= nfree; ++i) s += a[(row - 1) * n + (kx[i - 1] - 1)] * Q(i, j);
        const double expect = j <= nz + nactiv - k ? 0.0 : T(k, j);
        EXPECT_NEAR(s, expect, 1e-13 * scale * n) << "row " << k << " col " << j;
      }
      // Each anti-diagonal entry must be nonzero, or T is singular.
      EXPECT_NE(T(k, nz + nactiv - k + 1), 0.0);
    }
    // R'R = Qf' H Qf, gradients and residual products follow the basis.
    const Vec f = full_basis();
    double hmax = 0.0;
    for (double x : h) hmax = std::max(hmax, std::fabs(x));
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        double rr = 0.0, qhq = 0.0;
        for (int k = 1; k <= n; ++k) rr += R(k, i) * R(k, j);
        for (int u = 0; u < n; ++u)
          for (int v = 0; v < n; ++v) qhq += f[u * n + (i - 1)] * h[u * n + v] * f[v * n + (j - 1)];
        // Each entry sums about n squared products, hence the tolerance.
        EXPECT_NEAR(rr, qhq, 1e-13 * hmax * n * n) << "R'R " << i << "," << j;
      }
    for (int v = 0; v < 2; ++v) {
      const Vec &orig = v == 0 ? g : c;
      for (int j = 1; j <= n; ++j) {
        double s = 0.0, w = 0.0, wexp = 0.0;
        for (int u = 0; u < n; ++u) s += f[u * n + (j - 1)] * orig[u];
        // w is entry j of R'res, using rows k <= j only; it must equal entry j of Qf'(R0'res) for
        // the same vector.
        for (int k = 1; k <= j; ++k) w += R(k, j) * res[v * n + (k - 1)];
        for (int u = 0; u < n; ++u) wexp += f[u * n + (j - 1)] * rres[v * n + u];
        EXPECT_NEAR(gq[v * n + (j - 1)], s, 1e-13 * n * 10) << "gq " << v << " " << j;
        EXPECT_NEAR(w, wexp, 1e-12 * n * hmax) << "R'res " << v << " " << j;
      }
    }
    // dtmax and dtmin must equal exactly the largest and smallest magnitude on the anti-diagonal
    // of T.
    if (nactiv > 0) {
      double dmax = 0.0, dmin = INFINITY;
      for (int k = 1; k <= nactiv; ++k) {
        const double d = std::fabs(T(k, nz + nactiv - k + 1));
        dmax = std::max(dmax, d);
        dmin = std::min(dmin, d);
      }
      EXPECT_DOUBLE_EQ(size.dtmax, dmax);
      EXPECT_DOUBLE_EQ(size.dtmin, dmin);
    } else {
      EXPECT_EQ(size.dtmax, 1.0);
      EXPECT_EQ(size.dtmin, 1.0);
    }
  }
};

TEST(QpWorkingSet, RandomAddsDeletesAndExchangesKeepTheFactorisation) {
  // A fixed seed gives every run the same sequence of operations.
  std::mt19937 rng(20261215);
  for (int n = 2; n <= 8; ++n) {
    for (int nclin = 0; nclin <= 6; ++nclin) {
      Fixture fx(n, nclin, rng);
      fx.size.dtmax = fx.size.dtmin = 1.0;
      // An operation whose precondition fails is skipped without a check.
      for (int step = 0; step < 40; ++step) {
        const int op = std::uniform_int_distribution<int>(0, 3)(rng);
        char what[96];
        // Either kind of addition lowers nz by one, so both need nz > 0.
        if (op == 0 && fx.nz > 0) {
          std::vector<int> cand;
          for (int i = 1; i <= nclin; ++i)
            if (fx.istate[n + i - 1] == 0) cand.push_back(i);
          // With every general row active, or nclin 0, the step is dropped.
          if (cand.empty()) continue;
          const int i = cand[std::uniform_int_distribution<size_t>(0, cand.size() - 1)(rng)];
          std::snprintf(what, sizeof what, "n %d nclin %d step %d: add constraint %d", n, nclin, step, i);
          ASSERT_EQ(fx.add_general(i), 0) << what;
        } else if (op == 1 && fx.nz > 0) {
          const int ifix = std::uniform_int_distribution<int>(1, fx.nfree)(rng);
          std::snprintf(what, sizeof what, "n %d nclin %d step %d: fix position %d", n, nclin, step, ifix);
          fx.add_bound(ifix);
        } else if (op == 2 && fx.nactiv > 0) {
          const int kdel = std::uniform_int_distribution<int>(1, fx.nactiv)(rng);
          // nzr is drawn from 0..nz before each deletion and handed to the kernel through the
          // fixture.
          fx.nzr = std::uniform_int_distribution<int>(0, fx.nz)(rng);
          std::snprintf(what, sizeof what, "n %d nclin %d step %d: delete constraint at %d (nzr %d)", n, nclin,
                        step, kdel, fx.nzr);
          fx.remove(n + fx.kactiv[kdel - 1], kdel);
        } else if (op == 3 && fx.nfree < n) {
          // Fixed positions follow the nfree free ones in kx; the variable kx[ir-1] is passed as
          // jdel.
          const int ir = std::uniform_int_distribution<int>(fx.nfree + 1, n)(rng);
          fx.nzr = std::uniform_int_distribution<int>(0, fx.nz)(rng);
          std::snprintf(what, sizeof what, "n %d nclin %d step %d: free position %d (nzr %d)", n, nclin, step,
                        ir, fx.nzr);
          fx.remove(fx.kx[ir - 1], ir - fx.nz);
        } else {
          continue;
        }
        fx.check(what);
        // Stopping at the first failing step keeps later steps from reporting its consequences.
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

TEST(QpWorkingSet, ApplyQModesMatchExplicitProducts) {
  std::mt19937 rng(7);
  std::normal_distribution<double> nd;
  // A random orthogonal-free product check: Q need not be orthogonal here.
  const int n = 6, nfree = 4, nz = 2, tdQ = 5;
  const std::vector<int> kx = {3, 6, 1, 4, 2, 5};
  Vec q(nfree * tdQ);
  for (double &x : q) x = nd(rng);
  auto Q = [&](int i, int j) { return q[(i - 1) * tdQ + (j - 1)]; };
  Vec v0(n);
  for (double &x : v0) x = nd(rng);
  for (int unitq = 0; unitq <= 1; ++unitq) {
    auto Qu = [&](int i, int j) { return unitq ? (i == j ? 1.0 : 0.0) : Q(i, j); };
    for (int mode = 1; mode <= 8; ++mode) {
      SCOPED_TRACE(::testing::Message() << "mode " << mode << " unitq " << unitq);
      // Q's columns used are nz+1..nfree for modes 2, 5 and 7, otherwise from 1, and end at nz for
      // modes 1 and 4, otherwise at nfree.
      const int j1 = (mode == 2 || mode == 5 || mode == 7) ? nz + 1 : 1;
      const int j2 = (mode == 1 || mode == 4) ? nz : nfree;
      Vec v = v0, wrk(n, -7.0), expect(n);
      // Modes 1 to 3 multiply the chosen columns by the matching entries of v and put entry i at
      // variable kx[i]. Every other variable is zero, except that modes 2 and 3 copy v[k] to
      // variable kx[k] for the fixed positions.
      if (mode <= 3) {
        std::fill(expect.begin(), expect.end(), 0.0);
        for (int i = 1; i <= nfree; ++i) {
          double s = 0.0;
          for (int j = j1; j <= j2; ++j) s += Qu(i, j) * v0[j - 1];
          expect[kx[i - 1] - 1] = s;
        }
        if (mode >= 2)
          for (int k = nfree + 1; k <= n; ++k) expect[kx[k - 1] - 1] = v0[k - 1];
      } else {
        expect = v0;
        for (int j = j1; j <= j2; ++j) {
          double s = 0.0;
          for (int i = 1; i <= nfree; ++i) s += Qu(i, j) * v0[kx[i - 1] - 1];
          expect[j - 1] = s;
        }
        if (mode == 5 || mode == 6)
          for (int k = nfree + 1; k <= n; ++k) expect[k - 1] = v0[kx[k - 1] - 1];
      }
      qel_qp_apply_q(mode, n, nz, nfree, tdQ, unitq, kx.data(), v.data(), q.data(), wrk.data());
      for (int k = 0; k < n; ++k) EXPECT_NEAR(v[k], expect[k], 1e-14) << k;
    }
  }
}

TEST(QpWorkingSet, SolveWithTheReverseTriangleInBothForms) {
  // T (3 by 3 reverse-triangular) at column 3 of an array with stride 6.
  const int tdT = 6;
  // The 99s around the block would change the result if the solve read outside it.
  Vec arr(3 * tdT, 99.0);
  // Zeros lie above the anti-diagonal. Mode 1 gives y = Tx = (0.5, 6.25, 4.75), and the solve must
  // return x = (1.5, -2, 0.25) in place.
  const double tm[3][3] = {{0, 0, 2}, {0, -3, 1}, {4, 0.5, -1}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) arr[i * tdT + 2 + j] = tm[i][j];
  const double x[3] = {1.5, -2.0, 0.25};
  for (int mode = 1; mode <= 2; ++mode) {
    Vec y(3, 0.0);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) y[i] += (mode == 1 ? tm[i][j] : tm[j][i]) * x[j];
    // &arr[2] points at T(1,1), with tdT as the row stride.
    qel_qp_solve_t(mode, tdT, 3, &arr[2], y.data());
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(y[i], x[i], 1e-15) << "mode " << mode << " " << i;
  }
}

// A dependent row is rejected and leaves the factorisation as it was.
TEST(QpWorkingSet, DependentConstraintIsRejectedWithoutChange) {
  std::mt19937 rng(3);
  Fixture fx(4, 3, rng);
  // Row 3 = row 1 + 2 row 2.
  for (int j = 0; j < 4; ++j) fx.a[2 * 4 + j] = fx.a[j] + 2.0 * fx.a[4 + j];
  ASSERT_EQ(fx.add_general(1), 0);
  ASSERT_EQ(fx.add_general(2), 0);
  // These copies are taken after two additions; the rejected call must leave them bit for bit
  // equal. Because inform is not 0, the fixture's counts stay put, so check must still pass.
  const Vec q = fx.q, t = fx.t, r = fx.r, gq = fx.gq;
  const QelWsSize before = fx.size;
  EXPECT_EQ(fx.add_general(3), 1);
  EXPECT_EQ(fx.q, q);
  EXPECT_EQ(fx.t, t);
  EXPECT_EQ(fx.r, r);
  EXPECT_EQ(fx.gq, gq);
  EXPECT_EQ(fx.size.dtmax, before.dtmax);
  EXPECT_EQ(fx.size.dtmin, before.dtmin);
  fx.check("after the rejection");
}

// The first general constraint is tested against asize/dtnew: equal to
// condmax it is added but reported dependent; at eps^-0.9 it is accepted
// with warning 324 carrying the constraint number.
TEST(QpWorkingSet, ConditionThresholdsOfTheFirstConstraint) {
  const int n = 3;
  // The threshold as the library forms it, with its own pow (the C
  // runtime's may differ from it in the last place).
  const double condmax2 = qel::math::pow(x02ajc(), -0.9);
  struct Case {
    double asize, row0, condmax;
    int inform, warning;
    bool row_stored;
  } cases[] = {
      {8.0, 2.0, 4.0, 1, 0, true},                                // cond == condmax: added, inform 1
      {8.0, 2.0, std::nextafter(4.0, 5.0), 0, 0, true},           // just below condmax
      {8.0, 2.0, std::nextafter(4.0, 0.0), 1, 0, false},          // above: rejected at once
      {condmax2, 1.0, 1e300, 0, QW_OVERFLOW_WARN, true},          // at the warning threshold
      {std::nextafter(condmax2, 0.0), 1.0, 1e300, 0, 0, true},    // just below it
      {1.0, 0.0, 1e300, 1, 0, false},                             // a zero row: overflow
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(::testing::Message() << "asize " << cs.asize << " condmax " << cs.condmax);
    // t starts at -5, so a stored row shows as a changed t[2]; R is the identity, and so is Q
    // through unitq.
    Vec a = {cs.row0, 0.0, 0.0}, r(9, 0.0), t(9, -5.0), q(9, 0.0), res(3, 0.0), gq(3, 1.0), wrk(3), c(3), s(3);
    for (int i = 0; i < 3; ++i) r[i * 3 + i] = 1.0;
    std::vector<int> kx = {1, 2, 3};
    int unitq = 1, inform = -1;
    // With the row (row0, 0, 0), asize/|row0| is 8/2 = 4 in the first three cases.
    QelWsSize size{cs.asize, 1.0, 1.0};
    QelErrorRecord fail{};
    fail.print = 0;
    // Constraint 1 is added as jadd n + 1 with nactiv 0 and nz = nfree = n.
    e04ncv(&unitq, &inform, -1, 1, n + 1, 0, n, n, n, 0, 1, n, n, n, n, n, kx.data(), cs.condmax, a.data(),
           r.data(), t.data(), res.data(), gq.data(), q.data(), wrk.data(), c.data(), s.data(), &fail, nullptr,
           &size);
    EXPECT_EQ(inform, cs.inform);
    EXPECT_EQ(fail.code, cs.warning);
    if (cs.warning != 0) {
      // errnum carries jadd, here n + 1.
      EXPECT_EQ(fail.errnum, n + 1);
    }
    // The new row of T (columns nz..nfree = 3..3) is |row0| up to sign.
    EXPECT_EQ(t[2] != -5.0, cs.row_stored);
    if (cs.row_stored) {
      EXPECT_DOUBLE_EQ(std::fabs(t[2]), cs.row0);
    }
    if (cs.inform == 0) {
      // The new row's single anti-diagonal entry sets both estimates; row0 is positive in every
      // accepted case.
      EXPECT_EQ(size.dtmax, cs.row0);
      EXPECT_EQ(size.dtmin, cs.row0);
    }
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
