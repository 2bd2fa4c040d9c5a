// Correlation matrices: g02bwc (packed cross-products to packed
// correlations, through its by-reference worker G02BWF), g02bxc (means,
// standard deviations, correlations and covariances of chosen variables of
// a data matrix) and g02byc (partial correlations given a set of fixed
// variables, through its by-value worker G02BYF).
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/double_double.h"
#include "foundation/enum_values.h"
#include "foundation/plain_worker.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "linalg/qel_f01.h"
#include "linalg/services.h"
#include "regression/internal_correlation.h"
#include "regression/qel_g02.h"

namespace qel {
namespace {

constexpr WorkerFailure kG02bwfFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, M .lt. 1: M = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, m = %s.\nConstraint: m >= 1."},
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** On entry, a variable has zero ''variance''.')",
     .code = QE_ZERO_VARIANCE,
     .text = "QE_ZERO_VARIANCE:\n    On entry, a variable has zero variance."},
};

constexpr ValueWorkerFailure kG02byfFailures[] = {
    {1, " ** On entry, M .le. 2 : M = %16ld"},
    {1, " ** On entry, NY .le. 1 : NY = %16ld"},
    {1, " ** On entry, NX .lt. 1 : NX = %16ld"},
    {1, " ** On entry, NY + NX .gt. M :\n              NY = %16ld  NX = %16ld M = %16ld"},
    {1, " ** On entry, LDR .lt. M : LDR = %16ld  M = %16ld"},
    {1, " ** On entry, LDP .lt. NY : LDP = %16ld  NY = %16ld"},
    {2, " ** On entry, there are %16ld elements of ISZ.lt.0\n              rather than NY: NY = %16ld"},
    {2, " ** On entry, there are %16ld elements of ISZ.gt.0\n              rather than NX: NX = %16ld"},
    // The failures that the checks of g02byc leave possible carry its report:
    // the correlations of the fixed variables singular, and a zero partial
    // variance or a partial correlation above one, after which the partial
    // correlations are still formed and returned.
    {.ierror = 3,
     .text = " ** On entry, the correlation matrix of the independent variables is singular",
     .code = QE_COR_MAT_RANK},
    {3, " ** The square root of the correlation matrix of the independent variables is singular"},
    {.ierror = 4,
     .text = " ** A diagonal element of the partial covariance matrix is zero\n and an element of the partial "
             "correlation matrix is greater than one",
     .code = QE_COR_MAT_POSDEF},
    {4, " ** A diagonal element of the partial covariance matrix is zero"},
    {4, " ** An element of the partial correlation matrix is greater than one"},
};

// The failure after which the partial correlations are still formed.
constexpr int kPartialStillFormed = kG02byfFailures[10].ierror;

inline std::ptrdiff_t packed(std::ptrdiff_t j, std::ptrdiff_t k) { return k * (k + 1) / 2 + j; }

// The sums of one block of g02bxc's observations about a pivot: the
// weighted sums s1 of the deviations and qd of their squares (both with
// their rounding errors) and the cross-products q(a, b), b < a, at
// q[a*nvar + b], in plain double.  Starts at observation i, takes up to
// `block` observations of positive weight and leaves i after the last one
// it read; returns the block's weight (0 when no observation was left).
template <bool kWeighted>
double block_sums(const double *x, std::ptrdiff_t tdx, const std::ptrdiff_t *column, std::ptrdiff_t nvar,
                  const double *wt, std::ptrdiff_t &i, std::ptrdiff_t nn, int block, const double *pivot,
                  double *__restrict q, double *__restrict s1, double *__restrict s1_lo, double *__restrict qd,
                  double *__restrict qd_lo, double *__restrict d) {
  for (std::ptrdiff_t a = 0; a < nvar; ++a) {
    s1[a] = s1_lo[a] = qd[a] = qd_lo[a] = 0.0;
    for (std::ptrdiff_t b = 0; b < a; ++b) q[a * nvar + b] = 0.0;
  }
  double sb = 0.0;
  for (int count = 0; i < nn && count < block; ++i) {
    double w = 1.0;
    if constexpr (kWeighted) {
      w = wt[i];
      if (!(w > 0.0)) continue;
    }
    ++count;
    sb += w;
    const double *row = x + i * tdx;
    for (std::ptrdiff_t a = 0; a < nvar; ++a) d[a] = row[column[a]] - pivot[a];
    for (std::ptrdiff_t a = 0; a < nvar; ++a) {
      // The sums of the deviations (one per variable) carry their
      // rounding errors, for the means.
      double wd = d[a];
      double wd_lo = 0.0;
      if constexpr (kWeighted) {
        const DoubleDouble t = qel_two_product(w, d[a]);
        wd = t.hi;
        wd_lo = t.lo;
      }
      const DoubleDouble sum = qel_two_sum(s1[a], wd);
      s1[a] = sum.hi;
      s1_lo[a] += sum.lo + wd_lo;
      double *__restrict qa = q + a * nvar;
      for (std::ptrdiff_t b = 0; b < a; ++b) qa[b] += wd * d[b];
      // The squares (all of one sign: their own roundings cost half a
      // unit of the sum at most) summed with compensation, for the
      // variances.
      qel_compensated_add(qd[a], qd_lo[a], wd * d[a]);
    }
  }
  return sb;
}

}  // namespace

void G02BWF(const int *m, double r[], char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG02bwfFailures> frame("G02BWF", errbuf, errbuf_len);
  [&] {
    if (*m < 1) return frame.fail_message<99999>(*m);
    const std::ptrdiff_t mm = *m;
    bool zero_variance = false;
    for (std::ptrdiff_t i = 0; i < mm; ++i) {
      double &d = r[packed(i, i)];
      if (d > 0.0) {
        d = 1.0 / std::sqrt(d);
      } else {
        zero_variance = true;
      }
    }
    // A diagonal is positive exactly when it was scaled.  A column whose
    // diagonal is not gets zeros above it; in the others a row of zero
    // variance (diagonal 0) gives 0, and a NaN diagonal NaN.
    for (std::ptrdiff_t j = 0; j < mm; ++j) {
      const double sj = r[packed(j, j)];
      for (std::ptrdiff_t i = 0; i < j; ++i) {
        double &e = r[packed(i, j)];
        e = sj > 0.0 ? (r[packed(i, i)] * e) * sj : 0.0;
      }
    }
    for (std::ptrdiff_t i = 0; i < mm; ++i)
      if (r[packed(i, i)] > 0.0) r[packed(i, i)] = 1.0;
    if (zero_variance) frame.fail_message<99998>();
  }();
  frame.finish(ifail);
}

int G02BYF(int m, int ny, int nx, const int isz[], const double r[], int ldr, double p[], int ldp, double wk[],
           int *ifail) {
  ValueWorkerFrame<kG02byfFailures> frame("G02BYF");
  [&] {
    if (m <= 2) return frame.fail_row<0>(m);
    if (ny <= 1) return frame.fail_row<1>(ny);
    if (nx < 1) return frame.fail_row<2>(nx);
    if (ny + nx > m) return frame.fail_row<3>(ny, nx, m);
    if (ldr < m) return frame.fail_row<4>(ldr, m);
    if (ldp < ny) return frame.fail_row<5>(ldp, ny);
    std::int64_t ycount = 0;
    std::int64_t xcount = 0;
    for (int j = 0; j < m; ++j) {
      if (isz[j] < 0) ++ycount;
      if (isz[j] > 0) ++xcount;
    }
    if (ycount != ny) return frame.fail_row<6>(ycount, ny);
    if (xcount != nx) return frame.fail_row<7>(xcount, nx);
    const std::ptrdiff_t lr = ldr;
    const std::ptrdiff_t lp = ldp;
    const std::ptrdiff_t nxx = static_cast<std::ptrdiff_t>(nx) * (nx + 1) / 2;
    double *rxx = wk;
    double *rxy = wk + nxx;
    // The upper triangle of r, column by column, shared out: Y pairs to P,
    // X pairs to the packed R_xx, mixed pairs to R_xy (nx by ny).
    std::ptrdiff_t jy = 0;
    std::ptrdiff_t jx = 0;
    for (std::ptrdiff_t j = 0; j < m; ++j) {
      if (isz[j] == 0) continue;
      std::ptrdiff_t iy = 0;
      std::ptrdiff_t ix = 0;
      for (std::ptrdiff_t i = 0; i <= j; ++i) {
        if (isz[i] == 0) continue;
        const double v = r[i + j * lr];
        if (isz[i] < 0 && isz[j] < 0) {
          p[iy + jy * lp] = v;
        } else if (isz[i] > 0 && isz[j] > 0) {
          rxx[packed(ix, jx)] = v;
        } else if (isz[i] > 0) {
          rxy[ix + jy * nx] = v;
        } else {
          rxy[jx + iy * nx] = v;
        }
        if (isz[i] < 0) {
          ++iy;
        } else {
          ++ix;
        }
      }
      if (isz[j] < 0) {
        ++jy;
      } else {
        ++jx;
      }
    }
    int info = 0;
    dpptrf_("U", &nx, rxx, &info, 1);
    if (info != 0) return frame.fail_row<8>();
    dtptrs_("U", "T", "N", &nx, &ny, rxx, rxy, &nx, &info, 1, 1, 1);
    if (info != 0) return frame.fail_row<9>();
    const double minus_one = -1.0;
    const double one = 1.0;
    dsyrk_("U", "T", &ny, &nx, &minus_one, rxy, &nx, &one, p, &ldp, 1, 1);
    double *s = wk;
    bool zero_diagonal = false;
    bool above_one = false;
    for (std::ptrdiff_t i = 0; i < ny; ++i) {
      double &d = p[i + i * lp];
      if (d > 0.0) {
        s[i] = 1.0 / std::sqrt(d);
      } else {
        s[i] = 1.0;
        d = 0.0;
        zero_diagonal = true;
      }
    }
    for (std::ptrdiff_t j = 0; j < ny; ++j)
      for (std::ptrdiff_t i = 0; i < j; ++i) {
        double &e = p[i + j * lp];
        p[j + i * lp] = e;
        e = s[i] * s[j] * e;
        if (e > 1.0) {
          e = 1.0;
          above_one = true;
        }
      }
    if (zero_diagonal && above_one) return frame.fail_row<10>();
    if (zero_diagonal) return frame.fail_row<11>();
    if (above_one) return frame.fail_row<12>();
  }();
  return *ifail = frame.finish(*ifail);
}

}  // namespace qel

using namespace qel;

extern "C" void g02bwc(int m, double r[], QelErrorRecord *fail) {
  constexpr const char *kName = "g02bwc";
  qel_public_routine<kG02bwfFailures>(kName, fail, {{r, "r"}}, [&](char *errbuf, int *ifail) {
    G02BWF(&m, r, errbuf, kCodedErrorLength, ifail);
  });
}

extern "C" void g02bxc(int n, int m, const double x[], int tdx, const int sx[], const double wt[], double *sw,
                       double wmean[], double std[], double r[], int tdr, double v[], int tdv, QelErrorRecord *fail) {
  constexpr const char *kName = "g02bxc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName,
                        {{x, "x"}, {sw, "sw"}, {wmean, "wmean"}, {std, "std"}, {r, "r"}, {v, "v"}}) ||
      !qel_int_above(fail, kName, "n", n, 1, "1") || !qel_int_at_least(fail, kName, "m", m, 1, "1") ||
      !qel_int_at_least_arg(fail, kName, "tdx", tdx, "m", m) ||
      !qel_int_at_least_arg(fail, kName, "tdv", tdv, "m", m) || !qel_int_at_least_arg(fail, kName, "tdr", tdr, "m", m))
    return;
  const std::ptrdiff_t nn = n;
  const std::ptrdiff_t mm = m;
  Workspace<int> all(sx == nullptr ? static_cast<std::int64_t>(m) : 1);
  if (sx == nullptr) {
    if (!all) {
      qel_report<QE_ALLOC_FAIL>(fail, kName);
      return;
    }
    for (std::ptrdiff_t j = 0; j < mm; ++j) all[j] = 1;
    sx = all.get();
  }
  if (wt != nullptr)
    for (std::ptrdiff_t i = 0; i < nn; ++i)
      if (!qel_check<QE_NEG_WEIGHT>(qel_weight_valid(wt[i]), fail, kName)) return;
  std::ptrdiff_t nvar = 0;
  for (std::ptrdiff_t j = 0; j < mm; ++j) {
    if (!qel_check<QE_NEG_SX>(sx[j] >= 0, fail, kName)) return;
    if (sx[j] > 0) ++nvar;
  }
  if (!qel_check<QE_POS_SX>(nvar > 0, fail, kName)) return;
  Workspace<double> work(static_cast<std::int64_t>(m) * m);
  if (!work) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  // The chosen columns, in order; C(j, k), k <= j, at work[j*m + k].
  Workspace<std::ptrdiff_t> column(nvar);
  if (!column) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  for (std::ptrdiff_t j = 0, a = 0; j < mm; ++j)
    if (sx[j] > 0) column[a++] = j;
  // One pass over the observations in blocks.  Within a block the
  // deviations from a pivot (the running mean at the block's start) and
  // their weighted sums and cross-products are formed in plain double: one
  // multiply-add per pair of variables and observation, over contiguous
  // memory.  Each block is then merged into the running means and
  // cross-products by Chan's update, and those are carried with their
  // rounding errors (the low parts in `low`: C's at the same places as in
  // work, the means' after them), so that the one pass keeps all but a few
  // roundings however far the data sit from 0, at a cost of O(p^2) per
  // block, not per observation.  Where a double-double value is not
  // finite, the plain value stands.
  const std::int64_t nv64 = nvar;
  Workspace<double> low(static_cast<std::int64_t>(m) * m + m);
  Workspace<double> block(nv64 * nv64 + 6 * nv64);
  if (!low || !block) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  double *c = work.get();
  double *c_lo = low.get();
  double *mean_lo = low.get() + mm * mm;
  double *q = block.get();           // block cross-products about the pivot, q(a, b) at a*nvar + b, b <= a
  double *s1 = q + nv64 * nv64;      // block weighted sums of the deviations,
  double *s1_lo = s1 + nv64;         // with their rounding errors
  double *qd = s1_lo + nv64;         // the block's weighted squares of the
  double *qd_lo = qd + nv64;         // deviations, with their rounding errors
  double *d = qd_lo + nv64;          // one observation's deviations
  double *pivot = d + nv64;          // the running means at the block's start
  const auto at = [&](std::ptrdiff_t i, std::ptrdiff_t a) { return x[i * tdx + column[a]]; };
  for (std::ptrdiff_t a = 0; a < nvar; ++a) {
    wmean[a] = at(0, a);
    mean_lo[a] = 0.0;
    for (std::ptrdiff_t b = 0; b <= a; ++b) c[a * mm + b] = c_lo[a * mm + b] = 0.0;
  }
  // hi + lo += v, or the plain sum where the double-double is not finite.
  const auto accumulate = [](double &hi, double &lo, DoubleDouble v) {
    const DoubleDouble sum = qel_dd_add_or_plain(DoubleDouble{hi, lo}, v);
    hi = sum.hi;
    lo = sum.lo;
  };
  constexpr int kBlock = 128;
  double s = wt == nullptr ? 1.0 : wt[0];  // the running total weight
  for (std::ptrdiff_t i = 1; i < nn;) {
    for (std::ptrdiff_t a = 0; a < nvar; ++a) pivot[a] = wmean[a];
    const double sb = wt == nullptr ? block_sums<false>(x, tdx, column.get(), nvar, wt, i, nn, kBlock, pivot, q, s1,
                                                        s1_lo, qd, qd_lo, d)
                                    : block_sums<true>(x, tdx, column.get(), nvar, wt, i, nn, kBlock, pivot, q, s1,
                                                       s1_lo, qd, qd_lo, d);
    if (sb == 0.0) break;
    // Chan's merge: with the block mean pivot + s1/sb and its difference
    // e from the running mean, the means move by e sb/(s + sb), that is by
    // (s1 - lo sb)/(s + sb) (the pivot is the mean's high part), and the
    // cross-products gain the block's own about its mean, q less
    // s1 s1'/sb, and e e' s sb/(s + sb).
    const double total = s + sb;
    const double f = s * sb / total;
    for (std::ptrdiff_t a = 0; a < nvar; ++a) {
      const double lo = mean_lo[a];
      d[a] = (s1[a] + s1_lo[a]) / sb - lo;  // e
      const DoubleDouble move = qel_dd_div(qel_dd_add(DoubleDouble{s1[a], s1_lo[a]}, -(lo * sb)), total);
      accumulate(wmean[a], mean_lo[a], move);
    }
    for (std::ptrdiff_t a = 0; a < nvar; ++a) q[a * nvar + a] = qd[a] + qd_lo[a];
    for (std::ptrdiff_t a = 0; a < nvar; ++a) {
      const double *qa = q + a * nvar;
      const double ua = s1[a] + s1_lo[a];
      for (std::ptrdiff_t b = 0; b <= a; ++b)
        accumulate(c[a * mm + b], c_lo[a * mm + b],
                   DoubleDouble{(qa[b] - ua * ((s1[b] + s1_lo[b]) / sb)) + f * d[a] * d[b], 0.0});
    }
    s = total;
  }
  if (wt == nullptr) s = static_cast<double>(n);
  *sw = s;
  if (!qel_check<QE_SW_LT_ONE>(s > 1.0, fail, kName)) return;
  const double t = 1.0 / (s - 1.0);
  // C / (S - 1) from the double-double C, rounded once, where it is
  // finite; t C as it stands otherwise.
  const auto covariance = [&](std::ptrdiff_t k) {
    const double plain = t * c[k];
    if (!std::isfinite(plain) || !std::isfinite(c_lo[k])) return plain;
    const DoubleDouble v = qel_dd_div(DoubleDouble{c[k], c_lo[k]}, s - 1.0);
    return qel_dd_finite(v) ? v.hi + v.lo : plain;
  };
  bool zero_variance = false;
  for (std::ptrdiff_t a = 0; a < nvar; ++a) {
    const double caa = c[a * mm + a] + c_lo[a * mm + a];
    const bool varies = caa != 0.0 && !std::isnan(caa);
    if (!varies) zero_variance = true;
    for (std::ptrdiff_t b = 0; b <= a; ++b) {
      const double cab = c[a * mm + b] + c_lo[a * mm + b];
      const double cbb = c[b * mm + b] + c_lo[b * mm + b];
      r[a * tdr + b] = varies && cbb != 0.0 ? cab / std::sqrt(cbb * caa) : 0.0;
      v[a * tdv + b] = covariance(a * mm + b);
    }
    std[a] = varies ? std::sqrt(v[a * tdv + a]) : 0.0;
  }
  for (std::ptrdiff_t a = 0; a < nvar; ++a)
    for (std::ptrdiff_t b = 0; b < a; ++b) {
      r[b * tdr + a] = r[a * tdr + b];
      v[b * tdv + a] = v[a * tdv + b];
    }
  if (zero_variance) {
    qel_report<QE_VAR_EQ_ZERO>(fail, kName);
    return;
  }
  qel_report_success(kName, fail);
}

extern "C" void g02byc(int m, int ny, int nx, const int isz[], const double r[], int tdr, double p[], int tdp,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g02byc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{isz, "isz"}, {r, "r"}, {p, "p"}}) ||
      !qel_int_at_least(fail, kName, "m", m, 3, "3") || !qel_int_at_least(fail, kName, "ny", ny, 2, "2") ||
      !qel_int_at_least(fail, kName, "nx", nx, 1, "1") ||
      !qel_check<QE_3_INT_ARG_CONS>(static_cast<std::int64_t>(ny) + nx <= m, fail, kName, "ny", ny, "nx", nx, "m", m,
                                    "ny + nx <= m") ||
      !qel_int_at_least_arg(fail, kName, "tdr", tdr, "m", m) || !qel_int_at_least_arg(fail, kName, "tdp", tdp, "ny", ny))
    return;
  std::int64_t ycount = 0;
  std::int64_t xcount = 0;
  for (int j = 0; j < m; ++j) {
    if (isz[j] < 0) ++ycount;
    if (isz[j] > 0) ++xcount;
  }
  if (!qel_check<QE_BAD_NY_SET>(ycount == ny, fail, kName, ny, ycount) ||
      !qel_check<QE_BAD_NX_SET>(xcount == nx, fail, kName, nx))
    return;
  const std::int64_t y64 = ny;
  const std::int64_t x64 = nx;
  Workspace<double> wk(y64 * x64 + x64 * (x64 + 1) / 2);
  Workspace<double> rw(static_cast<std::int64_t>(m) * m);
  Workspace<double> pw(y64 * y64);
  if (!wk || !rw || !pw) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  // The worker reads column-major: the caller's r[i*tdr + j] becomes its
  // element (i, j), and its element (i, j) of the result the caller's
  // p[i*tdp + j].
  QelErrorRecord local{};
  qel_matrix_copy(General, m, m, r, tdr, rw.get(), m);
  f01crc(rw.get(), m, m, &local);
  if (!qel_check<QE_INTERNAL_ERROR>(local.code == 0, fail, kName)) return;
  int ifail = 1;
  G02BYF(m, ny, nx, isz, rw.get(), m, pw.get(), ny, wk.get(), &ifail);
  // The partial correlations are returned after the failure that still
  // forms them, and that failure reported last; any other is reported now.
  if (ifail != kPartialStillFormed && !qel_ifail_succeeded<kG02byfFailures>(fail, kName, ifail)) return;
  f01crc(pw.get(), ny, ny, &local);
  if (!qel_check<QE_INTERNAL_ERROR>(local.code == 0, fail, kName)) return;
  qel_matrix_copy(General, ny, ny, pw.get(), ny, p, tdp);
  if (qel_ifail_succeeded<kG02byfFailures>(fail, kName, ifail)) qel_report_success(kName, fail);
}
