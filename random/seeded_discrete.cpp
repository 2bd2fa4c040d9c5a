// Uniform integer, geometric and logarithmic variates on the seeded
// generators, directly or through a reference vector.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "foundation/elementary.h"
#include "foundation/public_routine.h"
#include "foundation/services.h"
#include "random/discrete_checks.h"
#include "random/discrete_walk.h"
#include "random/internal.h"
#include "support/services.h"

namespace qel {

namespace {

constexpr int kCorrupt = 7;

// Each row ties a worker IFAIL value and message number to a legacy format line and to a public
// code and text; fail_message selects a row by its message number.
constexpr WorkerFailure kG05mafFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, N .lt. 0: N = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, n = %s.\nConstraint: n >= 0. "},
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** On entry, B .lt. A: A = ',I16,' and B = ',I16,'.')",
     .code = QE_INT_2,
     .text = "QE_INT_2:\n    On entry, a = %s and b = %s.\nConstraint: b >= a."},
};

// Rows are found by message number, not by position, so the IFAIL values here run 1, 3, 4, 5, 2,
// 6, 7 in table order.
constexpr WorkerFailure kG05mbfFailures[] = {
    qel_n_below_one_row(1, 99999),
    {.ierror = 3,
     .message = 99997,
     .lines = "(' ** On entry, P .lt. machine precision or P .gt. 1.0: P',' = ',E15.7,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, p < machine precision or p > 1.0: p = %s."},
    qel_mode_beyond_three_row(4, 99996),
    {.ierror = 5,
     .message = 99994,
     .lines = "(' ** P is so small that the reference vector length ','would exceed integer range',/,' We "
              "recommend setting ','MODE = 3. P = ',E15.7,'.')",
     .code = QE_DIM_INFEASIBLE,
     .text = "QE_DIM_INFEASIBLE:\n    p is so small that the reference vector length would exceed integer "
             "range\nWe recommend setting mode = 3. p = %s."},
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** On entry, NR .lt. INT(30/P)+6',/,'   NR = ',I16,' IN','T(','30/P)+6 = ',I16,'.')"},
    {.ierror = 6,
     .message = 99995,
     .lines = "(' ** P is not the same as when R was set up in a prev','ious call',/,'  previous value = ',E15.7,"
              "' P = ',E15.7,'.')",
     .code = QE_PREV_CALL,
     .text = "QE_PREV_CALL:\n    p is not the same as when r was set up in a previous call.\nPrevious value = %s, "
             "p = %s."},
    qel_corrupt_vector_row(kCorrupt, 99993),
};

constexpr WorkerFailure kG05mdfFailures[] = {
    qel_n_below_one_row(1, 99999),
    {.ierror = 3,
     .message = 99997,
     .lines = "(' ** On entry, A .le. 0.0 or A .ge. 1.0: A = ',E15.7,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, a <= 0.0 or a >= 1.0: a = %s."},
    qel_mode_beyond_three_row(4, 99996),
    {.ierror = 5,
     .message = 99994,
     .lines = "(' ** A is such that the reference vector length would',' exceed',/,' integer range. We recommend "
              "setting MODE ','= 3. A = ',E15.7,'.')",
     .code = QE_DIM_INFEASIBLE,
     .text = "QE_DIM_INFEASIBLE:\n    a is such that the reference vector length would exceed\ninteger range. We "
             "recommend setting mode = 3. a = %s."},
    qel_short_vector_row(2, 99998),
    {.ierror = 6,
     .message = 99995,
     .lines = "(' ** A is not the same as when R was set up in a prev','ious call',/,'  previous value of A = ',"
              "E15.7,' A = ',E15.7,'.')",
     .code = QE_PREV_CALL,
     .text = "QE_PREV_CALL:\n    a is not the same as when r was set up in a previous call.\nPrevious value of a = "
             "%s, a = %s."},
    qel_corrupt_vector_row(kCorrupt, 99993),
};

// A variate 1 + t for a nonnegative double t, delivered as 2147483647 when
// it lies beyond the integer range.
int one_plus(double t) { return t < kWalkMaxInt - 1.0 ? 1 + static_cast<int>(t) : INT_MAX; }

// q^k by repeated squaring.
double power(double q, std::int64_t k) {
  // Invariant: result · base^k equals the q^k asked for. With k = 5 (binary 101), three passes
  // give result = q and then q·q^4 = q^5; k ≤ 0 gives 1.
  double result = 1.0, base = q;
  while (k > 0) {
    if (k & 1) result *= base;
    base *= base;
    k >>= 1;
  }
  return result;
}

// The logarithmic table bound E.
double logarithmic_bound(double a) {
  // For a = 0.5, v = 1 + 29/0.693 ≈ 42.84 and second ≈ 26.28/0.5 ≈ 52.57, so E ≈ 42.84.
  const double v = 1.0 - 29.0 / math::log(a);
  const double w = -math::log1p(-a);
  const double t = 30.0 - w - math::log(w);
  // t ≤ 0 happens only for large w = -ln(1 - a), that is, a very near 1. In that case v is used
  // alone and log(t) is never taken of a nonpositive t.
  if (!(t > 0.0)) return v;
  const double second = (t - math::log(t)) / (1.0 - a);
  return std::min(v, second);
}

}  // namespace

void qel_uniform_int_f(const int *a, const int *b, const int *n, int x[], int *igen, int iseed[4]) {
  const int count = *n;
  // Equal bounds draw no uniforms, so the seed state is left as it was.
  if (*a == *b) {
    std::fill(x, x + std::max(count, 0), *a);
    return;
  }
  // The width in 64 bits: b - a + 1 may exceed the int range.
  const std::int64_t w = static_cast<std::int64_t>(*b) - *a + 1;
  // w is at most 2^32, which a double holds exactly.
  const double wd = static_cast<double>(w);
  constexpr int kBatch = 120;
  double u[kBatch];
  for (int done = 0; done < count;) {
    const int len = std::min(kBatch, count - done);
    qel_seeded_uniform_vector(&len, u, igen, iseed);
    for (int i = 0; i < len; ++i) {
      // w·u can round up to w for u just below 1.
      const std::int64_t k = std::min(static_cast<std::int64_t>(wd * u[i]), w - 1);
      // 0 ≤ k ≤ w - 1 keeps a + k in [a, b]. For a = -2 and b = 3, w = 6, and u = 0.5 maps to k =
      // 3, giving x = 1.
      x[done + i] = static_cast<int>(*a + k);
    }
    done += len;
  }
}

void qel_geometric_direct_f(const double *p, const int *n, int x[], int *igen, int iseed[4]) {
  const int count = *n;
  // When p is within machine precision of 1, every variate is 1 and no uniforms are drawn.
  if (std::fabs(*p - 1.0) < qel_machine_precision()) {
    std::fill(x, x + std::max(count, 0), 1);
    return;
  }
  // Inversion gives x = 1 + int(ln(1 - u)/ln(1 - p)). For p = 0.5 and u = 0.8, ln 0.2/ln 0.5 ≈
  // 2.32, so x = 3.
  const double c = 1.0 / math::log(1.0 - *p);
  constexpr int kBatch = 128;
  double u[kBatch];
  for (int done = 0; done < count;) {
    const int len = std::min(kBatch, count - done);
    qel_seeded_uniform_vector(&len, u, igen, iseed);
    for (int i = 0; i < len; ++i) x[done + i] = one_plus(math::log(1.0 - u[i]) * c);
    done += len;
  }
}

void qel_geometric_setup_f(const double *p, double r[], const int *nr) {
  const double eps = qel_machine_precision();
  // G05MBF mode 1 compares r[0] exactly with the p of a later call. Each r[4 + k] holds P(X ≤ k) =
  // 1 - q^k.
  r[0] = *p;
  r[1] = 0.0;
  r[3] = 0.5;
  int nt = 1;
  if (std::fabs(*p - 1.0) < eps) {
    r[5] = 1.0;
  } else {
    const double q = 1.0 - *p;
    const double t = 20.0 * eps / q;
    // The loop ends at the first k with q^k < 20·eps/q or k = int(30/p). The top index written is
    // therefore at most 4 + int(30/p), which stays under G05MBF's minimum nr of int(30/p) + 6. For
    // p = 0.5 the entries start 0.5, 0.75, 0.875.
    const std::int64_t last = static_cast<std::int64_t>(30.0 / *p);
    for (std::int64_t k = 1;; ++k) {
      const double qk = power(q, k);
      r[4 + k] = 1.0 - qk;
      nt = static_cast<int>(k);
      if (qk < t || k >= last) break;
    }
  }
  // Truncating nt + 0.5 gives the table length nt back.
  r[2] = nt + 0.5;
  qel_ref_vector_finish_f(r, nr);
}

void qel_logarithmic_setup_f(const double *a, double r[], const int *nr) {
  const double eps = qel_machine_precision();
  r[0] = *a;
  // Its integer part is 0, which G05MDF's mode-1 check requires.
  r[1] = 0.01;
  r[3] = 0.5;
  const std::int64_t last = static_cast<std::int64_t>(logarithmic_bound(*a));
  // f starts at P(X = 1) = -a/ln(1 - a) and steps by P(k+1) = P(k)·k·a/(k + 1). For a = 0.5, r[5]
  // ≈ 0.7213 and r[6] ≈ 0.9017. Entries stop by int(E), inside G05MDF's minimum nr of int(E) + 6.
  double f = -*a / math::log1p(-*a);
  double sum = 0.0;
  int nt = 0;
  for (std::int64_t k = 1; k <= last; ++k) {
    sum += f;
    r[4 + k] = sum;
    nt = static_cast<int>(k);
    f = f * (static_cast<double>(k) * *a) / static_cast<double>(k + 1);
    if (f <= 20.0 * eps) break;
  }
  r[2] = nt + 0.5;
  qel_ref_vector_finish_f(r, nr);
}

void qel_logarithmic_direct_f(const double *a, const int *n, int x[], int *igen, int iseed[4]) {
  const double h = math::log1p(-*a);
  constexpr int kBatch = 250;
  double v[kBatch], u[kBatch];
  int order[kBatch];
  for (int done = 0; done < *n;) {
    const int b = std::min(kBatch, *n - done);
    qel_seeded_uniform_vector(&b, v, igen, iseed);
    int ifail = 0;
    // Ranking the uniforms and then inverting the ranking lets the loops below take the uniforms
    // in size order.
    byval::M01DAF(v, 1, b, "A", order, &ifail);
    byval::M01ZAF(order, 1, b, &ifail);
    // order[i] is now the (1-based) position of the i-th smallest uniform.
    int c = b;
    // Uniforms above a give 1 and are peeled off from the largest down, leaving the c smallest,
    // which are exactly those ≤ a. For a = 0.5 and v = {0.9, 0.2, 0.7, 0.4}, order = {2, 4, 3, 1};
    // 1-based positions 1 and 3 get 1, and c = 2.
    while (c > 0 && v[order[c - 1] - 1] > *a) {
      x[done + order[c - 1] - 1] = 1;
      --c;
    }
    if (c > 0) {
      // u[i] pairs with the i-th smallest v, not with position i, so the ranking also fixes which
      // uniform meets which v.
      qel_seeded_uniform_vector(&c, u, igen, iseed);
      for (int i = 0; i < c; ++i) {
        const int pos = order[i] - 1;
        const double vv = v[pos];
        // q = 1 - (1 - a)^u. For a = 0.5 and u = 0.5, q ≈ 0.2929 and q² ≈ 0.0858, so v = 0.2
        // yields 2 and v = 0.05 yields 1 + int(2.44) = 3.
        const double q = -math::expm1(h * u[i]);
        int value;
        if (vv > q) {
          value = 1;
        } else if (vv >= q * q) {
          value = 2;
        } else {
          // Here v < q², so ln v/ln q > 2 and the value is at least 3.
          value = one_plus(math::log(vv) / math::log(q));
        }
        x[done + pos] = value;
      }
    }
    done += b;
  }
}

void G05MAF(const int *a, const int *b, const int *n, int x[], int *igen, int iseed[4], char *errbuf, int errbuf_len,
            int *ifail) {
  RefWorkerFrame<kG05mafFailures> frame("G05MAF", errbuf, errbuf_len);
  // n = 0 passes the checks but draws nothing.
  if (*n < 0) {
    frame.fail_message<99999>(*n);
  } else if (*b < *a) {
    frame.fail_message<99998>(*a, *b);
  } else if (*n > 0) {
    qel_uniform_int_f(a, b, n, x, igen, iseed);
  }
  frame.finish(ifail);
}

void G05MBF(const int *mode, const double *p, const int *n, int x[], int *igen, int iseed[4], double r[], const int *nr,
            char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG05mbfFailures> frame("G05MBF", errbuf, errbuf_len);
  const double eps = qel_machine_precision();
  // The negated comparisons also reject a NaN p.
  if (*n < 1) {
    frame.fail_message<99999>(*n);
  } else if (!(*p >= eps) || !(*p <= 1.0)) {
    frame.fail_message<99997>(*p);
  } else if (*mode < 0 || *mode > 3) {
    frame.fail_message<99996>(*mode);
  } else if (*mode == 3) {
    qel_geometric_direct_f(p, n, x, igen, iseed);
  } else if (*mode == 1) {
    // Mode 1 reuses r only if its stored p equals this p exactly.
    if (r[0] != *p) {
      frame.fail_message<99995>(r[0], *p);
    } else if (qel_ref_vector_draw_f(x, n, r, nr, igen, iseed) != 0) {
      frame.fail_message<99993>();
    }
  } else if (*p < 30.0 / (kWalkMaxInt - 6.0)) {
    frame.fail_message<99994>(*p);
  } else {
    const int minimum = static_cast<int>(30.0 / *p) + 6;
    if (*nr < minimum) {
      frame.fail_message<99998>(*nr, minimum);
    } else {
      qel_geometric_setup_f(p, r, nr);
      // Mode 0 only builds r and leaves x unchanged.
      if (*mode == 2) qel_ref_vector_draw_f(x, n, r, nr, igen, iseed);
    }
  }
  frame.finish(ifail);
}

void G05MDF(const int *mode, const double *a, const int *n, int x[], int *igen, int iseed[4], double r[], const int *nr,
            char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG05mdfFailures> frame("G05MDF", errbuf, errbuf_len);
  const double eps = qel_machine_precision();
  if (*n < 1) {
    frame.fail_message<99999>(*n);
  } else if (!(*a > 0.0) || !(*a < 1.0)) {
    frame.fail_message<99997>(*a);
  } else if (*mode < 0 || *mode > 3) {
    frame.fail_message<99996>(*mode);
  } else if (*mode == 3) {
    qel_logarithmic_direct_f(a, n, x, igen, iseed);
  } else if (*mode == 1) {
    // Unlike G05MBF, this check allows a tolerance of 20·eps on the stored value.
    if (std::fabs(r[0] - *a) > 20.0 * eps || !(std::trunc(r[1]) == 0.0)) {
      frame.fail_message<99995>(r[0], *a);
    } else if (qel_ref_vector_draw_f(x, n, r, nr, igen, iseed) != 0) {
      frame.fail_message<99993>();
    }
  } else {
    const double e = logarithmic_bound(*a);
    if (e >= kWalkMaxInt - 6.0) {
      frame.fail_message<99994>(*a);
    } else {
      // a = 0.5 gives E ≈ 42.84 and a minimum of 48.
      const int minimum = static_cast<int>(e) + 6;
      if (*nr < minimum) {
        frame.fail_message<99998>(*nr, minimum);
      } else {
        qel_logarithmic_setup_f(a, r, nr);
        if (*mode == 2) qel_ref_vector_draw_f(x, n, r, nr, igen, iseed);
      }
    }
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" {

void g05mac(int a, int b, int n, int x[], int igen, int iseed[4], QelErrorRecord *fail) {
  constexpr const char *kName = "g05mac";
  qel_public_routine<kG05mafFailures>(
      kName, fail, {{x, "x"}, {iseed, "iseed"}},
      [&](char *errbuf, int *ifail) { G05MAF(&a, &b, &n, x, &igen, iseed, errbuf, kCodedErrorLength, ifail); });
}

void g05mbc(int mode, double p, int n, int x[], int igen, int iseed[4], double r[], QelErrorRecord *fail) {
  constexpr const char *kName = "g05mbc";
  qel_public_routine<kG05mbfFailures>(
      kName, fail, {{x, "x"}, {iseed, "iseed"}, {r, "r"}}, [&](char *errbuf, int *ifail) {
        if (!qel_mode_up_to_three(fail, kName, mode)) return false;
        // nr is derived from p rather than passed in: 42/p + 6 goes through qel_clamped_length,
        // giving 90 for p = 0.5 against G05MBF's minimum of 66, so r must hold that many values.
        const int nr = qel_clamped_length(42.0 / p + 6.0);
        G05MBF(&mode, &p, &n, x, &igen, iseed, r, &nr, errbuf, kCodedErrorLength, ifail);
        return true;
      });
}

void g05mdc(int mode, double a, int n, int x[], int igen, int iseed[4], double r[], QelErrorRecord *fail) {
  constexpr const char *kName = "g05mdc";
  qel_public_routine<kG05mdfFailures>(
      kName, fail, {{x, "x"}, {iseed, "iseed"}, {r, "r"}}, [&](char *errbuf, int *ifail) {
        if (!qel_mode_up_to_three(fail, kName, mode)) return false;
        // Here nr comes from 40/(1 - a) + 10 through qel_clamped_length, giving 90 for a = 0.5
        // against a minimum of 48.
        const int nr = qel_clamped_length(40.0 / (1.0 - a) + 10.0);
        G05MDF(&mode, &a, &n, x, &igen, iseed, r, &nr, errbuf, kCodedErrorLength, ifail);
        return true;
      });
}

}  // extern "C"
