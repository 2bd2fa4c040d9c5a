// Random correlation matrices with given eigenvalues on the seeded
// generators: Q diag(d) Q' for a random orthogonal Q made of Householder
// reflections, then plane rotations, each chosen at random among those that
// make one more diagonal element equal to 1 while keeping the eigenvalues.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/elementary.h"
#include "foundation/public_routine.h"
#include "foundation/services.h"
#include "foundation/workspace.h"
#include "linalg/services.h"
#include "random/discrete_checks.h"
#include "random/internal.h"
#include "support/services.h"

namespace qel {

namespace {

constexpr WorkerFailure kG05qbfFailures[] = {
    qel_n_below_one_row(1, 99999),
    // The record carries N, then LDC; the routine shows LDC (pdc) first.
    {.ierror = 1,
     .message = 99998,
     .lines = "(' ** On entry, N .gt. LDC: N = ',I16,' LDC = ',I16,'.')",
     .code = QE_INT_2,
     .text = "QE_INT_2:\n    On entry, pdc = %s, n = %s.\nConstraint: pdc >= n.",
     .shown = shown(as_read(1), as_read(0))},
    {.ierror = 1,
     .message = 99997,
     .lines = "(' ** On entry, EPS .lt. N*machine precision: EPS = ',E13.5,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, eps < n* machine precision: eps = %s."},
    {.ierror = 2,
     .message = 99996,
     .lines = "(' ** On entry, an eigenvalue is negative.')",
     .code = QE_NEGATIVE_EIGVAL,
     .text = "QE_NEGATIVE_EIGVAL:\n    On entry, an eigenvalue is negative."},
    {.ierror = 2,
     .message = 99995,
     .lines = "(' ** On entry, the eigenvalues do not sum to N.')",
     .code = QE_EIGVAL_SUM,
     .text = "QE_EIGVAL_SUM:\n    On entry, the eigenvalues do not sum to n."},
    {.ierror = 3,
     .message = 99994,
     .lines = "(' ** Diagonals of returned matrix are not unity.')",
     .code = QE_DIAG_ELEMENTS,
     .text = "QE_DIAG_ELEMENTS:\n    Diagonals of returned matrix are not unity."},
};

// Uniforms for the rotations, taken from a buffer of at most 150 that is
// refilled according to the number of draws still counted as needed.
class RotationUniforms {
 public:
  RotationUniforms(int *igen, int *iseed) : igen_(igen), iseed_(iseed) {}

  // The pair choosing the two elements; `rem` is the remaining-draw count.
  void pair(int rem, double *ua, double *ub) {
    if (pos_ == 0) {
      fill(std::min(kCapacity, rem + 1));
      *ua = buf_[1];
      *ub = buf_[2];
      pos_ = 3 % (cnt_ + 1);
    } else if (pos_ == cnt_) {
      *ua = buf_[cnt_];
      fill(std::min(kCapacity, rem));
      *ub = buf_[1];
      pos_ = 2;
    } else {
      *ua = buf_[pos_];
      *ub = buf_[pos_ + 1];
      pos_ = (pos_ + 2) % (cnt_ + 1);
    }
  }

  // The uniform choosing the sign of the root.
  double third() {
    if (pos_ == 0) return qel_seeded_uniform(igen_, iseed_);
    const double u = buf_[pos_];
    pos_ = (pos_ + 1) % (cnt_ + 1);
    return u;
  }

 private:
  static constexpr int kCapacity = 150;

  void fill(int count) {
    cnt_ = count;
    qel_seeded_uniform_vector(&cnt_, buf_ + 1, igen_, iseed_);
  }

  int *igen_;
  int *iseed_;
  int cnt_ = 0;
  int pos_ = 0;
  double buf_[kCapacity + 1] = {};  // buf_[1 .. cnt_]
};

}  // namespace

void qel_corr_start_matrix_f(const int *n, const double d[], double c[], const int *ldc, int *igen, int iseed[4],
                             double wk[]) {
  const int nn = *n;
  const std::ptrdiff_t ld = *ldc;
  auto at = [&](std::ptrdiff_t i, std::ptrdiff_t j) -> double & { return c[i + j * ld]; };
  for (std::ptrdiff_t j = 0; j < nn; ++j) {
    at(j, j) = d[j];
    for (std::ptrdiff_t i = j + 1; i < nn; ++i) at(i, j) = 0.0;
  }
  const double zero = 0.0;
  const double unit = 1.0;
  const double minus_one = -1.0;
  const int one = 1;
  double *y = wk + nn;
  for (int l = 2; l <= nn; ++l) {
    double *x = wk;
    double *t = &at(nn - l, nn - l);
    qel_normal_variates_f(&zero, &unit, &l, x, igen, iseed);
    const double nu = dnrm2_(&l, x, &one);
    const double g = qel_sign(nu, x[0]);
    double tau = 0.0;
    if (nu != 0.0) {
      const int rest = l - 1;
      qel_blas_dscal(rest, 1.0 / (x[0] + g), x + 1, 1);
      tau = (x[0] + g) / g;
      x[0] = 1.0;
    }
    // T := H T H with H = I - tau v v', on the lower triangle.
    dsymv_("L", &l, &tau, t, ldc, x, &one, &zero, y, &one, 1);
    const double alpha = -(tau / 2.0) * ddot_(&l, y, &one, x, &one);
    qel_blas_daxpy(l, alpha, x, 1, y, 1);
    dsyr2_("L", &l, &minus_one, x, &one, y, &one, t, ldc, 1);
  }
  for (std::ptrdiff_t j = 0; j < nn; ++j)
    for (std::ptrdiff_t i = j + 1; i < nn; ++i) at(j, i) = at(i, j);
}

namespace {

// G05QBF's checks and computation on its frame.  Returns false when a
// failed check stopped it before it wrote C.
bool random_correlation(RefWorkerFrame<kG05qbfFailures> &frame, const int *n, const double d[], double c[],
                        const int *ldc, const double *eps, int *igen, int iseed[4], double wk[]) {
  const int nn = *n;
  const double tol = *eps;
  if (nn < 1) {
    frame.fail_message<99999>(nn);
  } else if (*ldc < nn) {
    frame.fail_message<99998>(nn, *ldc);
  } else if (!(tol >= nn * qel_machine_precision())) {
    // A NaN tolerance fails here too: it would pass every later test.
    frame.fail_message<99997>(tol);
  } else {
    std::copy(d, d + nn, wk);
    int sort_fail = 0;
    byval::M01CAF(wk, 1, nn, "A", &sort_fail);
    double sum = 0.0;
    bool negative = false;
    for (int i = 0; i < nn; ++i) {
      // Every element is tested, so that a NaN fails wherever the sort
      // left it.
      if (!(wk[i] >= 0.0)) negative = true;
      sum += wk[i];
    }
    if (negative) {
      frame.fail_message<99996>();
    } else if (!(std::fabs(sum - nn) <= tol)) {
      frame.fail_message<99995>();
    }
  }
  if (frame.failed()) return false;

  qel_corr_start_matrix_f(n, d, c, ldc, igen, iseed, wk);
  if (qel_corr_unit_diagonal_f(n, c, ldc, eps, igen, iseed, wk) != 0) frame.fail_message<99994>();
  return true;
}

}  // namespace

void G05QBF(const int *n, const double d[], double c[], const int *ldc, const double *eps, int *igen, int iseed[4],
            double wk[], char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG05qbfFailures> frame("G05QBF", errbuf, errbuf_len);
  random_correlation(frame, n, d, c, ldc, eps, igen, iseed, wk);
  frame.finish(ifail);
}

int qel_corr_unit_diagonal_f(const int *n, double c[], const int *ldc, const double *eps, int *igen, int iseed[4],
                             double wk[]) {
  const int nn = *n;
  const double tol = *eps;
  const std::ptrdiff_t ld = *ldc;
  auto at = [&](std::ptrdiff_t i, std::ptrdiff_t j) -> double & { return c[i + j * ld]; };
  // Markers: 0 for an element already equal to 1, otherwise -1 (at most
  // 1 + eps) or +1 (above) during each step.
  double *mark = wk;
  int k = 0;
  double total = 0.0;  // the diagonal elements fixed so far
  for (int i = 0; i < nn; ++i) {
    if (std::fabs(at(i, i) - 1.0) <= tol) {
      mark[i] = 0.0;
      ++k;
      total += at(i, i);
    } else {
      mark[i] = -2.0;
    }
  }
  const int steps = nn - k - 1;
  bool ok = k == nn;
  if (!ok && steps > 0) {
    RotationUniforms uniforms(igen, iseed);
    int rem = 2 * steps - 1;
    ok = true;
    for (int step = 0; step < steps && ok; ++step) {
      int below = 0;
      int above = 0;
      for (int i = 0; i < nn; ++i) {
        if (mark[i] == 0.0) continue;
        if (at(i, i) <= 1.0 + tol) {
          mark[i] = -1.0;
          ++below;
        } else {
          mark[i] = 1.0;
          ++above;
        }
      }
      if (below == 0 || above == 0) {
        ok = false;
        break;
      }
      double ua = 0.0;
      double ub = 0.0;
      uniforms.pair(rem, &ua, &ub);
      const int pick_above = std::min(above, static_cast<int>(above * ua) + 1);
      const int pick_below = std::min(below, static_cast<int>(below * ub) + 1);
      int ia = -1;
      int ib = -1;
      for (int i = 0, na = 0, nb = 0; i < nn; ++i) {
        if (mark[i] == 1.0 && ++na == pick_above) ia = i;
        if (mark[i] == -1.0 && ++nb == pick_below) ib = i;
      }
      const int f = std::min(ia, ib);
      const int s2 = std::max(ia, ib);

      // A rotation in the (f, s2) plane that makes C(f, f) = 1: cos 2 theta
      // solves a quadratic; the root is taken at random.
      const double a = at(f, f);
      const double b = at(s2, s2);
      const double cc = at(f, s2);
      const double delta = a - b;
      const double sigma = a + b - 2.0;
      const double p = delta * delta / 4.0 + cc * cc;
      const double bq = sigma * delta / 2.0;
      const double disc = bq * bq - 4.0 * p * (sigma * sigma / 4.0 - cc * cc);
      double r = disc < 0.0 ? 0.0 : std::sqrt(disc);
      if (uniforms.third() >= 0.5) r = -r;
      // Rounding may carry the cosine just outside [-1, 1]; a NaN stays a
      // NaN and fails the tests below.
      double cos2 = (r - bq) / (2.0 * p);
      if (cos2 > 1.0) cos2 = 1.0;
      if (cos2 < -1.0) cos2 = -1.0;
      const double theta = math::acos(cos2) / 2.0;
      const double co = math::cos(theta);
      double si = math::sin(theta);
      if (!(std::fabs(si * si * b + co * co * a + 2.0 * co * si * cc - 1.0) <= tol)) si = -si;
      const double fixed = si * si * b + co * co * a + 2.0 * co * si * cc;
      if (!(std::fabs(fixed - 1.0) <= tol)) {
        ok = false;
        break;
      }
      mark[f] = 0.0;
      at(f, f) = fixed;
      at(s2, s2) = co * co * b + si * si * a - 2.0 * co * si * cc;
      const double off = (co * co - si * si) * cc + co * si * (b - a);
      at(f, s2) = off;
      at(s2, f) = off;
      for (int i = 0; i < nn; ++i) {
        if (i == f || i == s2) continue;
        const double cf = at(i, f);
        const double cs = at(i, s2);
        at(i, f) = co * cf + si * cs;
        at(i, s2) = co * cs - si * cf;
        at(f, i) = at(i, f);
        at(s2, i) = at(i, s2);
      }
      total += fixed;
      rem -= 2;
    }
    if (ok) {
      // The one element still unfixed takes what the trace leaves: n minus
      // every other diagonal element (fixed before or by the rotations).
      int last = nn - 1;
      for (int i = 0; i < nn; ++i)
        if (mark[i] != 0.0) last = i;
      at(last, last) = nn - total;
      ok = std::fabs(at(last, last) - 1.0) <= tol;
    }
  }
  return ok ? 0 : 1;
}

}  // namespace qel

using namespace qel;

extern "C" {

void g05qbc(Qel_StorageOrder order, int n, const double d[], double c[], int pdc, double eps, int igen,
            int iseed[4], QelErrorRecord *fail) {
  constexpr const char *kName = "g05qbc";
  qel_public_routine<kG05qbfFailures>(
      kName, fail, {{d, "d"}, {c, "c"}, {iseed, "iseed"}}, [&](char *errbuf, int *ifail) {
        if (!qel_check<QE_INT>(n >= 1, fail, kName, "n", n, "n >= 1") ||
            !qel_enum_in(fail, kName, "order", order, {Qel_RowMajor, Qel_ColMajor}))
          return false;
        if (order == Qel_RowMajor) {
          if (!qel_check<QE_INT>(pdc >= 1, fail, kName, "pdc", pdc, "pdc > 0") ||
              !qel_check<QE_INT_2>(pdc >= n, fail, kName, "pdc", pdc, "n", n, "pdc>=n"))
            return false;
          Workspace<double> copy(static_cast<std::int64_t>(n) * n);
          Workspace<double> wk(2 * static_cast<std::int64_t>(n));
          if (!copy || !wk) {
            qel_report<QE_ALLOC_FAIL>(fail, kName);
            return false;
          }
          // The worker's body on its own frame, so as to know whether it
          // wrote the matrix: a failed check stops it before, and c is then
          // left as it was, as in column-major order.
          RefWorkerFrame<kG05qbfFailures> frame("G05QBF", errbuf, kCodedErrorLength);
          const bool written = random_correlation(frame, &n, d, copy.get(), &n, &eps, &igen, iseed, wk.get());
          frame.finish(ifail);
          if (written) qel_transpose_copy(n, n, copy.get(), n, c, pdc);
        } else {
          Workspace<double> wk(2 * static_cast<std::int64_t>(n));
          if (!wk) {
            qel_report<QE_ALLOC_FAIL>(fail, kName);
            return false;
          }
          G05QBF(&n, d, c, &pdc, &eps, &igen, iseed, wk.get(), errbuf, kCodedErrorLength, ifail);
        }
        return true;
      });
}

}  // extern "C"
