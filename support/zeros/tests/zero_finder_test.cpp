// The zero finder: c05azc and the two flavours of C05AZF driven through
// whole searches on smooth functions with zeros from mpmath, the two ways
// of starting, the early ends, and every failure with its message, coded
// record and failure number.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "foundation/worker.h"
#include "support/zeros/internal.h"
#include "testing.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::coded_record;

using namespace qel;

#include "support/zeros/tests/zero_reference.inc"

using Function = double (*)(double);

// The functions of the reference table, by name.
struct NamedFunction {
  // Matched exactly, with std::string equality, against the name in each reference row; a row
  // whose name appears nowhere here gets no function.
  const char *name;
  Function f;
};
// Each function is smooth and changes sign once over the interval its reference row gives, so a
// search from that row's ends has one zero to find.
const NamedFunction kFunctions[] = {
    {"x2_minus_2", [](double x) { return x * x - 2.0; }},
    {"cos_minus_x", [](double x) { return std::cos(x) - x; }},
    {"cubic_wallis", [](double x) { return x * x * x - 2.0 * x - 5.0; }},
    {"exp_minus_3", [](double x) { return std::exp(x) - 3.0; }},
    {"x_exp_x_minus_1", [](double x) { return x * std::exp(x) - 1.0; }},
    {"x2_minus_2e6", [](double x) { return x * x - 2000000.0; }},
    {"sin_minus_1e_3", [](double x) { return std::sin(x) - 1e-3; }},
    {"tenth_power", [](double x) { return std::pow(x, 10) - 0.5; }},
};

// A linear scan of kFunctions; an unknown name adds a non-fatal test failure and returns nullptr,
// so the loop goes on to later rows.
Function function_named(const std::string &name) {
  for (const NamedFunction &nf : kFunctions)
    if (name == nf.name) return nf.f;
  ADD_FAILURE() << "no function " << name;
  return nullptr;
}

// The three entry points that share the one step: the public c05azc with its error record, and the
// by-value and by-reference C05AZF with IFAIL.
enum class Flavour { kPublic, kByValue, kByReference };
const Flavour kFlavours[] = {Flavour::kPublic, Flavour::kByValue, Flavour::kByReference};

// Used only to label failure messages; the empty string after the switch covers a value outside
// the enum.
const char *flavour_name(Flavour fl) {
  switch (fl) {
    case Flavour::kPublic:
      return "c05azc";
    case Flavour::kByValue:
      return "by-value C05AZF";
    case Flavour::kByReference:
      return "by-reference C05AZF";
  }
  return "";
}

// One whole search.
struct Search {
  double x = 0.0;
  double y = 0.0;
  int ind = 0;
  int ifail = 1;               // the workers' failure number (1 silent on entry)
  QelErrorRecord fail{};       // c05azc's record (quiet)
  std::string record;          // the by-reference coded record
  std::vector<double> asked;   // every point at which f was asked for
  bool bracket_kept = true;    // the zero stayed between y and c[4] on every step
  // The 17 doubles of state that every call reads and writes; run leaves them zero except c[0] on
  // the ind = -1 start.
  double c[17] = {};
};

// One call of the chosen flavour.
void call(Flavour fl, Search &s, double fx, double xtol, int ir) {
  // fx is taken by value, so whatever a flavour writes through its pointer is dropped; run passes
  // the next value itself.
  switch (fl) {
    case Flavour::kPublic:
      // fail is cleared and rewritten on each call, so after the loop it holds the outcome of the
      // last call only.
      c05azc(&s.x, &s.y, &fx, xtol, ir, s.c, &s.ind, &s.fail);
      // Success shows as ifail 0 for all flavours alike.
      if (s.ind == 0) s.ifail = s.fail.code == 0 ? 0 : -s.fail.code;
      break;
    case Flavour::kByValue:
      // The by-value worker writes s.ifail only on the call that ends the search, as
      // IfailIsWrittenOnlyWhenTheSearchEnds checks.
      byval::C05AZF(&s.x, &s.y, &fx, xtol, ir, s.c, &s.ind, &s.ifail);
      break;
    case Flavour::kByReference: {
      // A fresh zeroed buffer on every call, so s.record always holds the text of the last call
      // alone ("NONE" while the search asks again).
      QelCodedError errbuf = {};
      C05AZF(&s.x, &s.y, &fx, &xtol, &ir, s.c, &s.ind, errbuf, kCodedErrorLength, &s.ifail);
      s.record.assign(errbuf);
      break;
    }
  }
}

// Runs a search from [x0, y0]; `minus_one` starts with ind = -1.  `zero`
// (when finite) is checked to stay inside the bracket on every step.
Search run(Flavour fl, Function f, double x0, double y0, double xtol, int ir, bool minus_one,
           double zero = std::numeric_limits<double>::quiet_NaN()) {
  Search s;
  s.x = x0;
  s.y = y0;
  double fx = 0.0;
  // The ind = -1 start hands over both end values at once: f(x) in fx and f(y) in c[0].
  if (minus_one) {
    s.ind = -1;
    fx = f(x0);
    s.c[0] = f(y0);
  } else {
    s.ind = 1;
  }
  // The 1000-call cap ends a search that never reaches ind = 0; the tests then see a nonzero ind
  // and fail.
  for (int calls = 0; calls < 1000; ++calls) {
    call(fl, s, fx, xtol, ir);
    if (s.ind == 0) break;
    // Only after ind = 4 do y (the bracket end c[0]) and c[4] (the previous best point) both hold
    // meaningful ends of the current bracket.
    if (s.ind == 4 && !std::isnan(zero)) {
      const double lo = std::min(s.y, s.c[4]);
      const double hi = std::max(s.y, s.c[4]);
      if (!(lo <= zero && zero <= hi)) s.bracket_kept = false;
    }
    // The point is recorded before f is evaluated there; the final call that returns ind = 0
    // breaks out first, so that x is not recorded.
    s.asked.push_back(s.x);
    fx = f(s.x);
  }
  return s;
}

TEST(ZeroFinder, FindsTheZerosOfSmoothFunctionsInEveryErrorMode) {
  const double xtol = 1e-10;
  for (const ZeroReference &ref : kZeroReference) {
    const Function f = function_named(ref.name);
    // ir 0 is mixed, 1 absolute and 2 relative; each reference zero is searched for in all three
    // modes.
    for (const int ir : {0, 1, 2}) {
      for (const Flavour fl : kFlavours) {
        const Search s = run(fl, f, ref.lower, ref.upper, xtol, ir, false, ref.zero);
        const std::string what = std::string(ref.name) + ", ir " + std::to_string(ir) + ", " + flavour_name(fl);
        ASSERT_EQ(s.ind, 0) << what;
        EXPECT_EQ(s.fail.code, 0) << what;
        EXPECT_EQ(s.ifail, 0) << what;
        EXPECT_TRUE(s.bracket_kept) << what;
        // Fewer than 100 evaluations of f, so the interpolation steps must converge much faster
        // than plain bisection loops would need.
        EXPECT_LT(s.asked.size(), 100u) << what;
        // The zero lies between x and y (to the rounding of the reference),
        // x is the better end, and the bracket meets the tolerance.
        const double lo = std::min(s.x, s.y);
        const double hi = std::max(s.x, s.y);
        // Four ulps of the zero; for the zero of x*x - 2, near 1.414, this is about 4 * 2.22e-16 *
        // 1.414, or 1.26e-15.
        const double ulp = 4.0 * std::numeric_limits<double>::epsilon() * std::fabs(ref.zero);
        EXPECT_LE(lo, ref.zero + ulp) << what;
        EXPECT_GE(hi, ref.zero - ulp) << what;
        // x is the point with the smaller |f|, as the step keeps the best point in c[2].
        EXPECT_LE(std::fabs(f(s.x)), std::fabs(f(s.y))) << what;
        // Matches the step's weights: success needs half the bracket no more than 0.5 * xtol *
        // scale. For x near 1414.2 with ir 0 that allows a width of 1.414e-7; with ir 1 it allows
        // 1e-10.
        const double scale = ir == 0 ? std::max(std::fabs(s.x), 1.0) : ir == 1 ? 1.0 : std::fabs(s.x);
        EXPECT_LE(hi - lo, xtol * scale) << what << ": x " << s.x << ", y " << s.y;
      }
    }
  }
}

// With ind = -1 the caller supplies both end values, so the search must ask for the same later
// points as the ind = 1 start, in the same order.
TEST(ZeroFinder, StartWithMinusOneAsksForTheSamePoints) {
  for (const ZeroReference &ref : kZeroReference) {
    const Function f = function_named(ref.name);
    for (const Flavour fl : kFlavours) {
      const Search one = run(fl, f, ref.lower, ref.upper, 1e-10, 0, false);
      const Search minus_one = run(fl, f, ref.lower, ref.upper, 1e-10, 0, true);
      ASSERT_GE(one.asked.size(), 2u);
      // The ind = 1 start asks for the two ends first.
      EXPECT_EQ(one.asked[0], ref.lower);
      EXPECT_EQ(one.asked[1], ref.upper);
      const std::vector<double> after_ends(one.asked.begin() + 2, one.asked.end());
      EXPECT_EQ(minus_one.asked, after_ends) << ref.name << ", " << flavour_name(fl);
      // Exact equality holds, since both starts run the same arithmetic on the same values from
      // the third point on.
      EXPECT_EQ(minus_one.x, one.x) << ref.name;
      EXPECT_EQ(minus_one.y, one.y) << ref.name;
      EXPECT_EQ(minus_one.ind, 0);
    }
  }
}

TEST(ZeroFinder, AnExactZeroOrANaNEndsTheSearchAtOnce) {
  struct Case {
    const char *what;
    Function f;
    double x0, y0;
    double expected;  // x = y on return
    size_t asked;     // points asked for, the last the end
  };
  // Counts traced: a zero at x0 ends on the ind = 2 call after one point; a zero at y0 ends on the
  // ind = 3 call after two; NaN at x0 = 0 ends at once with x = y = 0.
  const Case cases[] = {
      {"zero at the first point", [](double x) { return x - 0.25; }, 0.25, 1.0, 0.25, 1},
      {"zero at the second point", [](double x) { return x - 1.0; }, 0.25, 1.0, 1.0, 2},
      // The secant step of a straight line lands on its zero.
      {"zero on a later step", [](double x) { return x - 0.5; }, 0.0, 1.0, 0.5, 3},
      {"NaN at the first point", [](double x) { return x < 0.1 ? std::nan("") : x - 0.5; }, 0.0, 1.0, 0.0, 1},
  };
  for (const Case &c : cases) {
    for (const Flavour fl : kFlavours) {
      const Search s = run(fl, c.f, c.x0, c.y0, 1e-8, 0, false);
      EXPECT_EQ(s.ind, 0) << c.what;
      EXPECT_EQ(s.x, c.expected) << c.what;
      EXPECT_EQ(s.y, c.expected) << c.what;
      EXPECT_EQ(s.asked.size(), c.asked) << c.what;
      // Neither an exact zero nor a NaN counts as a failure in any flavour.
      EXPECT_EQ(s.fail.code, 0) << c.what;
      EXPECT_EQ(s.ifail, 0) << c.what;
    }
  }
}

// Traced: x0 is saved with f = 1e-12, x and y swap, and f(y0) = -2e-12 makes y0 the bracket end.
// Half the bracket is -1.5e-12, below the tolerance 0.5 * 1e-8 * 1 = 5e-9, so y gets y0; x still
// holds y0 from the swap.
TEST(ZeroFinder, StartingIntervalWithinTheToleranceEndsOnTheThirdCall) {
  // |f(x0)| <= |f(y0)| and the half interval is below the tolerance: the
  // call with ind = 3 ends the search with x and y at the starting y.
  const double x0 = 0.3 + 1e-12;
  const double y0 = 0.3 - 2e-12;
  for (const Flavour fl : kFlavours) {
    const Search s = run(fl, [](double x) { return x - 0.3; }, x0, y0, 1e-8, 0, false);
    EXPECT_EQ(s.ind, 0);
    EXPECT_EQ(s.asked.size(), 2u);
    EXPECT_EQ(s.x, y0) << flavour_name(fl);
    EXPECT_EQ(s.y, y0) << flavour_name(fl);
    EXPECT_EQ(s.ifail, 0);
  }
}

TEST(ZeroFinder, IfailIsWrittenOnlyWhenTheSearchEnds) {
  for (const Flavour fl : {Flavour::kByValue, Flavour::kByReference}) {
    Search s;
    s.x = 0.0;
    s.y = 2.0;
    s.ind = 1;
    s.ifail = 11;  // printed, soft; must survive the calls that ask again
    // On ind = 1 the value of fx is not read, so 0.0 here is not taken as a zero.
    call(fl, s, 0.0, 1e-8, 0);
    EXPECT_EQ(s.ind, 2);
    EXPECT_EQ(s.ifail, 11);
    // f(0) = -2 and then f(2) = 2 give opposite signs, so the third call proposes a step and asks
    // again with ind 4.
    call(fl, s, -2.0, 1e-8, 0);
    EXPECT_EQ(s.ind, 3);
    EXPECT_EQ(s.ifail, 11);
    call(fl, s, 2.0, 1e-8, 0);
    EXPECT_EQ(s.ind, 4);
    EXPECT_EQ(s.ifail, 11);
    if (fl == Flavour::kByReference) {
      EXPECT_EQ(s.record.substr(0, 4), "NONE");
    }
    // A zero ends the search: IFAIL = 0.
    call(fl, s, 0.0, 1e-8, 0);
    EXPECT_EQ(s.ind, 0);
    EXPECT_EQ(s.ifail, 0);
  }
}

TEST(ZeroFinder, SameSignAtTheStartFails) {
  // x*x + 1 is positive everywhere, so both ends have the same sign and the ind = 3 call fails.
  const Function f = [](double x) { return x * x + 1.0; };
  for (const Flavour fl : kFlavours) {
    const Search s = run(fl, f, 0.0, 1.0, 1e-8, 0, false);
    EXPECT_EQ(s.ind, 0);
    EXPECT_EQ(s.asked.size(), 2u);
    switch (fl) {
      case Flavour::kPublic:
        EXPECT_EQ(s.fail.code, QE_FUNC_END_VAL);
        EXPECT_STREQ(s.fail.message,
                     "QE_FUNC_END_VAL:\n  On entry, f(x) and f(y) have the same sign, with f(x) != 0.0.");
        break;
      case Flavour::kByValue:
        EXPECT_EQ(s.ifail, 1);
        break;
      case Flavour::kByReference:
        EXPECT_EQ(s.ifail, 1);
        // The coded record gives the name, failure 1, message 99996 and a count of 0 values.
        EXPECT_EQ(s.record, coded_record("C05AZF     1 99996     0"));
        break;
    }
  }
  // The ind = -1 start fails on its first call.
  const Search s = run(Flavour::kPublic, f, 0.0, 1.0, 1e-8, 0, true);
  EXPECT_EQ(s.ind, 0);
  EXPECT_TRUE(s.asked.empty());
  EXPECT_EQ(s.fail.code, QE_FUNC_END_VAL);
}

TEST(ZeroFinder, APoleEndsWithTheProbablePoleFailure) {
  // 1/(x - 1) changes sign across the pole at 1, so the bracket closes on the pole and |f| keeps
  // growing there.
  const Function f = [](double x) { return 1.0 / (x - 1.0); };
  for (const Flavour fl : kFlavours) {
    const Search s = run(fl, f, -2.0, 3.0, 1e-10, 0, false);
    ASSERT_EQ(s.ind, 0) << flavour_name(fl);
    // The last values grew past c[14] / sqrt(eps) on consecutive calls.
    EXPECT_LT(s.c[15], 0.0);
    EXPECT_NEAR(s.x, 1.0, 1e-9);
    switch (fl) {
      case Flavour::kPublic: {
        EXPECT_EQ(s.fail.code, QE_PROBABLE_POLE);
        const std::string m = s.fail.message;
        const std::string head = "QE_PROBABLE_POLE:\n  Indicates that the function values in the interval [";
        const std::string tail =
            "] might\n  contain a pole rather than a zero. Reducing xtol may help\n"
            "  in distinguishing between a pole and a zero.";
        ASSERT_EQ(m.substr(0, head.size()), head) << m;
        ASSERT_GE(m.size(), head.size() + tail.size());
        EXPECT_EQ(m.substr(m.size() - tail.size()), tail) << m;
        double lo = 0.0, hi = 0.0;
        // The interval is printed with %.8g, so its ends parse back as doubles close to the pole.
        ASSERT_EQ(std::sscanf(m.c_str() + head.size(), "%lf, %lf", &lo, &hi), 2) << m;
        EXPECT_LE(lo, hi);
        EXPECT_NEAR(lo, 1.0, 1e-6);
        EXPECT_NEAR(hi, 1.0, 1e-6);
        break;
      }
      case Flavour::kByValue:
        EXPECT_EQ(s.ifail, 4);
        break;
      case Flavour::kByReference:
        EXPECT_EQ(s.ifail, 4);
        EXPECT_EQ(s.record, coded_record("C05AZF     4 99994     0"));
        break;
    }
  }
}

TEST(ZeroFinder, ToleranceTooSmallEndsTheSearchInsteadOfLooping) {
  const Function f = [](double x) { return x * x - 2.0; };
  const double root = 1.4142135623730951;
  for (const Flavour fl : kFlavours) {
    // With ir 1 the tolerance is 0.5 * 1e-20, below the limit 2 * eps * 1 near 4.4e-16, so the
    // step ends with the too-small failure rather than looping.
    const Search s = run(fl, f, 0.0, 2.0, 1e-20, 1, false);
    ASSERT_EQ(s.ind, 0) << flavour_name(fl);
    EXPECT_LT(s.asked.size(), 200u);
    EXPECT_NEAR(s.x, root, 4e-16);
    switch (fl) {
      case Flavour::kPublic:
        EXPECT_EQ(s.fail.code, QE_XTOL_TOO_SMALL);
        EXPECT_STREQ(s.fail.message,
                     "QE_XTOL_TOO_SMALL:\n  No further improvement in the solution is possible.\n"
                     "  xtol is too small: xtol = 1.00000e-20.");
        break;
      case Flavour::kByValue:
        EXPECT_EQ(s.ifail, 5);
        break;
      case Flavour::kByReference:
        EXPECT_EQ(s.ifail, 5);
        // The one coded value is xtol under E12.4.
        EXPECT_EQ(s.record, coded_record("C05AZF     5 99995     1   0.1000E-19"));
        break;
    }
  }
}

TEST(ZeroFinder, ToleranceTooSmallPrintsItsFourRecords) {
  Search s;
  s.x = 1.0;
  s.y = 2.0;
  // A hand-built state at ind 4, so the next call takes the proposed-point path at once.
  s.ind = 4;
  // A bracket end equal to the best point: half the bracket is 0.
  for (double &v : s.c) v = 0.0;
  // Traced: c[1] = -1 and fx = 0.5 keep the bracket end. The best point stays, since 0.5 is not
  // above 1, so half the bracket (c[0] - c[2]) / 2 is 0 and the too-small failure returns x = c[2]
  // = 1.
  s.c[0] = s.c[2] = s.c[4] = 1.0;
  s.c[1] = s.c[5] = -1.0;
  // With c[14] = 1 the pole watch stays quiet: 0.5 * 1e-8 is not above 1.
  s.c[12] = 1e-8;
  s.c[14] = 1.0;
  // With IFAIL -1 the worker prints the messages and control returns, as the captured text shows.
  s.ifail = -1;
  double fx = 0.5;
  double xtol = 1e-6;
  int ir = 0;
  QelCodedError errbuf = {};
  qel::testing::Capture out(STDOUT_FILENO);
  C05AZF(&s.x, &s.y, &fx, &xtol, &ir, s.c, &s.ind, errbuf, kCodedErrorLength, &s.ifail);
  EXPECT_EQ(out.text(),
            " ** The tolerance TOLX has been set too small for the problem\n"
            "    being solved. However, the values X and Y returned may well\n"
            "    be good approximations to the zero.\n"
            "    TOLX =  0.1000E-05.\n"
            " ** ABNORMAL EXIT from QEL Library routine C05AZF: IFAIL =     5\n"
            " ** QEL soft failure - control returned\n");
  EXPECT_EQ(s.ifail, 5);
  EXPECT_EQ(s.ind, 0);
  EXPECT_EQ(std::string(errbuf), coded_record("C05AZF     5 99995     1   0.1000E-05"));
  // The pole and tolerance failures leave y as it was on entry.
  EXPECT_EQ(s.y, 2.0);
}

TEST(ZeroFinder, ArgumentChecksInOrder) {
  struct Case {
    int ind;
    double xtol;
    int ir;
    int code;
    const char *message;
    int ind_after;  // c05azc
    int ifail;
    const char *record;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Order traced: ind 0 with xtol 0 and ir 5 still reports ind; ind 4 with xtol -0.5 and ir 7
  // reports xtol; a NaN xtol fails the test xtol > 0. The xtol and ir failures share failure
  // number 3.
  const Case cases[] = {
      {7, 1e-8, 0, QE_ARG_INVALID, "QE_ARG_INVALID:\n  On entry, ind = 7.\n Constraint: ind must be one of -1, 1, 2, 3, 4.",
       7, 2, "C05AZF     2 99999     1                7"},
      {0, 0.0, 5, QE_ARG_INVALID, "QE_ARG_INVALID:\n  On entry, ind = 0.\n Constraint: ind must be one of -1, 1, 2, 3, 4.",
       0, 2, "C05AZF     2 99999     1                0"},
      {1, 0.0, 0, QE_REAL_ARG_LE,
       "QE_REAL_ARG_LE:\n  On entry, xtol must not be less than or equal to 0.0: xtol = 0.", 0, 3,
       "C05AZF     3 99998     1   0.0000E+00"},
      {4, -0.5, 7, QE_REAL_ARG_LE,
       "QE_REAL_ARG_LE:\n  On entry, xtol must not be less than or equal to 0.0: xtol = -0.5.", 0, 3,
       "C05AZF     3 99998     1  -0.5000E+00"},
      {2, nan, 0, QE_REAL_ARG_LE,
       "QE_REAL_ARG_LE:\n  On entry, xtol must not be less than or equal to 0.0: xtol = nan.", 0, 3,
       "C05AZF     3 99998     1          NaN"},
      {-1, 1e-8, 3, QE_ARG_INVALID, "QE_ARG_INVALID:\n  On entry, ir = 3.\n Constraint: ir must be one of 0, 1, 2.",
       0, 3, "C05AZF     3 99997     1                3"},
  };
  for (const Case &c : cases) {
    for (const Flavour fl : kFlavours) {
      Search s;
      s.x = 0.0;
      s.y = 2.0;
      s.ind = c.ind;
      // Every element set to 3.0, so a write to any element of c shows up below.
      for (double &v : s.c) v = 3.0;
      call(fl, s, 1.0, c.xtol, c.ir);
      // Nothing but ind (and the failure) changes.
      EXPECT_EQ(s.x, 0.0);
      EXPECT_EQ(s.y, 2.0);
      for (const double v : s.c) EXPECT_EQ(v, 3.0);
      switch (fl) {
        case Flavour::kPublic:
          EXPECT_EQ(s.fail.code, c.code) << c.message;
          EXPECT_STREQ(s.fail.message, c.message);
          // c05azc leaves ind as it was for a bad ind and sets it to 0 for the other argument
          // failures; both workers set it to 0 in every case.
          EXPECT_EQ(s.ind, c.ind_after) << c.message;
          break;
        case Flavour::kByValue:
          EXPECT_EQ(s.ind, 0);
          EXPECT_EQ(s.ifail, c.ifail) << c.message;
          break;
        case Flavour::kByReference:
          EXPECT_EQ(s.ind, 0);
          EXPECT_EQ(s.ifail, c.ifail) << c.message;
          EXPECT_EQ(s.record, coded_record(c.record)) << c.message;
          break;
      }
    }
  }
}

// The message shows -5, the value of ind on entry, although the worker has already reset ind to 0.
TEST(ZeroFinder, BadIndMessageLinePrintsTheValueOnEntry) {
  double x = 0.0, y = 1.0, fx = 0.0, tolx = 1e-8;
  int ir = 0, ind = -5, ifail = -1;
  double c[17] = {};
  QelCodedError errbuf = {};
  qel::testing::Capture out(STDOUT_FILENO);
  C05AZF(&x, &y, &fx, &tolx, &ir, c, &ind, errbuf, kCodedErrorLength, &ifail);
  EXPECT_EQ(out.text(),
            " ** On entry, IND .ne. -1, 1, 2, 3, or 4: IND =              -5.\n"
            " ** ABNORMAL EXIT from QEL Library routine C05AZF: IFAIL =     2\n"
            " ** QEL soft failure - control returned\n");
  EXPECT_EQ(ind, 0);
}

TEST(ZeroFinder, NullArgumentsAreReportedBeforeAnythingElse) {
  double x = 0.0, y = 1.0, fx = 0.0;
  double c[17] = {};
  int ind = 1;
  QelErrorRecord fail{};
  // A null c is caught before the step runs, so ind keeps its value 1.
  c05azc(&x, &y, &fx, 1e-8, 0, nullptr, &ind, &fail);
  EXPECT_EQ(fail.code, QE_BAD_PARAM);
  EXPECT_STREQ(fail.message, "QE_BAD_PARAM:\n  On entry, parameter c had an illegal value.");
  EXPECT_EQ(ind, 1);
  // fail is cleared at the start of each call, so only the null y is reported.
  c05azc(&x, nullptr, &fx, 1e-8, 0, c, &ind, &fail);
  EXPECT_STREQ(fail.message, "QE_BAD_PARAM:\n  On entry, parameter y had an illegal value.");
}

}  // namespace QEL_UNITY_ID
}  // namespace
