// d01wcc: adaptive integration over a box in 2 to 15 dimensions with the
// Genz-Malik rule pair (degree 7 with an embedded degree-5 rule whose
// difference estimates the error).  Regions wait in a heap ordered by
// their error estimates; the worst is bisected along the coordinate with
// the largest fourth difference or, once the heap is full, refined in
// place on a finer grid of sub-boxes.
//
// Workspace layout (doubles): the heap, mxrgns region numbers (1-based
// positions), then the region records of 2 n + 3 doubles each: error
// estimate, value estimate, refinement code, then per coordinate the
// centre and half-width of the region's first sub-box.  The refinement
// code's digits in base n + 1 are the coordinates along which the region
// was refined in place, the newest in the lowest digit; along coordinate
// d the region holds 2^(number of digits d) sub-boxes.  A negative code
// marks a region whose code would overflow: it cannot be refined again.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "support/quadrature/internal.h"

namespace qel {

namespace {

constexpr int kMaxDim = 15;

// The rule pair for n dimensions, and the running sums of one region.
class GenzMalik {
 public:
  GenzMalik(int n, QelMultiIntegrand f, void *comm)
      : n_(n),
        f_(f),
        comm_(comm),
        lambda2_(std::sqrt(9.0 / 70.0)),
        lambda4_(std::sqrt(9.0 / 10.0)),
        lambda5_(std::sqrt(9.0 / 19.0)) {
    const double dn = n;
    const double two_n = std::ldexp(1.0, n);
    w1_ = (12824.0 - 9120.0 * dn + 400.0 * dn * dn) / 19683.0;
    w2_ = 980.0 / 6561.0;
    w3_ = (1820.0 - 400.0 * dn) / 19683.0;
    w4_ = 200.0 / 19683.0;
    w5_ = 6859.0 / 19683.0 / two_n;
    q1_ = (729.0 - 950.0 * dn + 50.0 * dn * dn) / 729.0;
    q2_ = 245.0 / 486.0;
    q3_ = (265.0 - 100.0 * dn) / 1458.0;
    q4_ = 25.0 / 729.0;
  }

  // One application to the box with centre c and half-widths w: adds to
  // the value, the error and the fourth differences.
  void apply(const double *c, const double *w) {
    double *z = z_;
    std::copy(c, c + n_, z);
    const double s1 = eval();
    double s2 = 0.0;
    double s3 = 0.0;
    for (int j = 0; j < n_; ++j) {
      z[j] = c[j] - lambda2_ * w[j];
      const double f1 = eval();
      z[j] = c[j] + lambda2_ * w[j];
      const double f2 = eval();
      z[j] = c[j] - lambda4_ * w[j];
      const double f3 = eval();
      z[j] = c[j] + lambda4_ * w[j];
      const double f4 = eval();
      z[j] = c[j];
      s2 += f1 + f2;
      s3 += f3 + f4;
      dif_[j] += std::fabs((f1 + f2 - 2.0 * s1) - kRatio * (f3 + f4 - 2.0 * s1));
    }
    double s4 = 0.0;
    for (int j = 1; j < n_; ++j) {
      for (const double sign : {-1.0, 1.0}) {
        z[j - 1] = c[j - 1] + sign * lambda4_ * w[j - 1];
        for (int k = j; k < n_; ++k) {
          z[k] = c[k] - lambda4_ * w[k];
          s4 += eval();
          z[k] = c[k] + lambda4_ * w[k];
          s4 += eval();
          z[k] = c[k];
        }
      }
      z[j - 1] = c[j - 1];
    }
    // The corners c + lambda5 (+-w_1, ..., +-w_n), counted in binary from
    // all signs negative, coordinate 1 fastest.
    double s5 = 0.0;
    bool minus[kMaxDim];
    for (int j = 0; j < n_; ++j) {
      z[j] = c[j] - lambda5_ * w[j];
      minus[j] = true;
    }
    for (;;) {
      s5 += eval();
      int j = 0;
      while (j < n_ && !minus[j]) {
        z[j] = c[j] - lambda5_ * w[j];
        minus[j] = true;
        ++j;
      }
      if (j == n_) break;
      z[j] = c[j] + lambda5_ * w[j];
      minus[j] = false;
    }
    double vol = std::ldexp(1.0, n_);
    for (int j = 0; j < n_; ++j) vol *= w[j];
    const double q7 = vol * (w1_ * s1 + w2_ * s2 + w3_ * s3 + w4_ * s4 + w5_ * s5);
    const double q5 = vol * (q1_ * s1 + q2_ * s2 + q3_ * s3 + q4_ * s4);
    value_ += q7;
    error_ += std::fabs(q7 - q5);
  }

  // The coordinate (0-based) with the largest fourth difference, the
  // highest among equal maxima; the differences start again from 0.
  int choose_direction() {
    int d = 0;
    for (int j = 1; j < n_; ++j)
      if (dif_[j] >= dif_[d]) d = j;
    std::fill(dif_, dif_ + n_, 0.0);
    return d;
  }

  double value() const { return value_; }
  double error() const { return error_; }
  void reset_sums() {
    value_ = 0.0;
    error_ = 0.0;
  }

 private:
  static constexpr double kRatio = 1.0 / 7.0;  // lambda2^2 / lambda4^2

  double eval() { return f_(n_, z_, comm_); }

  int n_;
  QelMultiIntegrand f_;
  void *comm_;
  double lambda2_, lambda4_, lambda5_;  // sqrt(9/70), sqrt(9/10), sqrt(9/19)
  double w1_, w2_, w3_, w4_, w5_, q1_, q2_, q3_, q4_;
  double z_[kMaxDim] = {};
  double dif_[kMaxDim] = {};
  double value_ = 0.0;
  double error_ = 0.0;
};

}  // namespace

MultidimStatus qel_multidim_adaptive(int ndim, QelMultiIntegrand f, const double *a, const double *b, int *minpts,
                                     int maxpts, double eps, double *work, std::int64_t lenwrk, double *result,
                                     double *acc, void *comm) {
  const int n = ndim;
  const int rulcls = (1 << n) + 2 * n * n + 2 * n + 1;
  const std::int64_t record_size = 2 * n + 3;
  const std::int64_t mxrgns = lenwrk / (2 * n + 4);
  double *heap = work - 1;  // heap[1 .. mxrgns]
  auto record = [&](std::int64_t k) { return work + mxrgns + (k - 1) * record_size; };
  auto error_of_position = [&](std::int64_t p) { return record(static_cast<std::int64_t>(heap[p]))[0]; };
  const int code_limit = (INT_MAX - n) / (n + 1);

  GenzMalik rule(n, f, comm);
  double centre[kMaxDim];
  double width[kMaxDim];

  // Stores the region just evaluated (centre, width) into record k with
  // direction d (0-based): code d + 1, or for a region refined in place
  // (old code >= 0) the digit d + 1 added below the old code, negative once
  // that would overflow.
  auto store = [&](std::int64_t k, const double *c, const double *w, int d, int old_code) {
    double *r = record(k);
    r[0] = rule.error();
    r[1] = rule.value();
    if (old_code < 0) {
      r[2] = d + 1;
    } else if (old_code > code_limit) {
      r[2] = -1.0;
    } else {
      r[2] = d + 1 + (n + 1) * old_code;
    }
    for (int j = 0; j < n; ++j) {
      r[3 + 2 * j] = c[j];
      r[4 + 2 * j] = w[j];
    }
    const double half = w[d] / 2.0;
    r[4 + 2 * d] = half;
    r[3 + 2 * d] = c[d] - half;
    rule.reset_sums();
  };
  std::int64_t nregions = 0;
  // Record k enters the heap at its end and moves up.
  auto insert = [&](std::int64_t k) {
    const double e = record(k)[0];
    std::int64_t p = nregions;
    while (p > 1 && e > error_of_position(p / 2)) {
      heap[p] = heap[p / 2];
      p /= 2;
    }
    heap[p] = static_cast<double>(k);
  };
  // Record k, stored anew at the root, moves down.
  auto sift_down = [&](std::int64_t k) {
    const double e = record(k)[0];
    std::int64_t p = 1;
    while (2 * p <= nregions) {
      std::int64_t child = 2 * p;
      if (child + 1 <= nregions && error_of_position(child + 1) > error_of_position(child)) ++child;
      if (e < error_of_position(child)) {
        heap[p] = heap[child];
        p = child;
      } else {
        break;
      }
    }
    heap[p] = static_cast<double>(k);
  };

  // The whole box.
  for (int j = 0; j < n; ++j) {
    centre[j] = (a[j] + b[j]) / 2.0;
    width[j] = (b[j] - a[j]) / 2.0;
  }
  int funcls = rulcls;
  rule.apply(centre, width);
  store(1, centre, width, rule.choose_direction(), -1);
  nregions = 1;
  heap[1] = 1.0;

  const double small = x02akc();
  for (;;) {
    double sum = 0.0;
    double err = 0.0;
    for (std::int64_t k = 1; k <= nregions; ++k) {
      err += record(k)[0];
      sum += record(k)[1];
    }
    *result = sum;
    *acc = std::fabs(sum) > small ? err / std::fabs(sum) : 1.0;
    if (err == 0.0) *acc = 0.0;
    if (*acc <= eps && funcls >= *minpts) {
      *minpts = funcls;
      return MultidimStatus::kSuccess;
    }

    const std::int64_t top = static_cast<std::int64_t>(heap[1]);
    double *r = record(top);
    const int code = static_cast<int>(r[2]);
    if (code < 0) {
      *minpts = funcls;
      return MultidimStatus::kNoRefinement;
    }
    // Sub-boxes along each coordinate, from the code's digits.
    std::int64_t boxes[kMaxDim];
    std::fill(boxes, boxes + n, 1);
    int digits = 0;
    for (int c = code; c > 0; c /= n + 1) {
      boxes[c % (n + 1) - 1] *= 2;
      ++digits;
    }
    const std::int64_t npts = static_cast<std::int64_t>(rulcls) << digits;
    if (qel_multidim_exceeds(funcls, npts, maxpts)) {
      *minpts = funcls;
      return MultidimStatus::kMaxptsReached;
    }
    const bool in_place = npts / rulcls + nregions - 1 > mxrgns;
    funcls += static_cast<int>(npts);
    for (int j = 0; j < n; ++j) {
      centre[j] = r[3 + 2 * j];
      width[j] = r[4 + 2 * j];
    }

    if (!in_place) {
      // Bisection: the first sub-box at the stored centre replaces the
      // region; the second, beyond it along d, becomes a new region.
      int d = 0;
      while (d < n && boxes[d] == 1) ++d;
      rule.apply(centre, width);
      store(top, centre, width, rule.choose_direction(), -1);
      sift_down(top);
      centre[d] += 2.0 * width[d];
      rule.apply(centre, width);
      ++nregions;
      store(nregions, centre, width, rule.choose_direction(), -1);
      insert(nregions);
      continue;
    }

    // Refinement in place: every sub-box, coordinate 1 stepping fastest,
    // into one value, one error and one set of differences.
    std::int64_t index[kMaxDim] = {};
    double box[kMaxDim];
    for (;;) {
      for (int j = 0; j < n; ++j) box[j] = centre[j] + 2.0 * static_cast<double>(index[j]) * width[j];
      rule.apply(box, width);
      int j = 0;
      while (j < n && index[j] + 1 == boxes[j]) index[j++] = 0;
      if (j == n) break;
      ++index[j];
    }
    store(top, centre, width, rule.choose_direction(), code);
    sift_down(top);
  }
}

}  // namespace qel

using namespace qel;

extern "C" void d01wcc(int ndim, QelMultiIntegrand f, const double a[], const double b[], int *minpts, int maxpts,
                       double eps, double *result, double *acc, void *comm, QelErrorRecord *fail) {
  constexpr const char *kName = "d01wcc";
  if (!qel_arrays_given(fail, kName,
                        {{reinterpret_cast<const void *>(f), "f"},
                         {a, "a"},
                         {b, "b"},
                         {minpts, "minpts"},
                         {result, "result"},
                         {acc, "acc"}}))
    return;
  // A refused argument returns minpts as 0 (set before the report); the
  // value given is put back once every check has passed.
  const int minpts_given = *minpts;
  *minpts = 0;
  if (!qel_check<QE_INVALID_INT_RANGE_2>(ndim >= 2 && ndim <= kMaxDim, fail, kName, ndim, "ndim", 2,
                                         "<= ndim <= ", kMaxDim) ||
      !qel_int_at_least_arg(fail, kName, "maxpts", maxpts, "minpts", minpts_given) ||
      !qel_real_above(fail, kName, "eps", eps, 0.0, "0.0"))
    return;
  const int n = ndim;
  const int rulcls = (1 << n) + 2 * n * n + 2 * n + 1;
  if (!qel_check<QE_QUAD_MAX_INTEGRAND_CONS>(maxpts >= rulcls, fail, kName, "maxpts < ", rulcls,
                                             "maxpts >= pow(2, ndim) + 2*ndim*ndim + 2*ndim + 1"))
    return;
  *minpts = minpts_given;
  const std::int64_t lenwrk =
      std::max<std::int64_t>(2 * (n + 2), static_cast<std::int64_t>(n + 2) * (maxpts / rulcls + 1));
  Workspace<double> work(lenwrk);
  if (!work) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  switch (qel_multidim_adaptive(n, f, a, b, minpts, maxpts, eps, work.get(), lenwrk, result, acc, comm)) {
    case MultidimStatus::kSuccess:
      // Reported whatever the code now holds: the code is not cleared at
      // entry, and the integrand, which may reach this record through comm,
      // runs between entry and here.  A report it made into the record must
      // not stand as this call's outcome, and the caller's handler hears of
      // the success once, as after any other call.
      if (fail != nullptr) qel_error_report(nullptr, 0, kName, fail);
      return;
    case MultidimStatus::kMaxptsReached:
    case MultidimStatus::kNoRefinement:
      // A worst region that cannot be refined again leaves the accuracy
      // unreached just as a spent budget does, and is reported alike.
      qel_report<QE_QUAD_MAX_INTEGRAND_EVAL>(fail, kName, "maxpts");
      return;
  }
}
