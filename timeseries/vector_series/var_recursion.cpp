// Multivariate autoregressions from autocovariance matrices by Whittle's
// recursion (the vector form of the Durbin-Levinson recursion): g13dbc
// checks its arguments, asks its by-reference worker G13DBF for the size of
// the workspace and calls it again to fit forward and backward
// autoregressions of orders 1, 2, ... from the autocovariances, stopping
// when an error covariance matrix is no longer positive-definite.
#include <climits>
#include <cstdint>
#include <cstring>

#include "foundation/argument_checks.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "linalg/services.h"
#include "timeseries/vector_series/internal.h"

namespace qel {
namespace {

std::ptrdiff_t square(int ld) { return static_cast<std::ptrdiff_t>(ld) * ld; }

// out := out - A B for matrices of order n with leading dimension ld.
void sub_product(int n, int ld, double *out, const double *a, const double *b) {
  qel_dgemm_char("N", "N", n, n, n, -1.0, a, ld, b, ld, 1.0, out, ld, 1, 1);
}

// B := A for matrices of order n with leading dimension ld.
void copy_matrix(int n, int ld, const double *a, double *b) { qel_matrix_copy_f("G", 1, &n, &n, a, &ld, b, &ld); }

void transpose_into(int n, int ld, const double *a, double *b) {
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) b[static_cast<std::ptrdiff_t>(i) * ld + j] = a[static_cast<std::ptrdiff_t>(j) * ld + i];
}

void transpose_in_place(int n, int ld, double *a) {
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < j; ++i) {
      const double t = a[static_cast<std::ptrdiff_t>(j) * ld + i];
      a[static_cast<std::ptrdiff_t>(j) * ld + i] = a[static_cast<std::ptrdiff_t>(i) * ld + j];
      a[static_cast<std::ptrdiff_t>(i) * ld + j] = t;
    }
}

}  // namespace

// det A of the symmetric A (upper triangle) by Cholesky; A is symmetric
// again afterwards.  False when A is not positive-definite or its
// determinant cannot be stored.
bool qel_tsa_sym_det(int n, int ld, double *a, double *det, double *work) {
  char errbuf[kCodedErrorLength];
  int ifail = 1;
  F03ABF(a, &ld, &n, det, work, errbuf, kCodedErrorLength, &ifail);
  qel_sym_from_upper_f(&n, a, &ld, a, &ld);
  return ifail == 0;
}

// X := A^-1 B, A symmetric positive-definite by its upper triangle, which
// is mirrored again afterwards.
bool qel_tsa_sym_solve(int n, int ld, double *a, const double *b, double *x, double *bb, double *work) {
  char errbuf[kCodedErrorLength];
  int ifail = 1;
  F04ABF(a, &ld, b, &ld, &n, &n, x, &ld, work, bb, &ld, errbuf, kCodedErrorLength, &ifail);
  qel_sym_from_upper_f(&n, a, &ld, a, &ld);
  return ifail == 0;
}

void qel_matmul_f(const int *n, double *p, const int *ldp, const double *q, const int *ldq, const double *r,
                  const int *ldr) {
  if (*ldp < *n || *ldq < *n || *ldr < *n) return;
  for (int j = 0; j < *n; ++j) {
    double *pj = p + static_cast<std::ptrdiff_t>(j) * *ldp;
    for (int i = 0; i < *n; ++i) pj[i] = 0.0;
    qel_matvec_add_f(n, q, ldq, r + static_cast<std::ptrdiff_t>(j) * *ldr, pj);
  }
}

void qel_matvec_add_f(const int *n, const double *a, const int *lda, const double *x, double *y) {
  for (int l = 0; l < *n; ++l) {
    const double xl = x[l];
    const double *al = a + static_cast<std::ptrdiff_t>(l) * *lda;
    for (int i = 0; i < *n; ++i) y[i] += al[i] * xl;
  }
}

void qel_sym_from_upper_f(const int *n, const double *a, const int *lda, double *b, const int *ldb) {
  for (int j = 0; j < *n; ++j)
    for (int i = 0; i <= j; ++i) {
      const double v = a[static_cast<std::ptrdiff_t>(j) * *lda + i];
      b[static_cast<std::ptrdiff_t>(j) * *ldb + i] = v;
      b[static_cast<std::ptrdiff_t>(i) * *ldb + j] = v;
    }
}

void qel_tsa_var_delta_f(const int *t, const int *ns, const double *c, const double *w, const int *ld,
                         double *delta) {
  const std::ptrdiff_t sq = square(*ld);
  copy_matrix(*ns, *ld, c + (*t - 1) * sq, delta);
  for (int j = 1; j < *t; ++j) sub_product(*ns, *ld, delta, w + (j - 1) * sq, c + (*t - j - 1) * sq);
}

bool qel_tsa_var_step_f(const int *ns, const int *ld, double *vf, double *vb, const double *delta, double *dt,
                        double *wt, double *wbt, double *vft, double *vbt, double *bb, double *work) {
  const int n = *ns;
  transpose_into(n, *ld, delta, dt);
  // Xb := Vf^-1 Delta into wbt, Xf := Vb^-1 Delta^T into wt.
  if (!qel_tsa_sym_solve(n, *ld, vf, delta, wbt, bb, work)) return false;
  if (!qel_tsa_sym_solve(n, *ld, vb, dt, wt, bb, work)) return false;
  copy_matrix(n, *ld, vf, vft);
  sub_product(n, *ld, vft, delta, wt);
  copy_matrix(n, *ld, vb, vbt);
  sub_product(n, *ld, vbt, dt, wbt);
  transpose_in_place(n, *ld, wt);
  transpose_in_place(n, *ld, wbt);
  return true;
}

void qel_tsa_var_update_f(const int *t, const int *ns, const int *ld, double *w, double *wb, double *tmp) {
  const std::ptrdiff_t sq = square(*ld);
  const double *wt = w + (*t - 1) * sq;
  const double *wbt = wb + (*t - 1) * sq;
  double *nw = tmp;
  double *nwb = tmp + static_cast<std::ptrdiff_t>(*ns) * *ld;
  // W(j) and WB(t-j) change together, each from the other's old value.
  for (int j = 1; j < *t; ++j) {
    double *wj = w + (j - 1) * sq;
    double *wbk = wb + (*t - j - 1) * sq;
    copy_matrix(*ns, *ld, wj, nw);
    sub_product(*ns, *ld, nw, wt, wbk);
    copy_matrix(*ns, *ld, wbk, nwb);
    sub_product(*ns, *ld, nwb, wbt, wj);
    copy_matrix(*ns, *ld, nw, wj);
    copy_matrix(*ns, *ld, nwb, wbk);
  }
}

void qel_tsa_var_zero_f(const int *from, const int *nk, const int *ns, const int *ld, double *p, double *v,
                        double *d, double *w, double *wb) {
  const std::ptrdiff_t sq = square(*ld);
  for (int t = *from; t <= *nk; ++t) {
    p[t - 1] = 0.0;
    v[t - 1] = 0.0;
    for (int j = 0; j < *ns; ++j)
      for (int i = 0; i < *ns; ++i) {
        const std::ptrdiff_t at = (t - 1) * sq + static_cast<std::ptrdiff_t>(j) * *ld + i;
        d[at] = w[at] = wb[at] = 0.0;
      }
  }
}

VarRecursionOutcome qel_tsa_var_recursion_f(const double *c0, const double *c, const int *ld, const int *ns,
                                            const int *nk, double *p, double *v0, double *v, double *d, double *db,
                                            double *w, double *wb, int *nvp, double *work) {
  const int n = *ns;
  const int l = *ld;
  const std::ptrdiff_t sq = square(l);
  *nvp = 0;
  // The workspace: Delta (later Vb(t)), Delta^T, and the solver's n
  // doubles; its matrices share the leading dimension l of the outputs.
  const std::ptrdiff_t block = static_cast<std::ptrdiff_t>(n) * l;
  double *delta = work;
  double *dt = work + block;
  double *tail = work + 2 * block;
  qel_sym_from_upper_f(ns, c0, ld, db, ld);
  double det0 = 0.0;
  if (!qel_tsa_sym_det(n, l, db, &det0, tail)) {
    const int one = 1;
    qel_tsa_var_zero_f(&one, nk, ns, ld, p, v, d, w, wb);
    *v0 = 0.0;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) db[static_cast<std::ptrdiff_t>(j) * l + i] = 0.0;
    return VarRecursionOutcome::kC0NotPositiveDefinite;
  }
  *v0 = det0;
  double prev = det0;
  for (int t = 1; t <= *nk; ++t) {
    double *dtt = d + (t - 1) * sq;
    double *wt = w + (t - 1) * sq;
    double *wbt = wb + (t - 1) * sq;
    double *vf = t == 1 ? db : d + (t - 2) * sq;
    qel_tsa_var_delta_f(&t, ns, c, w, ld, delta);
    // The solver's residuals go to D(t), written afterwards with Vf(t);
    // Vb(t) replaces Delta^T in the workspace once the solves are done.
    bool ok = qel_tsa_var_step_f(ns, ld, vf, db, delta, dt, wt, wbt, dtt, delta, dtt, tail);
    double dett = 0.0;
    if (ok) {
      qel_sym_from_upper_f(ns, dtt, ld, dtt, ld);
      ok = qel_tsa_sym_det(n, l, dtt, &dett, tail);
    }
    if (!ok) {
      qel_tsa_var_zero_f(&t, nk, ns, ld, p, v, d, w, wb);
      return VarRecursionOutcome::kErrorCovarianceNotPositiveDefinite;
    }
    qel_sym_from_upper_f(ns, delta, ld, db, ld);
    qel_tsa_var_update_f(&t, ns, ld, w, wb, work);
    v[t - 1] = dett / det0;
    p[t - 1] = 1.0 - dett / prev;
    prev = dett;
    *nvp = t;
  }
  return VarRecursionOutcome::kDone;
}

void G13DBF(const int *query, const double *c0, const double *c, const int *nsm, const int *ns, const int *nl,
            const int *nk, double *p, double *v0, double *v, double *d, double *db, double *w, double *wb, int *nvp,
            double *work, const int *lwork, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG13dbfFailures> frame("G13DBF", errbuf, errbuf_len);
  const std::int64_t need = static_cast<std::int64_t>(*ns) * (2 * static_cast<std::int64_t>(*nsm) + 1);
  if (*nsm < 1) {
    frame.fail_message<99999>(*nsm);
  } else if (*ns < 1) {
    frame.fail_message<99998>(*ns);
  } else if (*ns > *nsm) {
    frame.fail_message<99997>(*ns, *nsm);
  } else if (*nl < 1) {
    frame.fail_message<99996>(*nl);
  } else if (*nk < 1) {
    frame.fail_message<99995>(*nk);
  } else if (*nk > *nl) {
    frame.fail_message<99994>(*nk, *nl);
  } else if (*query == 1) {
    work[0] = static_cast<double>(need);
  } else if (*lwork < need) {
    frame.fail_message<99993>(*lwork, need);
  } else {
    switch (qel_tsa_var_recursion_f(c0, c, nsm, ns, nk, p, v0, v, d, db, w, wb, nvp, work)) {
      case VarRecursionOutcome::kC0NotPositiveDefinite:
        frame.fail_message<99992>();
        break;
      case VarRecursionOutcome::kErrorCovarianceNotPositiveDefinite:
        frame.fail_message<99991>(*nvp, *nk);
        break;
      case VarRecursionOutcome::kDone:
        break;
    }
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" void g13dbc(const double c0[], const double c[], int ns, int nl, int nk, double p[], double *v0,
                       double v[], double d[], double db[], double w[], double wb[], int *nvp,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g13dbc";
  qel_public_routine<kG13dbfFailures>(
      kName, fail,
      {{c0, "c0"}, {c, "c"}, {p, "p"}, {v0, "v0"}, {v, "v"}, {d, "d"}, {db, "db"}, {w, "w"}, {wb, "wb"}, {nvp, "nvp"}},
      [&](char *errbuf, int *ifail) {
        if (!qel_check<QE_INT>(ns >= 1, fail, kName, "ns", ns, "ns >= 1")) return false;
        return qel_tsa_query_and_compute(
            fail, kName, errbuf, ifail,
            [&](const int *query, double *work, const int *lwork, int *, char *buf, int *fl) {
              G13DBF(query, c0, c, &ns, &ns, &nl, &nk, p, v0, v, d, db, w, wb, nvp, work, lwork, buf, kCodedErrorLength,
                     fl);
            });
      });
}
