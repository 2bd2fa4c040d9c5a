// g08eac: the runs-up test of a sequence, with the moments of the run
// counts of a random permutation and the quadratic form of their inverse
// covariance.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "basicstats/services.h"
#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "linalg/services.h"
#include "nonparam/g08/flavours.h"
#include "nonparam/g08/internal.h"
#include "specfun/qel_specfun.h"

namespace qel {

bool qel_runs_moments(int n, int maxr, double *ex, double *cov, int ldcov, double *wrk, int lwrk) {
  const std::int64_t needed = static_cast<std::int64_t>(maxr) * (maxr + 5) / 2 + 1;
  if (n < 1 || maxr < 1 || ldcov < maxr || lwrk < needed) return false;
  // wrk[k - 1] = k! for k = 1..2 maxr + 1; then the covariances of the
  // numbers of runs of length at least p and at least q, row p holding
  // q = 1..p.
  double *fact = wrk;
  for (int k = 1; k <= 2 * maxr + 1; ++k) {
    QelErrorRecord local{};
    fact[k - 1] = s14aac(k + 1.0, &local);
  }
  auto factorial = [&](int k) { return fact[k - 1]; };
  double *c = wrk + 2 * maxr + 1;
  auto at = [&](int p, int q) -> double & { return c[static_cast<std::ptrdiff_t>(p) * (p - 1) / 2 + q - 1]; };
  const double n1 = n + 1.0;
  auto mean_at_least = [&](int p) { return (p * n1 + 1.0 - static_cast<double>(p) * p) / factorial(p + 1); };
  for (int p = 1; p <= maxr; ++p) {
    const double ep = mean_at_least(p);
    for (int q = 1; q <= p; ++q) {
      const double eq = mean_at_least(q);
      const int s = p + q;
      if (s > n) {
        at(p, q) = ep - ep * eq;
        continue;
      }
      const double pq = static_cast<double>(p) * q;
      const double big_p = factorial(p + 1) * factorial(q + 1);
      const double ds = s;
      at(p, q) = ep + n1 * (((1.0 - pq) * ds + pq) / big_p - 2.0 * ds / factorial(s + 1)) +
                 ((ds * ds - ds - 2.0) * pq - ds * ds - pq * pq + 1.0) / big_p + 2.0 * (ds - 1.0) / factorial(s);
    }
  }
  const auto cv = [&](int k, int l) -> double & { return cov[static_cast<std::ptrdiff_t>(l - 1) * ldcov + k - 1]; };
  for (int k = 1; k <= maxr; ++k) {
    ex[k - 1] = k < maxr ? mean_at_least(k) - mean_at_least(k + 1) : mean_at_least(k);
    for (int l = 1; l <= k; ++l) {
      double v;
      if (k < maxr && l < k)
        v = at(k, l) - at(k + 1, l) - at(k, l + 1) + at(k + 1, l + 1);
      else if (k < maxr)
        v = at(k, k) + at(k + 1, k + 1) - 2.0 * at(k + 1, k);
      else if (l < k)
        v = at(maxr, l) - at(maxr, l + 1);
      else
        v = at(maxr, maxr);
      cv(k, l) = v;
      cv(l, k) = v;
    }
  }
  return true;
}

QuadraticForm qel_quadratic_form_inverse(const char *uplo, int n, const double *a, int lda, const double *x,
                                         double *q, double *wrk) {
  const char u = qel_upper_letter(uplo);
  if ((u != 'L' && u != 'U') || n < 1 || lda < n) return QuadraticForm::kBadArgument;
  if (n == 1) {
    if (!(a[0] > 0.0)) return QuadraticForm::kNotPositiveDefinite;
    *q = x[0] * x[0] / a[0];
    return QuadraticForm::kDone;
  }
  const std::ptrdiff_t packed = static_cast<std::ptrdiff_t>(n) * (n + 1) / 2;
  double *ap = wrk;
  double *d = wrk + packed;
  double *y = d + n;
  std::memmove(y, x, static_cast<std::size_t>(n) * sizeof(double));
  // The strict lower triangle by rows, then the diagonal.
  const auto elem = [&](int i, int j) {  // A(i, j), i > j, 0-based
    return u == 'L' ? a[static_cast<std::ptrdiff_t>(j) * lda + i] : a[static_cast<std::ptrdiff_t>(i) * lda + j];
  };
  std::ptrdiff_t k = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) ap[k++] = elem(i, j);
  for (int i = 0; i < n; ++i) d[i] = a[static_cast<std::ptrdiff_t>(i) * lda + i];
  double eps = x02ajc();
  int inner = 1;
  const bool raised = byval::F01BQZ(n, &eps, ap, static_cast<int>(packed - n), d, &inner) != 0;
  // Row i of the unit lower factor, stored by rows without its diagonal,
  // is column i of its transpose packed by columns: open a slot for each
  // unit diagonal, last row first, so that the triangular solve reads it.
  for (int i = n - 1; i >= 0; --i) {
    const std::ptrdiff_t from = static_cast<std::ptrdiff_t>(i) * (i - 1) / 2;
    const std::ptrdiff_t to = static_cast<std::ptrdiff_t>(i) * (i + 1) / 2;
    std::memmove(ap + to, ap + from, static_cast<std::size_t>(i) * sizeof(double));
    ap[to + i] = 1.0;
  }
  qel_dtpsv_char("U", "T", "U", n, ap, y, 1, 1, 1, 1);
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += y[i] * y[i] / d[i];
  *q = sum;
  return raised ? QuadraticForm::kNotPositiveDefinite : QuadraticForm::kDone;
}

namespace byval {
namespace {

constexpr ValueWorkerFailure kG08eafFailures[] = {
    {1, " ** On entry, CL is not valid : CL = %1.1s"},
    {2, " ** On entry, N.lt.1 or with CL = 'S' or 's' N.lt.3 : N =%16ld"},
    {3, " ** On entry, with CL = 'S' or 's', M is greater than N :\n    M = %16ld and N = %16ld"},
    {4, " ** On entry, MAXR.lt.1 : MAXR =%16ld"},
    {4, " ** On entry, with CL = 'S' or 's', MAXR is greater than or equal to N\n     MAXR = %16ld and N = %16ld"},
    {5, " ** On entry, the leading dimension of COV is less than MAXR :\n     LDCOV = %16ld and MAXR = %16ld"},
    {6,
     " ** On entry, the size of the work array, defined by LWRK, is not large enough.\n     LWRK = %16ld and should "
     "be at least = %16ld"},
    // The failures that the checks of g08eac leave possible carry its report.
    {.ierror = 7, .text = " ** There are ties present in the sample ", .code = QE_G08EA_TIE},
    {.ierror = 8,
     .text = " ** The total length of the runs found is less than MAXR\n    MAXR =%16ld whereas total length of all runs =%16ld",
     .code = QE_G08EA_RUNS_LENGTH},
    {.ierror = 9, .text = " ** COV is not positive definite. Try a smaller value for MAXR.", .code = QE_G08EA_COVAR},
    {10, " ** Only %16ld runs found but %16ld requested."},
};

// The run state carried between the pieces of one sequence.
struct RunState {
  std::int64_t length = 1;  // of the run still open
  int limited = 1;          // the same, at most maxr
  std::int64_t total = 0;   // of the runs completed
  double last = 0.0;        // the last value of the previous piece
};

RunState &run_state() {
  static thread_local RunState state;
  return state;
}

}  // namespace

void G08EAF(const char *cl, int n, const double *x, int m, int maxr, int *nruns, int *ncount, double *ex, double *cov,
            int ldcov, double *chi, double *df, double *p, double *wrk, int lwrk, int *ifail, int /*cl_len*/) {
  ValueWorkerFrame<kG08eafFailures> frame("G08EAF");
  [&] {
    const char kind = qel_piece_kind(frame, cl);
    if (kind == '\0') return;
    const bool single = kind == 'S';
    if (n < 1 || (single && n < 3)) return frame.fail_row<1>(n);
    if (single && m > n) return frame.fail_row<2>(m, n);
    if (maxr < 1) return frame.fail_row<3>(maxr);
    if (single && maxr >= n) return frame.fail_row<4>(maxr, n);
    if (ldcov < maxr) return frame.fail_row<5>(ldcov, maxr);
    const std::int64_t needed = static_cast<std::int64_t>(maxr) * (maxr + 5) / 2 + 1;
    if (lwrk < needed) return frame.fail_row<6>(lwrk, needed);
    RunState &st = run_state();
    int start = 0;
    if (single || kind == 'F') {
      st = RunState{};
      *nruns = 0;
      std::fill(ncount, ncount + maxr, 0);
      start = 1;
    }
    const bool enough = m > 0 && *nruns >= m;
    if (!enough) {
      double prev = start == 1 ? x[0] : st.last;
      for (int i = start; i < n; ++i) {
        const double v = x[i];
        if (v > prev) {
          ++st.length;
          if (st.limited < maxr) ++st.limited;
        } else if (v == prev) {
          return frame.fail_row<7>();
        } else if (v < prev) {
          st.total += st.length;
          ++ncount[st.limited - 1];
          st.length = 1;
          st.limited = 1;
          ++*nruns;
          if (m > 0 && *nruns >= m) break;
        } else {
          // A NaN neighbour: no run can be told, every result is NaN.
          *chi = *df = *p = std::nan("");
          return;
        }
        prev = v;
      }
    }
    st.last = x[n - 1];
    if (!single && kind != 'L') return;
    if (st.total < maxr) return frame.fail_row<8>(maxr, st.total);
    const int total = static_cast<int>(std::min<std::int64_t>(st.total, INT32_MAX));
    // The checks above and total >= maxr >= 1 leave every moment computable.
    qel_runs_moments(total, maxr, ex, cov, ldcov, wrk, lwrk);
    // The differences sit where the quadratic form keeps its copy of x.
    double *diff = wrk + static_cast<std::ptrdiff_t>(maxr) * (maxr + 1) / 2 + maxr;
    for (int k = 0; k < maxr; ++k) diff[k] = ncount[k] - ex[k];
    if (qel_quadratic_form_inverse("L", maxr, cov, ldcov, diff, chi, wrk) == QuadraticForm::kNotPositiveDefinite)
      return frame.fail_row<9>();
    *df = maxr;
    int tail_fail = 1;
    *p = G01ECF("U", *chi, *df, &tail_fail);
    if (m > 0 && *nruns < m) return frame.fail_row<10>(*nruns, m);
  }();
  *ifail = frame.finish(*ifail);
}

}  // namespace byval
}  // namespace qel

using namespace qel;

extern "C" void g08eac(int n, const double x[], int max_run, int *nruns, double *chi, double *df, double *p,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g08eac";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName,
                        {{x, "x", n >= 1}, {nruns, "nruns"}, {chi, "chi"}, {df, "df"}, {p, "p"}}))
    return;
  if (!qel_int_at_least(fail, kName, "max_run", max_run, 1, "1")) return;
  if (!qel_int_at_least(fail, kName, "n", n, 3, "3")) return;
  if (!qel_int_below_arg(fail, kName, "max_run", max_run, "n", n)) return;
  const std::int64_t r = max_run;
  Workspace<int> ncount(r);
  Workspace<double> ex(r);
  Workspace<double> cov(r * r);
  Workspace<double> wrk(r * (r + 5) / 2 + 1);
  if (!ncount || !ex || !cov || !wrk) return void(qel_report<QE_ALLOC_FAIL>(fail, kName));
  int ifail = 1;
  byval::G08EAF("S", n, x, 0, max_run, nruns, ncount.get(), ex.get(), cov.get(), max_run, chi, df, p, wrk.get(),
                static_cast<int>(r * (r + 5) / 2 + 1), &ifail);
  if (qel_ifail_succeeded<byval::kG08eafFailures>(fail, kName, ifail)) qel_report_success(kName, fail);
}
