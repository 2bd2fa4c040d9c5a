// The numerical support's results that every build must give bit for bit
// (see testing/same_bits.h): sorting and ranking with ties and
// signed zeros, the real and Hermitian transforms of prime and composite
// lengths, adaptive quadrature over finite and infinite ranges, in two
// dimensions and over boxes, the zero finder's whole sequence of points,
// and inner products in plain and doubled precision.  Every input is a
// literal or an exact operation on literals; every integrand computes with
// the library's own elementary functions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "foundation/elementary.h"
#include "foundation/qel_foundation.h"
#include "support/fft/qel_fft.h"
#include "support/innerprod/qel_innerprod.h"
#include "support/quadrature/qel_quadrature.h"
#include "support/ranking/qel_sorting.h"
#include "support/services.h"
#include "support/tests/same_bits_table.h"
#include "support/zeros/qel_zeros.h"
#include "testing/same_bits.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::SameBits;
namespace table = qel::testing::same_bits_table;
namespace m = qel::math;

constexpr double kPi = 3.141592653589793;

// ---------------------------------------------------------------------------
// Sorting and ranking

// Ties, both zeros (twice each), subnormals and the ends of the range.
const std::vector<double> kSortData = {3.5,  -0.0, 2.0,     0.0,    -1.25, 2.0,   1e300,  -0.0, 0.0,
                                       -7.0, 2.0,  0.5,     -1.25,  4e-310, -4e-310, -1e300, 0.5, 3.5};

// Three-way comparison for the ranking callback. -0.0 and 0.0 are neither less nor greater, so
// they compare equal and the signed zeros count as ties; the table then fixes how the ranking
// orders those ties.
int compare_doubles(const void *a, const void *b) {
  const double x = *static_cast<const double *>(a), y = *static_cast<const double *>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Record ranked by key alone; value travels with it, so the rearranged output shows which record
// went where, including the one holding -0.0.
struct Item {
  int key;
  double value;
};

// Compares keys only, so records with equal keys (three 4s, three 0s, two -2s, two 7s) return 0,
// and their order is left to the ranking's tie rule.
int compare_items(const void *a, const void *b) {
  const int x = static_cast<const Item *>(a)->key, y = static_cast<const Item *>(b)->key;
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Each routine's output row ends with its failure code, converted to a double where needed, so a
// change in the reported error is caught along with a change in the values.
TEST(SameBits, SortingAndRanking) {
  SameBits bits(table::kTable, "m01");
  const int n = static_cast<int>(kSortData.size());
  // Each order starts from a fresh copy of kSortData, because v is recorded as m01cac leaves it
  // and the next pass must not see the already sorted data.
  for (const auto &[order, label] : {std::pair{Qel_Ascending, "ascending"}, std::pair{Qel_Descending, "descending"}}) {
    std::vector<double> v = kSortData;
    QelErrorRecord fail{};
    m01cac(v.data(), n, order, &fail);
    v.push_back(fail.code);
    bits.add(std::string("m01cac ") + label, v);

    // The ranks start at -1, so any slot the routine does not write shows as -1 in the table
    // rather than as leftover memory.
    std::vector<int> rank(n, -1);
    QelErrorRecord rfail{};
    // kSortData itself is passed with a stride of sizeof(double), so the doubles are read one
    // after another and the data stays unchanged for the next order.
    m01dsc(kSortData.data(), n, static_cast<int>(sizeof(double)), compare_doubles, order, rank.data(), &rfail);
    rank.push_back(rfail.code);
    bits.add(std::string("m01dsc doubles ") + label, rank);
  }

  // Records ranked by an int key with ties, read backwards (negative
  // stride), then turned into an index vector and rearranged by it.
  std::vector<Item> items = {{4, 0.25}, {-2, -0.0}, {4, 1.5},  {0, 0.0},   {-2, 3.0},  {7, -1.0},
                             {0, 2.5},  {4, -0.5},  {-9, 6.0}, {7, 0.125}, {1, -4.0}, {0, 0.75}};
  const int ni = static_cast<int>(items.size());
  std::vector<int> rank(ni, -1);
  QelErrorRecord fail{};
  // Passing the address of the last record with a negative stride makes the routine read
  // items[11], items[10], …, items[0], so the records are seen in reverse order.
  m01dsc(&items[ni - 1], ni, -static_cast<int>(sizeof(Item)), compare_items, Qel_Descending, rank.data(), &fail);
  // rank is copied before the code is appended, because the same buffer is used again below and
  // must stay exactly ni long.
  std::vector<int> ranked = rank;
  ranked.push_back(fail.code);
  bits.add("m01dsc records backwards descending", ranked);
  // A fresh ascending rank in forward order overwrites rank; this is the rank that m01zac turns
  // into the index vector.
  m01dsc(items.data(), ni, static_cast<int>(sizeof(Item)), compare_items, Qel_Ascending, rank.data(), &fail);
  m01zac(rank.data(), ni, &fail);
  std::vector<int> index = rank;
  index.push_back(fail.code);
  bits.add("m01zac index", index);
  // items is rearranged in place, so the loop below reads the new order; int keys convert to
  // double exactly.
  m01esc(items.data(), ni, static_cast<int>(sizeof(Item)), static_cast<int>(sizeof(Item)), rank.data(), &fail);
  std::vector<double> arranged;
  for (const Item &it : items) {
    arranged.push_back(it.key);
    arranged.push_back(it.value);
  }
  arranged.push_back(fail.code);
  bits.add("m01esc records", arranged);

  // The by-value workers on a section (positions 3..15 of the data).
  std::vector<double> section = kSortData;
  // irank covers the whole array, not just the section, so entries outside positions 3..15 show
  // what the routine leaves there, starting from -1.
  std::vector<int> irank(section.size(), -1);
  // ifail is passed in and overwritten, so it is set to 1 before each by-value call.
  int ifail = 1;
  qel::byval::M01DAF(section.data(), 3, 15, "D", irank.data(), &ifail);
  irank.push_back(ifail);
  bits.add("M01DAF section descending", irank);
  // Repeated values (four 5s, two -3s, two 0s) and the far ends -100 and 99.
  std::vector<int> iv = {5, -3, 5, 0, 12, -3, 7, 5, 0, -100, 99, 1, 5};
  ifail = 1;
  // The range 1..size covers the whole vector, which is sorted in place and then recorded.
  qel::byval::M01CBF(iv.data(), 1, static_cast<int>(iv.size()), "A", &ifail);
  iv.push_back(ifail);
  bits.add("M01CBF ascending", iv);
}

// ---------------------------------------------------------------------------
// Real and Hermitian transforms

// A real sequence of length n, exact in binary, without symmetry.
std::vector<double> fft_data(int n) {
  // Every term is a multiple of 1/8, so each value is exact; j = 0 gives (3 - 5)*0.25 = -0.5, and
  // j = 1 gives (10 - 5)*0.25 + 0.5 - 0.125 = 1.625.
  std::vector<double> x(n);
  for (int j = 0; j < n; ++j) x[j] = ((j * 7 + 3) % 11 - 5) * 0.25 + (j % 3) * 0.5 - (j % 4 == 1 ? 0.125 : 0.0);
  return x;
}

TEST(SameBits, RealAndHermitianTransforms) {
  SameBits bits(table::kTable, "c06");
  // The primes up to 19 and products of 2, 3, 5, 7, 11 and 13: each row
  // holds the forward transform, then the sequence recovered from it by
  // the conjugate and the Hermitian transform.
  for (int n : {2, 3, 5, 7, 11, 13, 17, 19, 12, 30, 64, 105, 143, 210}) {
    std::vector<double> x = fft_data(n);
    QelErrorRecord fail{};
    c06eac(n, x.data(), &fail);
    // row holds the n transformed values, then the n values left after c06gbc and c06ebc, then one
    // code, for 2n + 1 entries in all.
    std::vector<double> row = x;
    c06gbc(n, x.data(), &fail);
    c06ebc(n, x.data(), &fail);
    row.insert(row.end(), x.begin(), x.end());
    row.push_back(fail.code);
    bits.add("c06eac c06gbc c06ebc n=" + std::to_string(n), row);
  }
  // Hermitian sequences given in half-complex form, transformed directly.
  std::vector<double> hermitian;
  for (int n : {4, 9, 16, 25, 49, 60}) {
    std::vector<double> x = fft_data(n);
    // v*3 - 1 keeps every value a multiple of 1/8, so the inputs stay exact while differing from
    // those of the loop above.
    for (double &v : x) v = v * 3.0 - 1.0;
    QelErrorRecord fail{};
    c06ebc(n, x.data(), &fail);
    hermitian.insert(hermitian.end(), x.begin(), x.end());
    hermitian.push_back(fail.code);
  }
  // One row for all six lengths: 4 + 9 + 16 + 25 + 49 + 60 = 163 values, plus six codes, makes 169
  // entries.
  bits.add("c06ebc n=4,9,16,25,49,60", hermitian);
}

// ---------------------------------------------------------------------------
// Quadrature

double log_over_sqrt(double x, void *) { return m::log(x) / std::sqrt(x); }
// Integrates to pi on [0,1].
double four_over_1px2(double x, void *) { return 4.0 / (1.0 + x * x); }
double oscillating(double x, void *) { return x * m::sin(30.0 * x) * m::cos(x); }
// Has a kink at x = 0.3, inside the range [-1,2].
double sqrt_abs_kink(double x, void *) { return std::sqrt(std::fabs(x - 0.3)) * m::exp(-x); }

double exp_minus_x(double x, void *) { return m::exp(-x); }
// Singular at 0 and decays like x^-1.5; its integral over [0,inf) is pi.
double inv_1px_sqrt(double x, void *) { return 1.0 / ((1.0 + x) * std::sqrt(x)); }
double gauss(double x, void *) { return m::exp(-x * x); }
double exp_half_x_cos(double x, void *) { return m::exp(0.5 * x) * m::cos(3.0 * x); }

// a and b may come in either order; the last finite case integrates from 2 down to -1.
struct FiniteCase {
  const char *name;
  QelIntegrand f;
  double a, b, epsrel;
};

struct InfiniteCase {
  const char *name;
  QelIntegrand f;
  Qel_InfiniteRange range;
  double bound, epsrel;
};

// Result, error estimate, counts, the failure code and the subintervals'
// left ends and results.
std::vector<double> outcome(double result, double abserr, const QelQuadIntervals &qp, int code) {
  // Counts become doubles so the whole outcome is one vector<double>. Only left ends and interval
  // results are recorded, interval_count of each; three intervals give 5 + 3 + 3 = 11 entries.
  std::vector<double> v = {result, abserr, static_cast<double>(qp.interval_count),
                           static_cast<double>(qp.evaluation_count), static_cast<double>(code)};
  for (int i = 0; i < qp.interval_count; ++i) v.push_back(qp.left_ends[i]);
  for (int i = 0; i < qp.interval_count; ++i) v.push_back(qp.interval_results[i]);
  return v;
}

// x04bdc takes a void**, so each array pointer goes through a local void* copy. The member is set
// to null whether or not it was freed, so a second release does nothing.
void release(QelQuadIntervals &qp) {
  for (double **p : {&qp.left_ends, &qp.right_ends, &qp.interval_results, &qp.interval_errors}) {
    void *v = *p;
    if (v != nullptr) x04bdc(&v);
    *p = nullptr;
  }
}

TEST(SameBits, OneDimensionalQuadrature) {
  SameBits bits(table::kTable, "d01 one-dimensional");
  const FiniteCase finite[] = {
      {"log(x)/sqrt(x) on [0,1]", log_over_sqrt, 0.0, 1.0, 1e-10},
      {"4/(1+x^2) on [0,1]", four_over_1px2, 0.0, 1.0, 1e-13},
      {"x sin 30x cos x on [0,2pi]", oscillating, 0.0, 2.0 * kPi, 1e-10},
      {"sqrt|x-0.3| exp(-x) on [2,-1]", sqrt_abs_kink, 2.0, -1.0, 1e-9},
  };
  for (const FiniteCase &c : finite) {
    double result = 0.0, abserr = 0.0;
    // Zero-initialising qp starts the arrays as null pointers, so release skips any the routine
    // did not allocate.
    QelQuadIntervals qp{};
    QelErrorRecord fail{};
    // The absolute tolerance is 0.0, so only c.epsrel counts; 200 is the limit of subintervals.
    d01sjc(c.f, c.a, c.b, 0.0, c.epsrel, 200, &result, &abserr, &qp, nullptr, &fail);
    bits.add(std::string("d01sjc ") + c.name, outcome(result, abserr, qp, fail.code));
    release(qp);
  }
  const InfiniteCase infinite[] = {
      {"exp(-x) on [0,inf)", exp_minus_x, Qel_UpperSemiInfinite, 0.0, 1e-12},
      {"1/((1+x)sqrt x) on [0,inf)", inv_1px_sqrt, Qel_UpperSemiInfinite, 0.0, 1e-10},
      {"exp(-x^2) on the line", gauss, Qel_Infinite, 0.0, 1e-12},
      {"exp(x/2) cos 3x on (-inf,1]", exp_half_x_cos, Qel_LowerSemiInfinite, 1.0, 1e-10},
  };
  for (const InfiniteCase &c : infinite) {
    double result = 0.0, abserr = 0.0;
    QelQuadIntervals qp{};
    QelErrorRecord fail{};
    d01smc(c.f, c.range, c.bound, 0.0, c.epsrel, 200, &result, &abserr, &qp, nullptr, &fail);
    bits.add(std::string("d01smc ") + c.name, outcome(result, abserr, qp, fail.code));
    release(qp);
  }
  // A limit of subintervals too small for the oscillating integrand.
  double result = 0.0, abserr = 0.0;
  QelQuadIntervals qp{};
  QelErrorRecord fail{};
  // With a relative tolerance of 1e-14 and a limit of only 6 subintervals, the row records
  // whatever code and partial result the routine returns at that limit.
  d01sjc(oscillating, 0.0, 2.0 * kPi, 0.0, 1e-14, 6, &result, &abserr, &qp, nullptr, &fail);
  bits.add("d01sjc limit reached", outcome(result, abserr, qp, fail.code));
  release(qp);
}

double zero(double, void *) { return 0.0; }
double y_squared(double y, void *) { return y * y; }
double sine_limit(double y, void *) { return m::sin(y); }
double one_plus_y(double y, void *) { return 1.0 + y; }
// Together with half_chord this bounds the unit disc; that case runs y from 1 down to -1.
double minus_half_chord(double y, void *) { return -std::sqrt(1.0 - y * y); }
double half_chord(double y, void *) { return std::sqrt(1.0 - y * y); }
double exp_x_plus_y(double x, double y, void *) { return m::exp(x + y); }
double cos_x(double x, double, void *) { return m::cos(x); }
double x2_plus_y2(double x, double y, void *) { return x * x + y * y; }
// Peaks at (0.5, 0) with height 1e4.
double peak(double x, double y, void *) { return 1.0 / (1e-4 + (x - 0.5) * (x - 0.5) + y * y); }

TEST(SameBits, TwoDimensionalQuadrature) {
  SameBits bits(table::kTable, "d01 two-dimensional");
  struct Case {
    const char *name;
    qel::QuadLimit phi1, phi2;
    qel::QuadIntegrand2 f;
    double ya, yb, absacc;
  };
  const Case cases[] = {
      {"exp(x+y) under y^2", zero, y_squared, exp_x_plus_y, 0.0, 1.0, 1e-10},
      {"cos x between sin y and 1+y", sine_limit, one_plus_y, cos_x, 0.0, kPi / 2.0, 1e-10},
      {"x^2+y^2 on the unit disc", minus_half_chord, half_chord, x2_plus_y2, 1.0, -1.0, 1e-6},
      {"sharp peak, too few points", zero, one_plus_y, peak, 0.0, 1.0, 1e-12},
  };
  for (const Case &c : cases) {
    double ans = 0.0;
    int npts = 0, ifail = 1;
    qel::byval::D01DAF(c.ya, c.yb, c.phi1, c.phi2, c.f, c.absacc, &ans, &npts, nullptr, &ifail);
    // The answer, the point count and the exit code make up the row.
    bits.add(std::string("D01DAF ") + c.name, {ans, static_cast<double>(npts), static_cast<double>(ifail)});
  }
}

// Genz's Gaussian and oscillatory families with a_j = 1 + j/4 and
// u_j = j/(n + 2).
double genz_gaussian(int n, const double z[], void *) {
  double s = 0.0;
  for (int j = 1; j <= n; ++j) {
    // For n = 3 this gives a = 1.25, 1.5, 1.75 and u = 0.2, 0.4, 0.6.
    const double a = 1.0 + j / 4.0, u = static_cast<double>(j) / (n + 2);
    s += a * a * (z[j - 1] - u) * (z[j - 1] - u);
  }
  return m::exp(-s);
}
double genz_oscillatory(int n, const double z[], void *) {
  // The phase starts at 2pi/(n + 2), which is pi/3 for n = 4.
  double s = 2.0 * kPi / (n + 2);
  for (int j = 1; j <= n; ++j) s += (1.0 + j / 4.0) * z[j - 1];
  return m::cos(s);
}

TEST(SameBits, MultidimensionalQuadrature) {
  SameBits bits(table::kTable, "d01 multidimensional");
  struct Case {
    const char *name;
    QelMultiIntegrand f;
    int ndim, maxpts;
    double eps;
  };
  const Case cases[] = {
      {"Gaussian in 3 dimensions", genz_gaussian, 3, 20000, 1e-6},
      {"oscillatory in 4 dimensions", genz_oscillatory, 4, 20000, 1e-4},
      {"Gaussian in 5 dimensions, budget too small", genz_gaussian, 5, 2000, 1e-10},
  };
  for (const Case &c : cases) {
    std::vector<double> a(c.ndim), b(c.ndim);
    for (int j = 0; j < c.ndim; ++j) {
      // For ndim = 3 the box is [0,1] x [-0.25,1.125] x [-0.5,1.25].
      a[j] = -0.25 * j;
      b[j] = 1.0 + 0.125 * j;
    }
    // minpts is passed by pointer and recorded after the call, so the row holds the value the
    // routine leaves there.
    int minpts = 0;
    double result = 0.0, acc = 0.0;
    QelErrorRecord fail{};
    d01wcc(c.ndim, c.f, a.data(), b.data(), &minpts, c.maxpts, c.eps, &result, &acc, nullptr, &fail);
    bits.add(std::string("d01wcc ") + c.name,
             {result, acc, static_cast<double>(minpts), static_cast<double>(fail.code)});
  }
}

// ---------------------------------------------------------------------------
// Zeros

double wallis(double x) { return x * x * x - 2.0 * x - 5.0; }
double cos_minus_x(double x) { return m::cos(x) - x; }
double exp_minus_3(double x) { return m::exp(x) - 3.0; }
double tenth_power(double x) { return m::pow(x, 10.0) - 0.5; }

TEST(SameBits, ZeroFinder) {
  SameBits bits(table::kTable, "c05");
  // ir selects the error test, which the case names call mixed (0), absolute (1) and relative (2).
  struct Case {
    const char *name;
    double (*f)(double);
    double x, y, xtol;
    int ir;
    bool values_given;  // start with ind = -1 and both end values
  };
  const Case cases[] = {
      {"x^3-2x-5 mixed", wallis, 2.0, 3.0, 1e-12, 0, false},
      {"cos x - x absolute", cos_minus_x, 0.0, 1.0, 1e-15, 1, false},
      {"exp x - 3 relative", exp_minus_3, 2.0, 0.0, 1e-14, 2, true},
      {"x^10 - 0.5 mixed", tenth_power, 0.0, 1.5, 1e-10, 0, false},
  };
  for (const Case &c : cases) {
    // st keeps the zero finder's state between calls, so it is zeroed once per case and must not
    // be touched inside the loop.
    double x = c.x, y = c.y, fx = 0.0, st[17] = {};
    int ind = 1;
    // For exp x - 3 on [2,0] the caller supplies fx = e^2 - 3 ≈ 4.389 and st[0] = f(0) = -2, and
    // ind = -1 tells the routine so.
    if (c.values_given) {
      fx = c.f(x);
      st[0] = c.f(y);
      ind = -1;
    }
    QelErrorRecord fail{};
    // Every point at which a value is asked for, then the end.
    std::vector<double> row;
    // The routine returns with ind != 0 to ask for f at x; the loop records x, evaluates, and
    // calls again until ind == 0. The cap of 200 calls stops the loop if it never ends.
    for (int calls = 0; calls < 200; ++calls) {
      c05azc(&x, &y, &fx, c.xtol, c.ir, st, &ind, &fail);
      if (ind == 0) break;
      row.push_back(x);
      fx = c.f(x);
    }
    // After the requested points come the final x, y and the code.
    row.insert(row.end(), {x, y, static_cast<double>(fail.code)});
    bits.add(std::string("c05azc ") + c.name, row);
  }
}

// ---------------------------------------------------------------------------
// Inner products

TEST(SameBits, InnerProducts) {
  SameBits bits(table::kTable, "x03");
  // Heavy cancellation: the plain sum loses what the doubled one keeps.
  const double a[] = {1e16, 3.0, -1e16, 0.1, 7.0, -0.3, 1e-20, 2.5, -1.0 / 3.0, 1e8};
  // b has 20 entries for the stride-2 and stride-4 cases; n = 5 with steps 2 and 4 reads a[0],
  // a[2], …, a[8] and b[0], b[4], …, b[16].
  const double b[] = {1.0, 1e16, 0.7, -1.0, 1.0, 1e-16, -1e16, 3.0, 0.1, 3.0, 1e30, -1e-8, 0.5, 4.0, -6.0, 2.0,
                      1.0 / 7.0, 8.0, 1e-8, 9.0};
  struct Case {
    int n, stepa, stepb, sw;
    double c1, c2;
  };
  // The cases come in pairs that differ only in sw, so each row compares the two precisions on the
  // same data; the n = 0 case gives an empty product.
  const Case cases[] = {
      {10, 1, 1, 0, 0.0, 0.0},  {10, 1, 1, 1, 0.0, 0.0},  {10, 1, 2, 0, 0.5, 1e-17},
      {10, 1, 2, 1, 0.5, 1e-17}, {5, 2, 4, 1, -1e16, -0.25}, {0, 1, 1, 1, 1.0, 1e-30},
  };
  std::vector<double> row;
  for (const Case &c : cases) {
    // d1 and d2 start at -7, so an output the routine does not write shows up in the row.
    double d1 = -7.0, d2 = -7.0;
    QelErrorRecord fail{};
    x03aac(a, 10, b, 20, c.n, c.stepa, c.stepb, c.c1, c.c2, &d1, &d2, c.sw, &fail);
    row.insert(row.end(), {d1, d2, static_cast<double>(fail.code)});
  }
  bits.add("x03aac", row);
}

}  // namespace QEL_UNITY_ID
}  // namespace
