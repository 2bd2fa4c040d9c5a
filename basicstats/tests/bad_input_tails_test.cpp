// Extreme arguments for the chapter's tail probabilities and deviates,
// through each C entry point and through its export as the host calls it.
// Every call must end (a loop that never does shows as the test's
// timeout), the export must agree with the entry point, and a call that
// reports success must return a number: a probability in [0, 1] from a tail,
// and NaN only where a NaN reached an argument that the routine does not
// check (or an infinite angle, which has no value).  A NaN in a checked argument must fail that check.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "basicstats/internal.h"
#include "basicstats/qel_basicstats.h"
#include "testing/testing.h"

namespace {
namespace QEL_UNITY_ID {

zu::Library &lib() { return qel::testing::library(); }

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One argument of a call: an int (a tail, a count) or a double.
struct Arg {
  bool is_int;
  int i;
  double d;
};
Arg I(int v) { return {true, v, 0.0}; }
Arg D(double v) { return {false, 0, v}; }

using Args = std::vector<Arg>;

enum class Kind { kProbability, kValue };

// A routine of the family: its export name, a valid call, which arguments
// it leaves unchecked (a NaN there may give a NaN result with success),
// whether it has an error record, and its C entry point.
struct Routine {
  const char *name;
  Kind kind;
  Args valid;
  std::vector<bool> unchecked;
  bool has_record;
  std::function<double(const Args &, QelErrorRecord *)> entry;
  std::vector<int> tails = {};  // the tails the first argument takes
  int periodic = -1;            // an angle: an infinity there has no value
};

const std::vector<int> kTwoTails = {Qel_LowerTail, Qel_UpperTail};
const std::vector<int> kFourTails = {Qel_LowerTail, Qel_UpperTail, Qel_TwoTailSignif, Qel_TwoTailConfid};

const std::vector<Routine> &routines() {
  static const std::vector<Routine> table = {
      {"g01eac", Kind::kProbability, {I(Qel_LowerTail), D(0.5)}, {false, true}, true,
       [](const Args &a, QelErrorRecord *r) { return g01eac(a[0].i, a[1].d, r); }, kFourTails},
      {"g01ebc", Kind::kProbability, {I(Qel_LowerTail), D(1.5), D(4.0)}, {false, true, false}, true,
       [](const Args &a, QelErrorRecord *r) { return g01ebc(a[0].i, a[1].d, a[2].d, r); }, kFourTails},
      {"g01ecc", Kind::kProbability, {I(Qel_LowerTail), D(2.0), D(3.0)}, {false, false, false}, true,
       [](const Args &a, QelErrorRecord *r) { return g01ecc(a[0].i, a[1].d, a[2].d, r); }, kTwoTails},
      {"g01edc", Kind::kProbability, {I(Qel_LowerTail), D(1.5), D(3.0), D(7.0)}, {false, false, false, false}, true,
       [](const Args &a, QelErrorRecord *r) { return g01edc(a[0].i, a[1].d, a[2].d, a[3].d, r); }, kTwoTails},
      {"g01efc", Kind::kProbability, {I(Qel_LowerTail), D(2.0), D(1.5), D(2.0)}, {false, false, false, false}, true,
       [](const Args &a, QelErrorRecord *r) { return g01efc(a[0].i, a[1].d, a[2].d, a[3].d, r); }, kTwoTails},
      {"g01cec", Kind::kValue, {D(0.3)}, {false}, true,
       [](const Args &a, QelErrorRecord *r) { return g01cec(a[0].d, r); }},
      {"g01fac", Kind::kValue, {I(Qel_LowerTail), D(0.3)}, {false, false}, true,
       [](const Args &a, QelErrorRecord *r) { return g01fac(a[0].i, a[1].d, r); }, kFourTails},
      {"g01fbc", Kind::kValue, {I(Qel_LowerTail), D(0.3), D(4.5)}, {false, false, false}, true,
       [](const Args &a, QelErrorRecord *r) { return g01fbc(a[0].i, a[1].d, a[2].d, r); }, kFourTails},
      {"g01fcc", Kind::kValue, {D(0.3), D(3.0)}, {false, false}, true,
       [](const Args &a, QelErrorRecord *r) { return g01fcc(a[0].d, a[1].d, r); }},
      {"g01fdc", Kind::kValue, {D(0.3), D(3.0), D(7.0)}, {false, false, false}, true,
       [](const Args &a, QelErrorRecord *r) { return g01fdc(a[0].d, a[1].d, a[2].d, r); }},
      {"g01fec", Kind::kValue, {D(0.3), D(2.0), D(3.0), D(0.0)}, {false, false, false, true}, true,
       [](const Args &a, QelErrorRecord *r) { return g01fec(a[0].d, a[1].d, a[2].d, a[3].d, r); }},
      {"g01ffc", Kind::kValue, {D(0.3), D(2.0), D(1.5), D(0.0)}, {false, false, false, true}, true,
       [](const Args &a, QelErrorRecord *r) { return g01ffc(a[0].d, a[1].d, a[2].d, a[3].d, r); }},
      {"g01gbc", Kind::kProbability, {D(1.5), D(4.0), D(1.0), D(0.0), I(100)}, {true, false, true, true, false}, true,
       [](const Args &a, QelErrorRecord *r) { return g01gbc(a[0].d, a[1].d, a[2].d, a[3].d, a[4].i, r); }},
      {"g01gcc", Kind::kProbability, {D(2.0), D(3.0), D(1.0), D(0.0), I(100)}, {false, false, false, true, false},
       true, [](const Args &a, QelErrorRecord *r) { return g01gcc(a[0].d, a[1].d, a[2].d, a[3].d, a[4].i, r); }},
      {"g01gdc", Kind::kProbability, {D(1.5), D(3.0), D(7.0), D(1.0), D(0.0), I(100)},
       {false, false, false, false, true, false}, true,
       [](const Args &a, QelErrorRecord *r) { return g01gdc(a[0].d, a[1].d, a[2].d, a[3].d, a[4].d, a[5].i, r); }},
      {"g01gec", Kind::kProbability, {D(0.4), D(2.0), D(3.0), D(1.0), D(0.0), I(100)},
       {false, false, false, false, true, false}, true,
       [](const Args &a, QelErrorRecord *r) { return g01gec(a[0].d, a[1].d, a[2].d, a[3].d, a[4].d, a[5].i, r); }},
      {"g01hac", Kind::kProbability, {D(0.5), D(-0.3), D(0.4)}, {true, true, false}, true,
       [](const Args &a, QelErrorRecord *r) { return g01hac(a[0].d, a[1].d, a[2].d, r); }},
      {"g01emc", Kind::kProbability, {D(3.5), D(10.0), I(3)}, {false, false, false}, true,
       [](const Args &a, QelErrorRecord *r) { return g01emc(a[0].d, a[1].d, a[2].i, r); }},
      {"g01erc", Kind::kProbability, {D(0.7), D(2.0)}, {true, false}, true,
       [](const Args &a, QelErrorRecord *r) { return g01erc(a[0].d, a[1].d, r); }, {}, 0},
      {"g01eyc", Kind::kProbability, {I(10), D(0.3)}, {false, false}, true,
       [](const Args &a, QelErrorRecord *r) { return g01eyc(a[0].i, a[1].d, r); }},
      {"g01ezc", Kind::kProbability, {I(6), I(8), D(0.3)}, {false, false, false}, true,
       [](const Args &a, QelErrorRecord *r) { return g01ezc(a[0].i, a[1].i, a[2].d, r); }},
      {"g01etc", Kind::kProbability, {D(1.5)}, {true}, false, [](const Args &a, QelErrorRecord *) {
         return g01etc(a[0].d);
       }},
      {"g01mtc", Kind::kValue, {D(1.5)}, {true}, false, [](const Args &a, QelErrorRecord *) { return g01mtc(a[0].d); }},
      {"g01ptc", Kind::kValue, {D(1.5)}, {true}, false, [](const Args &a, QelErrorRecord *) { return g01ptc(a[0].d); }},
      {"g01qtc", Kind::kValue, {D(1.5)}, {true}, false, [](const Args &a, QelErrorRecord *) { return g01qtc(a[0].d); }},
      {"g01rtc", Kind::kValue, {D(1.5)}, {true}, false, [](const Args &a, QelErrorRecord *) { return g01rtc(a[0].d); }},
      {"g01mbc", Kind::kValue, {D(1.5)}, {true}, false, [](const Args &a, QelErrorRecord *) { return g01mbc(a[0].d); }},
      {"g01ftc", Kind::kValue, {D(0.3)}, {false}, true,
       [](const Args &a, QelErrorRecord *r) { return g01ftc(a[0].d, r); }},
  };
  return table;
}

// The outcome of one call.
struct Outcome {
  double value;
  int code;
};

Outcome call_entry(const Routine &r, const Args &args) {
  QelErrorRecord rec{};
  const double v = r.entry(args, r.has_record ? &rec : nullptr);
  return {v, rec.code};
}

Outcome call_export(const Routine &r, const Args &args) {
  QelErrorRecord rec{};
  zu::ArgList list;
  for (const Arg &a : args) {
    if (a.is_int)
      list.i32(a.i);
    else
      list.f64(a.d);
  }
  if (r.has_record) list.ptr(&rec);
  const std::string name = std::string(r.name) + "_zudl";
  const double v = lib().call<double>(name.c_str(), list);
  return {v, rec.code};
}

std::string describe(const Routine &r, const Args &args) {
  std::string s = std::string(r.name) + "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    char buf[40];
    if (args[i].is_int)
      std::snprintf(buf, sizeof buf, "%d", args[i].i);
    else
      std::snprintf(buf, sizeof buf, "%.17g", args[i].d);
    s += (i ? ", " : "") + std::string(buf);
  }
  return s + ")";
}

bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// Checks one call of `r` with `args`, of which argument `changed` holds the
// extreme value.
void check_call(const Routine &r, const Args &args, std::size_t changed) {
  const std::string what = describe(r, args);
  const Outcome c = call_entry(r, args);
  const Outcome e = call_export(r, args);
  EXPECT_TRUE(same(c.value, e.value)) << what << ": entry " << c.value << ", export " << e.value;
  EXPECT_EQ(c.code, e.code) << what;
  const bool nan_in = !args[changed].is_int && std::isnan(args[changed].d);
  if (nan_in && !r.unchecked[changed]) {
    EXPECT_NE(c.code, 0) << what << ": a NaN passed a check, value " << c.value;
    return;
  }
  if (c.code != 0) return;
  if (std::isnan(c.value)) {
    const bool no_angle = static_cast<int>(changed) == r.periodic && std::isinf(args[changed].d);
    EXPECT_TRUE(nan_in || no_angle) << what << ": NaN with success";
    return;
  }
  if (r.kind == Kind::kProbability) {
    EXPECT_TRUE(c.value >= 0.0 && c.value <= 1.0) << what << ": probability " << c.value << " with success";
  }
}

// Every double argument in turn at each extreme value, every int argument
// at each extreme count, under every tail the routine offers; the others
// as in the valid call.
class ExtremeArguments : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ExtremeArguments, End) {
  const double doubles[] = {kNaN, kInf, -kInf, 0.0, -0.0, 4.9e-324, 2.2e-308, DBL_MAX, -DBL_MAX};
  const int ints[] = {INT_MIN, -1, 0, INT_MAX};
  {
    const Routine &r = routines()[GetParam()];
    std::vector<Args> bases;
    if (r.tails.empty()) {
      bases.push_back(r.valid);
    } else {
      for (int t : r.tails) {
        Args a = r.valid;
        a[0].i = t;
        bases.push_back(a);
      }
    }
    for (const Args &base : bases) {
      for (std::size_t k = 0; k < base.size(); ++k) {
        if (!r.tails.empty() && k == 0) continue;
        if (base[k].is_int) {
          for (int v : ints) {
            Args a = base;
            a[k].i = v;
            check_call(r, a, k);
          }
        } else {
          for (double v : doubles) {
            Args a = base;
            a[k].d = v;
            check_call(r, a, k);
          }
        }
      }
    }
    // A tail outside the enumeration, and the marker value.
    for (int t : {INT_MIN, -9999, 0, INT_MAX}) {
      if (r.tails.empty()) break;
      Args a = r.valid;
      a[0].i = t;
      const Outcome c = call_entry(r, a);
      EXPECT_EQ(c.code, QE_BAD_PARAM) << describe(r, a);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BadInputTails, ExtremeArguments, ::testing::Range<std::size_t>(0, routines().size()),
                         [](const ::testing::TestParamInfo<std::size_t> &info) {
                           return std::string(routines()[info.param].name);
                         });

// The reported cases, each with the value it must return: C entry point
// and export.
struct Case {
  const char *routine;
  Args args;
  double expected;  // NaN: any number (the row checks the code only)
  double tol;       // absolute; 0 asks for the exact value
  std::vector<int> codes;
};

const Routine &find(const char *name) {
  for (const Routine &r : routines())
    if (std::string(r.name) == name) return r;
  ADD_FAILURE() << name;
  return routines().front();
}

TEST(BadInputTails, ReportedCases) {
  // 1/4 + asin(0.4)/(2 pi), the orthant probability at the origin, and the
  // Normal lower tail at 0.5 and its deviate at 0.3 (mpmath).
  const double origin = 0.31549494021722730862;
  const double phi_half = 0.69146246127401310364;
  const double z03 = -0.52440051270804078404;
  const Case cases[] = {
      // Degrees of freedom near the smallest normal number.  With df1 -> 0
      // the numerator chi-square over df1 tends to 0 in probability, so
      // P(F <= 1) -> 1; with df2 -> 0 the denominator does, and P(F <= 1)
      // -> 0 (mpmath: the upper beta tail of df2/(df2 + df1 f) with shapes
      // df2/2 and df1/2 is 1 to 60 digits).
      {"g01edc", {I(Qel_LowerTail), D(1.0), D(2.2e-308), D(3.0)}, 1.0, 1e-15, {0}},
      {"g01edc", {I(Qel_UpperTail), D(1.0), D(2.2e-308), D(3.0)}, 0.0, 1e-15, {0}},
      {"g01edc", {I(Qel_LowerTail), D(1.0), D(3.0), D(2.2e-308)}, 0.0, 1e-15, {0}},
      {"g01edc", {I(Qel_UpperTail), D(1.0), D(3.0), D(2.2e-308)}, 1.0, 1e-15, {0}},
      // The smallest subnormal degrees of freedom: their halves and x round
      // to 0 unless kept positive; the same limits, to the tolerance 5e-6
      // that the F tails ask of the beta tails.
      {"g01edc", {I(Qel_LowerTail), D(1.0), D(4.9e-324), D(3.0)}, 1.0, 5e-6, {0}},
      {"g01edc", {I(Qel_UpperTail), D(1.0), D(4.9e-324), D(3.0)}, 0.0, 5e-6, {0}},
      {"g01edc", {I(Qel_LowerTail), D(1.0), D(3.0), D(4.9e-324)}, 0.0, 5e-6, {0}},
      {"g01edc", {I(Qel_UpperTail), D(1.0), D(3.0), D(4.9e-324)}, 1.0, 5e-6, {0}},
      // f = DBL_MAX: the whole mass lies below.
      {"g01edc", {I(Qel_LowerTail), D(DBL_MAX), D(3.0), D(7.0)}, 1.0, 0.0, {0}},
      {"g01edc", {I(Qel_UpperTail), D(DBL_MAX), D(3.0), D(7.0)}, 0.0, 0.0, {0}},
      // Deviates with a degree of freedom or shape at the bottom of the
      // range (the beta deviate of p with a tiny first shape a is about
      // (p a B(a, b))^(1/a), below every double): they end, with success or
      // the failure to converge of a deviate below the smallest double.
      {"g01fdc", {D(0.5), D(2.2e-308), D(3.0)}, kNaN, 0.0, {0, QE_SOL_NOT_CONV}},
      {"g01fdc", {D(0.5), D(3.0), D(2.2e-308)}, kNaN, 0.0, {0, QE_SOL_NOT_CONV}},
      {"g01fdc", {D(0.5), D(4.9e-324), D(3.0)}, kNaN, 0.0, {0, QE_SOL_NOT_CONV}},
      {"g01fdc", {D(0.5), D(3.0), D(4.9e-324)}, kNaN, 0.0, {0, QE_SOL_NOT_CONV}},
      {"g01fec", {D(0.5), D(4.9e-324), D(2.0), D(0.0)}, kNaN, 0.0, {0, QE_SOL_NOT_CONV, QE_RES_NOT_ACC}},
      {"g01fec", {D(0.5), D(2.0), D(2.2e-308), D(0.0)}, kNaN, 0.0, {0, QE_SOL_NOT_CONV, QE_RES_NOT_ACC}},
      // Non-central F with df1 -> 0: only the central term's mass e^(-lambda/2)
      // stays below f; with df2 -> 0 nothing does.
      {"g01gdc", {D(1.0), D(2.2e-308), D(3.0), D(1.0), D(0.0), I(50)}, 0.60653065971263342360, 1e-6, {0}},
      {"g01gdc", {D(1.0), D(3.0), D(2.2e-308), D(1.0), D(0.0), I(50)}, 0.0, 1e-15, {0, QE_PROB_F}},
      {"g01gdc", {D(1.0), D(4.9e-324), D(3.0), D(1.0), D(0.0), I(50)}, 0.60653065971263342360, 5e-6,
       {0, QE_PROB_F_INIT}},
      {"g01gdc", {D(1.0), D(3.0), D(4.9e-324), D(1.0), D(0.0), I(50)}, 0.0, 5e-6, {0, QE_PROB_F, QE_PROB_F_INIT}},
      // An infinite non-centrality: no Poisson weight to form; 0.
      {"g01gcc", {D(1.0), D(2.0), D(kInf), D(0.0), I(50)}, 0.0, 0.0, {QE_POISSON_WEIGHT}},
      // scipy: ncx2.cdf(1e9, 2, 1e9) = 0.4999936921685554; the forward sum
      // may run up to max_iter past the backward one's end, and both must
      // pass the Poisson mode near 5e8.
      {"g01gcc", {D(1e9), D(2.0), D(1e9), D(0.0), I(INT_MAX)}, 0.4999936921685554, 1e-6, {0}},
      {"g01hac", {D(0.0), D(-1e-200), D(0.4)}, origin, 1e-12, {0}},
      {"g01hac", {D(0.5), D(kInf), D(0.4)}, phi_half, 1e-15, {0}},
      {"g01hac", {D(kInf), D(0.5), D(0.4)}, phi_half, 1e-15, {0}},
      {"g01hac", {D(-kInf), D(0.5), D(0.4)}, 0.0, 0.0, {0}},
      {"g01hac", {D(1e200), D(1e200), D(0.4)}, 1.0, 0.0, {0}},
      {"g01fbc", {I(Qel_LowerTail), D(0.3), D(kInf)}, z03, 1e-14, {0}},
      {"g01fbc", {I(Qel_UpperTail), D(0.3), D(kInf)}, -z03, 1e-14, {0}},
      {"g01fbc", {I(Qel_LowerTail), D(0.3), D(DBL_MAX)}, z03, 1e-14, {0}},
      // The Landau density falls as 1/x^2: its derivative -2/x^3 underflows
      // at 3e305 and the second moment function tends to x itself; on the
      // far left the second moment function is x^2, beyond the doubles.
      {"g01rtc", {D(3e305)}, 0.0, 0.0, {0}},
      {"g01qtc", {D(-1e307)}, kInf, 0.0, {0}},
  };
  for (const Case &k : cases) {
    const Routine &r = find(k.routine);
    const std::string what = describe(r, k.args);
    for (const Outcome &o : {call_entry(r, k.args), call_export(r, k.args)}) {
      bool code_ok = false;
      for (int c : k.codes) code_ok = code_ok || o.code == c;
      EXPECT_TRUE(code_ok) << what << ": code " << o.code;
      if (std::isnan(k.expected)) {
        EXPECT_FALSE(std::isnan(o.value)) << what;
      } else if (k.tol == 0.0) {
        EXPECT_EQ(o.value, k.expected) << what;
      } else {
        EXPECT_NEAR(o.value, k.expected, k.tol) << what;
      }
    }
  }
  // g01ptc and g01qtc at 3e305 and at the largest double: finite, the first
  // moment function within 1 of ln x (it grows as ln x plus a constant),
  // the second within a part in 1e12 of x.
  for (double x : {3e305, DBL_MAX}) {
    const double first = g01ptc(x), second = g01qtc(x);
    EXPECT_TRUE(std::isfinite(first)) << x;
    EXPECT_NEAR(first, std::log(x), 1.0) << x;
    EXPECT_TRUE(std::isfinite(second)) << x;
    EXPECT_NEAR(second / x, 1.0, 1e-12) << x;
  }
}

// The beta tails at a shape of 1e-16 below a point of 2.2e-16: the series
// cannot reach the tolerance; the routine ends with the accuracy warning or
// a result.  mpmath: q = I_(1-x)(4.99, 1e-16) = 3.3962535728404923e-15,
// the density 0.45035996273704766.
TEST(BadInputTails, BetaTailsTinyShapeEnds) {
  double p = -1, q = -1, pdf = -1;
  QelErrorRecord rec{};
  g01eec(2.220446049250313e-16, 1e-16, 4.99, 0.0, &p, &q, &pdf, &rec);
  EXPECT_TRUE(rec.code == 0 || rec.code == QE_RES_NOT_ACC) << rec.message;
  EXPECT_NEAR(pdf, 0.45035996273704766, 1e-12);
  EXPECT_NEAR(p + q, 1.0, 1e-15);
  if (rec.code == 0) {
    EXPECT_NEAR(q, 3.3962535728404923e-15, 1e-20);
  }
  double pe = -1, qe = -1, pdfe = -1;
  QelErrorRecord rece{};
  zu::ArgList eec;
  eec.f64(2.220446049250313e-16).f64(1e-16).f64(4.99).f64(0.0).ptr(&pe).ptr(&qe).ptr(&pdfe).ptr(&rece);
  lib().call<void>("g01eec_zudl", eec);
  EXPECT_EQ(rece.code, rec.code);
  EXPECT_EQ(pe, p);
  EXPECT_EQ(qe, q);
  EXPECT_EQ(pdfe, pdf);
}

// The F worker at f = DBL_MAX and with a degree of freedom near the
// smallest normal number: ends with the limits.
TEST(BadInputTails, FWorkerLimits) {
  struct Row {
    const char *tail;
    double f, df1, df2, expected;
  };
  const Row rows[] = {{"L", DBL_MAX, 3.0, 7.0, 1.0}, {"U", DBL_MAX, 3.0, 7.0, 0.0},
                      {"L", 1.0, 2.2e-308, 3.0, 1.0}, {"L", 1.0, 3.0, 2.2e-308, 0.0},
                      {"U", 1.0, 3.0, 2.2e-308, 1.0}};
  for (const Row &r : rows) {
    int ifail = 1;
    const double v = qel::byval::G01EDF(r.tail, r.f, r.df1, r.df2, &ifail, 1);
    EXPECT_EQ(ifail, 0) << r.tail << " " << r.f << " " << r.df1 << " " << r.df2;
    EXPECT_NEAR(v, r.expected, 1e-15) << r.tail << " " << r.f << " " << r.df1 << " " << r.df2;
  }
}

// The combination of chi-square variables refuses a NaN d by its d >= 0
// check.
TEST(BadInputTails, ChiSquareCombinationRefusesNaN) {
  const double rlam[4] = {0.5, 1.0, 2.0, 3.0};
  double p = -1;
  QelErrorRecord rec{};
  g01jdc(Qel_LCCDefault, 4, rlam, kNaN, 2.0, &p, &rec);
  EXPECT_EQ(rec.code, QE_REAL);
  QelErrorRecord rece{};
  double pe = -1;
  zu::ArgList jdc;
  jdc.i32(Qel_LCCDefault).i32(4).ptr(rlam).f64(kNaN).f64(2.0).ptr(&pe).ptr(&rece);
  lib().call<void>("g01jdc_zudl", jdc);
  EXPECT_EQ(rece.code, QE_REAL);
}

}  // namespace QEL_UNITY_ID
}  // namespace
