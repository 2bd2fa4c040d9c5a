// Reference vectors on the thread's generator: the multivariate Normal
// vector (mean and packed Cholesky factor) and the discrete vectors (a table
// of cumulative probabilities with a guide in front of it) for the Poisson,
// binomial and caller-given distributions, and the draws from them.  The
// set-ups allocate the vector with x04bbc and hand it to the caller.
#include <climits>
#include <cmath>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/report.h"
#include "linalg/services.h"
#include "random/internal.h"

namespace qel {

namespace {

using i64 = std::int64_t;

// count doubles from x04bbc (a zero count raised to one); null when the
// byte size does not fit the allocator's int or the allocation fails.
double *allocate_doubles(i64 count) {
  if (count < 1) count = 1;
  if (count > INT_MAX / static_cast<i64>(sizeof(double))) return nullptr;
  return static_cast<double *>(x04bbc(static_cast<int>(count * static_cast<i64>(sizeof(double)))));
}

// Position i (1-based) of a discrete vector.
inline double &at(double r[], i64 i) { return r[i - 1]; }
inline double at(const double r[], i64 i) { return r[i - 1]; }

// Offset of column j of an n x n lower factor packed by columns.
inline i64 column_start(i64 n, i64 j) { return j * n - j * (j - 1) / 2; }

// Stirling correction terms of the Poisson and binomial modes.
inline double stirling3(double x) {
  const double x2 = x * x;
  return (0.0833333333333333 - (0.002777777777777778 - 0.0007936507936507937 / x2) / x2) / x;
}
inline double stirling4(double x) {
  const double x2 = x * x;
  return (0.0833333333333333 -
          (0.002777777777777778 - (0.0007936507936507937 - 0.0005952380952380952 / x2) / x2) / x2) /
         x;
}

constexpr double kTwoPi = 6.283185307179586;

// The largest Poisson mean whose table values fit an int.
constexpr double kLargestPoissonMean = 2.0e9;

}  // namespace

void qel_ref_vec_guide(i64 a, int b, double r[], int nr) {
  const int ng = b - 3;
  at(r, 1) = ng;
  at(r, 2) = static_cast<double>(a) + (a < 0 ? -0.5 : 0.5);
  const double last = at(r, nr);
  for (int i = b; i <= nr; ++i) at(r, i) /= last;
  if (b <= 3) return;
  int i = b;
  double s = 0;
  for (int j = 0; j < ng; ++j) {
    while (s >= at(r, i)) ++i;
    at(r, 3 + j) = i + 0.5;
    s += 1.0 / ng;
  }
}

}  // namespace qel

using namespace qel;

extern "C" {

void g05eac(const double a[], int n, const double c[], int tdc, double eps, double **r, QelErrorRecord *fail) {
  constexpr const char *kName = "g05eac";
  if (!qel_arrays_given(fail, kName, {{r, "r"}})) return;
  *r = nullptr;
  qel_clear_record(fail);
  if (!qel_int_at_least(fail, kName, "n", n, 1, "1") ||
      !qel_int_at_least_arg(fail, kName, "tdc", tdc, "n", n) ||
      !qel_real_at_least(fail, kName, "eps", eps, 0.0, "0.0"))
    return;
  const double eps_max = 1.0 / (10.0 * n);
  if (!qel_check<QE_2_REAL_ARG_GT>(eps <= eps_max, fail, kName, "eps", eps, "0.1/n", eps_max, "eps", "0.1/n") ||
      !qel_arrays_given(fail, kName, {{a, "a"}, {c, "c"}}))
    return;
  const i64 nn = n;
  double *v = allocate_doubles((nn + 1) * (nn + 2) / 2 + 1);
  if (v == nullptr) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  v[0] = n + 0.5;
  for (int i = 0; i < n; ++i) v[1 + i] = a[i];
  // An infinite or NaN element makes no covariance.  The pivot test below
  // catches a NaN, but an infinite diagonal would make the tolerance, and
  // with it every pivot, infinite and pass.  The row-major upper triangle
  // read here is the column-major lower one with leading dimension tdc.
  if (!qel_triangle_finite('L', n, c, tdc)) {
    qel_report<QE_NOT_POS_SEM_DEF>(fail, kName, "C");
    *r = v;
    return;
  }
  double f = 0;
  for (i64 j = 0; j < nn; ++j) f = c[j * tdc + j] > f ? c[j * tdc + j] : f;
  const double em = x02ajc();
  const double tol = f * ((n + 3) * em / 2 + n * (eps > em ? eps : em));
  double *l = v + 1 + n;
  auto L = [&](i64 i, i64 j) -> double & { return l[column_start(nn, j) + (i - j)]; };
  for (i64 j = 0; j < nn; ++j) {
    for (i64 i = j; i < nn; ++i) {
      double h = c[j * tdc + i];
      for (i64 k = 0; k < j; ++k) h -= L(i, k) * L(j, k);
      if (i == j) {
        // A NaN pivot fails the test as well.
        if (!(h + tol > 0)) {
          qel_report<QE_NOT_POS_SEM_DEF>(fail, kName, "C");
          *r = v;
          return;
        }
        L(j, j) = std::sqrt(h + tol);
      } else {
        L(i, j) = h / L(j, j);
      }
    }
  }
  *r = v;
  qel_report_success(kName, fail);
}

void g05ezc(double z[], const double r[]) {
  const i64 n = static_cast<i64>(r[0]);
  for (i64 i = 0; i < n; ++i) z[i] = r[1 + i];
  const double *l = r + 1 + n;
  for (i64 i = 0; i < n; ++i) {
    const double x = g05ddc(0.0, 1.0);
    const double *col = l + column_start(n, i);
    for (i64 k = i; k < n; ++k) z[k] += x * col[k - i];
  }
}

int g05eyc(const double r[]) {
  const double u = g05cac();
  const int ng = static_cast<int>(at(r, 1));
  const int j = static_cast<int>(u * ng);
  i64 i = static_cast<i64>(at(r, 3 + j));
  while (u > at(r, i)) ++i;
  return static_cast<int>(i + static_cast<i64>(at(r, 2)));
}

void g05ecc(double t, double **r, QelErrorRecord *fail) {
  constexpr const char *kName = "g05ecc";
  if (!qel_arrays_given(fail, kName, {{r, "r"}})) return;
  *r = nullptr;
  qel_clear_record(fail);
  // Beyond the largest mean the values of the table (and its length) leave
  // int.
  if (!qel_real_at_least(fail, kName, "t", t, 0.0, "0.0") ||
      !qel_real_at_most(fail, kName, "t", t, kLargestPoissonMean, "2.0e9"))
    return;
  const double s = std::sqrt(t);
  const int nr = static_cast<int>(std::ceil(20 * s)) + 20;
  double *v = allocate_doubles(nr);
  if (v == nullptr) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  const double d = 7.15 * s;
  const double lof = std::trunc(t - d);
  const int lo = lof > 0 ? static_cast<int>(lof) : 0;
  const int hi = static_cast<int>(t + d + 8.5);
  const int a = hi - nr;
  const int b = lo - a;
  // The value k sits at position k - a.
  auto pos = [&](int k) -> double & { return at(v, static_cast<i64>(k) - a); };
  if (lo == 0) {
    double p = math::exp(-t), sum = 0;
    for (int k = 0; k <= hi; ++k) {
      sum += p;
      pos(k) = sum;
      p = p * t / (k + 1);
    }
  } else {
    const int m = static_cast<int>(t);
    const double mm = m;
    const double c = stirling3(mm);
    double p = math::exp(mm - t - c) * math::pow(t / mm, mm) / std::sqrt(kTwoPi * mm);
    const double pm = p;
    for (int k = m; k >= lo; --k) {
      pos(k) = p;
      p = p * k / t;
    }
    double sum = 0;
    for (int k = lo; k <= m; ++k) {
      sum += pos(k);
      pos(k) = sum;
    }
    p = pm;
    for (int k = m + 1; k <= hi; ++k) {
      p = p * t / k;
      sum += p;
      pos(k) = sum;
    }
  }
  qel_ref_vec_guide(a, b, v, nr);
  *r = v;
  qel_report_success(kName, fail);
}

void g05edc(int n, double p, double **r, QelErrorRecord *fail) {
  constexpr const char *kName = "g05edc";
  if (!qel_arrays_given(fail, kName, {{r, "r"}})) return;
  qel_clear_record(fail);
  *r = nullptr;
  if (!qel_int_at_least(fail, kName, "n", n, 0, "0") ||
      !qel_real_at_least(fail, kName, "p", p, 0.0, "0.0") ||
      !qel_real_at_most(fail, kName, "p", p, 1.0, "1.0"))
    return;
  const double q = 1 - p;
  const int nr = static_cast<int>(std::ceil(20 * std::sqrt(n * q * p))) + 20;
  double *v = allocate_doubles(nr);
  if (v == nullptr) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  const double np = n * p;
  const double d = 7.15 * std::sqrt(q * np);
  double hif = np + d + 8.5, lof = np - d;
  if (p > 0.5) {
    hif += 1 - 8.5;
    lof += 1 - 8.5;
  }
  const double hit = std::trunc(hif), lot = std::trunc(lof);
  const int hi = hit < n ? static_cast<int>(hit) : n;
  const int lo = lot > 0 ? static_cast<int>(lot) : 0;
  const int a = hi - nr;
  const int b = lo - a;
  auto pos = [&](int k) -> double & { return at(v, static_cast<i64>(k) - a); };
  if (p <= 0.5 && lo == 0) {
    double pk = math::pow(q, n), sum = 0;
    const double ratio = p / q;
    for (int k = 0; k <= hi; ++k) {
      if (k > 0) pk = pk * ratio * (n + 1.0 - k) / k;
      sum += pk;
      pos(k) = sum;
    }
  } else if (p > 0.5 && hi == n) {
    double pk = math::pow(p, n);
    const double ratio = q / p;
    pos(n) = pk;
    for (int k = 1; n - k >= lo; ++k) {
      pk = pk * ratio * (n + 1.0 - k) / k;
      pos(n - k) = pk;
    }
    double sum = 0;
    for (int k = lo; k <= n; ++k) {
      sum += pos(k);
      pos(k) = sum;
    }
  } else {
    const int m = static_cast<int>(np);
    const double mm = m, kk = static_cast<double>(n) - m, nd = n;
    const double s = stirling3(nd) - stirling4(mm) - stirling4(kk);
    const double e = 1 + s + s * s / 2 + s * s * s / 6 + s * s * s * s / 24 + s * s * s * s * s / 120;
    const double pm = math::pow(nd * q / kk, nd - m) * math::pow(nd * p / mm, mm) *
                      std::sqrt(nd / (kTwoPi * kk * mm)) * e;
    const double ratio = q / p;
    double pk = pm;
    pos(m) = pk;
    for (int k = m; k >= lo + 1; --k) {
      pk = pk * k * ratio / (n + 1.0 - k);
      pos(k - 1) = pk;
    }
    double sum = 0;
    for (int k = lo; k <= m; ++k) {
      sum += pos(k);
      pos(k) = sum;
    }
    pk = pm;
    for (int k = m + 1; k <= hi; ++k) {
      pk = pk * (n + 1.0 - k) / (k * ratio);
      sum += pk;
      pos(k) = sum;
    }
  }
  qel_ref_vec_guide(a, b, v, nr);
  qel_report_success(kName, fail);
  *r = v;
}

void g05exc(const double p[], int np, int ip1, Qel_DistFunction df, double **r, QelErrorRecord *fail) {
  constexpr const char *kName = "g05exc";
  if (!qel_arrays_given(fail, kName, {{r, "r"}})) return;
  qel_clear_record(fail);
  if (!qel_int_at_least(fail, kName, "np", np, 1, "1") ||
      !qel_enum_in(fail, kName, "df", df, {Qel_PDF, Qel_CDF}) ||
      !qel_arrays_given(fail, kName, {{p, "p"}}))
    return;
  *r = nullptr;
  const double eps = x02ajc();
  const i64 nr64 = static_cast<i64>(std::ceil(1.4 * np + 0.5)) + 5;
  double *v = allocate_doubles(nr64);
  if (v == nullptr) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  // From here on the vector is the caller's, whatever happens.
  *r = v;
  const int nr = static_cast<int>(nr64);
  int count;  // values kept, in the last positions
  double total;
  if (df == Qel_CDF) {
    double prev = 0;
    for (int k = 0; k < np; ++k) {
      // A NaN fails the comparison like a decrease.  Before p[0] the
      // comparison is with 0, which is what the message shows.
      if (!(p[k] >= prev)) {
        qel_report<QE_NOT_INCREASING>(fail, kName, "p", "p", k - 1, prev, "p", k, p[k]);
        return;
      }
      prev = p[k];
    }
    int below = 0;
    while (below < np && p[below] < 1.0) ++below;
    count = below < np ? below + 1 : below;
    total = p[np - 1];
    for (int k = 0; k < count; ++k) at(v, nr - count + 1 + k) = p[k];
  } else {
    for (int k = 0; k < np; ++k) {
      if (!(p[k] >= 0)) {
        qel_report<QE_NEG_PROB>(fail, kName, "p", "p", k, p[k]);
        return;
      }
    }
    count = 1;
    for (int k = np - 1; k >= 0; --k) {
      if (p[k] > eps) {
        count = k + 1;
        break;
      }
    }
    double sum = 0;
    for (int k = 0; k < count; ++k) {
      sum += p[k];
      at(v, nr - count + 1 + k) = sum;
    }
    total = sum;
  }
  if (at(v, nr) == 0) {
    qel_report<QE_ALL_PROB_ZERO>(fail, kName, "p");
    return;
  }
  const i64 a = static_cast<i64>(ip1) + count - 1 - nr;
  int start = nr - count + 1;
  while (start < nr && !(at(v, start) > eps)) ++start;
  qel_ref_vec_guide(a, start, v, nr);
  if (std::fabs(total - 1) > (np + 10) * eps) {
    qel_report<QE_PROB_NOT_ONE>(fail, kName, total);
    return;
  }
  qel_report_success(kName, fail);
}

}  // extern "C"
