// P(sum (rlam_j - d) u_j^2 < c) by Pan's procedure and Imhof's integral
// against Imhof's integral evaluated with mpmath, the shortcuts, the choice
// of method and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "basicstats/internal.h"
#include "basicstats/qel_basicstats.h"
#include "basicstats/tests/nonfinite_data_reference.h"
#include "basicstats/tests/quadratic_form_reference.h"
#include "basicstats/tests/same_value.h"
#include "foundation/error_codes.h"
#include "foundation/worker.h"
#include "testing.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::set;

using qel::quadratic_form_reference::ChisqCase;

struct Outcome {
  double p;
  int code;
  std::string message;
};

Outcome run(Qel_LCCMethod method, const ChisqCase &k, double start = -7.0) {
  QelErrorRecord f{};
  f.print = 0;
  double p = start;
  g01jdc(method, static_cast<int>(k.rlam.size()), k.rlam.data(), k.d, k.c, &p, &f);
  return {p, f.code, f.message};
}

// Imhof's bound on the part of his integral beyond the point U where the
// quadrature stops, U capped at 60:
// 2 / (pi k U^k prod |w_j|^(1/2)) with k = n/2, over the non-zero weights.
double truncation_bound(const ChisqCase &k) {
  std::vector<double> w;
  for (double r : k.rlam)
    if (r - k.d != 0.0) w.push_back(r - k.d);
  const double n = static_cast<double>(w.size());
  double s = 0.0;
  for (double x : w) s += std::log(std::fabs(x)) / 2.0;
  const double pi = std::acos(-1.0);
  const double u = std::fmin(60.0, std::exp((2.0 / n) * (std::log(2.0) - std::log(n * pi * 1e-6) - s)));
  return 2.0 / (pi * (n / 2.0) * std::pow(u, n / 2.0) * std::exp(s));
}

// Largest absolute error over a table, stated with its case.
class WorstAbsolute {
 public:
  explicit WorstAbsolute(std::string what) : what_(std::move(what)) {}
  // The error beyond `allowance` (the part of it that the method's
  // truncation explains) counts.
  void add(double got, double want, std::size_t index, double allowance = 0.0) {
    const double e = std::isnan(got) ? INFINITY : std::fmax(0.0, std::fabs(got - want) - allowance);
    if (e >= error_) {
      error_ = e;
      index_ = index;
    }
  }
  void expect_within(double bound) const {
    std::printf("[ accuracy ] %s: worst absolute error %.3g (beyond the truncation bound where one is allowed) at case %zu\n", what_.c_str(), error_, index_);
    EXPECT_LE(error_, bound) << what_ << " case " << index_;
  }

 private:
  std::string what_;
  double error_ = 0.0;
  std::size_t index_ = 0;
};

// Every method on weights that are 1 percent distinct: Pan's procedure and
// both quadratures of Imhof's integral, to the accuracy they aim at (for
// Imhof's integral beyond the truncation of the range at its cap, 60).
TEST(ChisqCombination, EveryMethodAgainstImhofReference) {
  using namespace qel::quadratic_form_reference;
  const struct {
    Qel_LCCMethod method;
    const char *name;
  } methods[] = {{Qel_LCCPan, "Pan"}, {Qel_LCCImhof, "Imhof"}, {Qel_LCCDefault, "default"}};
  for (const auto &m : methods) {
    WorstAbsolute worst(std::string("g01jdc ") + m.name);
    for (std::size_t i = 0; i < std::size(kDistinctCases); ++i) {
      const Outcome o = run(m.method, kDistinctCases[i]);
      EXPECT_EQ(o.code, 0) << m.name << " case " << i << ": " << o.message;
      const bool imhof = m.method == Qel_LCCImhof;
      worst.add(o.p, kDistinctCases[i].p, i, imhof ? truncation_bound(kDistinctCases[i]) : 0.0);
    }
    worst.expect_within(2e-6);
  }
  // Imhof's integral where the range is not capped: the truncation then
  // costs at most 2e-6 and the quadrature 1e-6.
  WorstAbsolute worst("g01jdc Imhof, uncapped range");
  int counted = 0;
  for (std::size_t i = 0; i < std::size(kDistinctCases); ++i) {
    if (truncation_bound(kDistinctCases[i]) > 2.1e-6) continue;
    ++counted;
    worst.add(run(Qel_LCCImhof, kDistinctCases[i]).p, kDistinctCases[i].p, i);
  }
  EXPECT_GT(counted, 0);
  worst.expect_within(3e-6);
}

// Weights within 1 percent: Pan's procedure refuses them and leaves prob
// alone; Imhof's integral and the default take the quadrature.
TEST(ChisqCombination, CloseWeightsTakeImhofsIntegral) {
  using namespace qel::quadratic_form_reference;
  for (std::size_t i = 0; i < std::size(kCloseCases); ++i) {
    const Outcome pan = run(Qel_LCCPan, kCloseCases[i]);
    EXPECT_EQ(pan.code, 2007);
    EXPECT_STREQ(pan.message.c_str(),
                 "QE_REAL_ARRAY_ENUM:\n    On entry, method = Qel_LCCPan but two successive values\n"
                 "    of lambda* were not 1 percent distinct.");
    EXPECT_EQ(pan.p, -7.0);
    for (Qel_LCCMethod m : {Qel_LCCImhof, Qel_LCCDefault}) {
      const Outcome o = run(m, kCloseCases[i]);
      EXPECT_EQ(o.code, 0) << o.message;
      EXPECT_NEAR(o.p, kCloseCases[i].p, 2e-6 + truncation_bound(kCloseCases[i])) << "case " << i;
    }
  }
}

// Many weights: the default takes Imhof's integral above 60 distinct
// weights and Pan's procedure up to 60, each to the reference.
TEST(ChisqCombination, DefaultMethodBySize) {
  using namespace qel::quadratic_form_reference;
  for (std::size_t i = 0; i < std::size(kManyCases); ++i) {
    const ChisqCase &k = kManyCases[i];
    const Outcome def = run(Qel_LCCDefault, k);
    const Outcome imhof = run(Qel_LCCImhof, k);
    const Outcome pan = run(Qel_LCCPan, k);
    ASSERT_EQ(def.code, 0) << def.message;
    EXPECT_EQ(def.p, k.rlam.size() > 60 ? imhof.p : pan.p) << "case " << i;
    EXPECT_NEAR(imhof.p, k.p, 2e-6 + truncation_bound(k)) << "case " << i;
    EXPECT_NEAR(pan.p, k.p, 2e-6) << "case " << i;
  }
}

// One non-zero difference w: the chi-square(1) tail, P(w u^2 < c), whose
// closed forms are erf and erfc of sqrt(c / 2w); c = 0 gives 0 or 1.
// Differences that are exactly zero are dropped.
TEST(ChisqCombination, SingleWeightAndDroppedZeros) {
  const struct {
    std::vector<double> rlam;
    double d, c, want;
  } cases[] = {
      {{2.0}, 0.0, 3.0, std::erf(std::sqrt(0.75))},
      {{1.0, 3.0, 1.0}, 1.0, 3.0, std::erf(std::sqrt(0.75))},
      {{-2.0}, 0.0, -3.0, std::erfc(std::sqrt(0.75))},
      {{0.5}, 2.5, -1.0, std::erfc(std::sqrt(0.25))},
      {{2.0}, 0.0, 0.0, 0.0},
      {{2.0}, 0.0, -1.0, 0.0},
      {{0.5}, 1.0, 0.0, 1.0},
      {{0.5}, 1.0, 2.0, 1.0},
  };
  for (const auto &k : cases) {
    for (Qel_LCCMethod m : {Qel_LCCPan, Qel_LCCImhof, Qel_LCCDefault}) {
      const Outcome o = run(m, {k.rlam, k.d, k.c, 0.0});
      EXPECT_EQ(o.code, 0) << o.message;
      EXPECT_NEAR(o.p, k.want, 1e-6) << "c = " << k.c;
    }
  }
  // Three values, one of them d: the two-term problem.
  for (Qel_LCCMethod m : {Qel_LCCPan, Qel_LCCImhof, Qel_LCCDefault}) {
    EXPECT_EQ(run(m, {{0.5, 1.5, 2.5}, 0.5, 2.0, 0.0}).p, run(m, {{1.0, 2.0}, 0.0, 2.0, 0.0}).p);
  }
}

// All weights of one sign with c on the far side: exactly 1 or 0 from
// both quadratures.
TEST(ChisqCombination, OneSignedWeightsGiveExactBounds) {
  std::vector<double> neg = {-3.0, -2.0, -1.0, -0.5};
  std::vector<double> pos = {0.5, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
  for (double c : {0.0, 2.0}) EXPECT_EQ(run(Qel_LCCImhof, {neg, 0.0, c, 0.0}).p, 1.0);
  for (double c : {0.0, -2.0}) EXPECT_EQ(run(Qel_LCCImhof, {pos, 0.0, c, 0.0}).p, 0.0);
  int n = 4;
  double c = 1.0;
  EXPECT_EQ(qel::qel_imhof_probability_small(&n, neg.data(), &c), 1.0);
  std::vector<double> w = pos;
  w.push_back(0.0);
  n = 7;
  c = -1.0;
  EXPECT_EQ(qel::qel_imhof_probability(&n, w.data(), &c), 0.0);
  EXPECT_EQ(w[7], -1.0);  // c is kept in the extra slot
}

TEST(ChisqCombination, ArgumentFailures) {
  static const double weights[3] = {1.0, 2.0, 3.0};
  static const double same[3] = {0.5, 0.5, 0.5};
  struct Args {
    Qel_LCCMethod method = Qel_LCCImhof;
    int n = 3;
    const double *rlam = weights;
    double d = 0.0;
    bool prob = true;
  };
  qel::testing::check_failures(
      Args{},
      [](Args &k) {
        QelErrorRecord f{};
        f.print = 0;
        double p = -7.0;
        g01jdc(k.method, k.n, k.rlam, k.d, 1.0, k.prob ? &p : nullptr, &f);
        EXPECT_EQ(p, -7.0);
        return f;
      },
      {
          {set(&Args::method, Qel_LCCPan).set(&Args::rlam, nullptr),
           {QE_BAD_PARAM, qel::testing::illegal_parameter("rlam")}},
          {set(&Args::method, Qel_LCCPan).set(&Args::prob, false),
           {QE_BAD_PARAM, qel::testing::illegal_parameter("prob")}},
          {set(&Args::method, Qel_LCCPan + 7), {QE_BAD_PARAM, qel::testing::illegal_parameter("method")}},
          {set(&Args::n, 0), {QE_INT, "QE_INT:\n  On entry, n = 0.\n  Constraint: n >= 1."}},
          {set(&Args::d, -0.5), {QE_REAL, "QE_REAL:\n    On entry, d = -0.50000E+00.\nConstraint: d >= 0.0."}},
          {set(&Args::d, NAN), {QE_REAL, "QE_REAL:\n    On entry, d = NaN.\nConstraint: d >= 0.0."}},
          {set(&Args::method, Qel_LCCDefault).set(&Args::rlam, same).set(&Args::d, 0.5),
           {2008, "QE_REAL_ARRAY:\n    On entry, all values of rlam = d."}},
      });
}

// Differences rlam_j - d or c that are not finite: the probability the
// definition gives (every u_j^2 > 0, so an infinite weight makes Q
// infinite), NaN where it is undefined, from every method.  Pan's
// procedure refuses a NaN among two or more differences, which fails its
// test that successive weights are 1 percent distinct, and leaves prob
// alone.
TEST(ChisqCombination, NonFiniteWeightsAndC) {
  using qel::testing::same_value;
  for (const auto &row : qel::nonfinite_reference::kChisqCombinationRows) {
    SCOPED_TRACE(row.label);
    int terms = 0;
    bool nan_term = false;
    for (double r : row.rlam) {
      const double w = r - row.d;
      if (w != 0.0) ++terms;
      if (std::isnan(w)) nan_term = true;
    }
    for (Qel_LCCMethod m : {Qel_LCCPan, Qel_LCCImhof, Qel_LCCDefault}) {
      const Outcome o = run(m, {row.rlam, row.d, row.c, 0.0});
      if (m == Qel_LCCPan && nan_term && terms >= 2) {
        EXPECT_EQ(o.code, 2007) << o.message;
        EXPECT_EQ(o.p, -7.0);
        continue;
      }
      EXPECT_EQ(o.code, 0) << "method " << m << ": " << o.message;
      EXPECT_TRUE(same_value(o.p, row.prob)) << "method " << m;
    }
  }
}

// The three evaluators themselves, which the Durbin-Watson bounds call as
// well, on the same rows (d = 0; finite and infinite weights in ascending
// order): an infinity or NaN decides the value before any quadrature or
// node sum, instead of a clamp that turned an undefined integral into 0.
TEST(ChisqCombination, EvaluatorsTakeNonFiniteData) {
  using qel::testing::same_value;
  for (const auto &row : qel::nonfinite_reference::kChisqCombinationRows) {
    if (row.d != 0.0) continue;
    SCOPED_TRACE(row.label);
    std::vector<double> w = row.rlam;
    if (std::none_of(w.begin(), w.end(), [](double x) { return std::isnan(x); })) std::sort(w.begin(), w.end());
    int n = static_cast<int>(w.size());
    double c = row.c;
    w.push_back(0.0);  // the slot qel_imhof_probability keeps c in
    EXPECT_TRUE(same_value(qel::qel_pan_probability(&n, w.data(), &c), row.prob)) << "Pan";
    EXPECT_TRUE(same_value(qel::qel_imhof_probability(&n, w.data(), &c), row.prob)) << "Imhof";
    if (n < 6) {
      EXPECT_TRUE(same_value(qel::qel_imhof_probability_small(&n, w.data(), &c), row.prob)) << "small";
    }
  }
}

// The worker reads METHOD in either case and refuses other letters.
TEST(ChisqCombination, WorkerMethodLetter) {
  const double rlam[3] = {1.0, 2.0, 3.0};
  const int n = 3;
  const double d = 0.0, c = 5.0;
  double work[4];
  double p_lower = 0.0, p_upper = 0.0;
  qel::QelCodedError errbuf = {};
  int ifail = 1;
  qel::G01JDF("p", 1, &n, rlam, &d, &c, &p_lower, work, errbuf, qel::kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 0);
  qel::G01JDF("P", 1, &n, rlam, &d, &c, &p_upper, work, errbuf, qel::kCodedErrorLength, &ifail);
  EXPECT_EQ(p_lower, p_upper);
  double p = -7.0;
  ifail = 1;
  qel::G01JDF("X", 1, &n, rlam, &d, &c, &p, work, errbuf, qel::kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_EQ(p, -7.0);
  EXPECT_EQ(std::string(errbuf, 24), "G01JDF     1 99997     1");
}

TEST(ChisqCombination, Export) {
  using namespace qel::quadratic_form_reference;
  const ChisqCase &k = kDistinctCases[0];
  QelErrorRecord rec{};
  double p = 0.0;
  zu::ArgList args;
  args.i32(Qel_LCCImhof).i32(static_cast<int>(k.rlam.size())).ptr(k.rlam.data()).f64(k.d).f64(k.c).ptr(&p).ptr(&rec);
  qel::testing::library().call<void>("g01jdc_zudl", args);
  EXPECT_EQ(args.read(), 7);
  EXPECT_EQ(rec.code, 0);
  EXPECT_NEAR(p, k.p, 2e-6);
}

}  // namespace QEL_UNITY_ID
}  // namespace
