// Variates on the seeded generators: exact values and final states against
// an independent model of each method, goodness of fit, consumption of
// uniforms, the failure messages and the frame's decoding, and the
// behaviour at extreme parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "foundation/public_routine.h"
#include "foundation/services.h"
#include "random/internal.h"
#include "random/qel_random.h"
#include "random/tests/seeded_fixture.h"
#include "random/tests/seeded_variates_reference.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using seeded_reference::kExactCases;
using seeded_reference::kFitCases;
using seeded_reference::kValues;

using Seed = testing::SeededGenerator;

// The basic generator from {kBasicSeed, 0, 0, 0}, a Wichmann-Hill generator
// from kWichmannHillSeed and the three seeds after it.
Seed start(int igen) { return Seed::either(igen, seeded_reference::kBasicSeed, seeded_reference::kWichmannHillSeed); }

// Calls `routine` with the arguments of a table row; g05kec is called n
// times, one result per value.
void draw(const std::string &routine, const double r[3], const int k[2], int n, double *x, Seed &s,
          QelErrorRecord *fail) {
  // The row's three real and two integer slots are mapped onto each routine's own parameters.
  // g05kec returns one value per call, so it is called n times, while every other routine fills x
  // in one call.
  if (routine == "g05kec") {
    for (int i = 0; i < n; ++i) x[i] = g05kec(r[0], s.igen, s.iseed, fail);
  } else if (routine == "g05lac") {
    g05lac(r[0], r[1], n, x, s.igen, s.iseed, fail);
  } else if (routine == "g05lkc") {
    g05lkc(r[0], r[1], n, x, s.igen, s.iseed, fail);
  } else if (routine == "g05lfc") {
    g05lfc(r[0], r[1], n, x, s.igen, s.iseed, fail);
  } else if (routine == "g05lcc") {
    g05lcc(k[0], n, x, s.igen, s.iseed, fail);
  } else if (routine == "g05lbc") {
    g05lbc(k[0], n, x, s.igen, s.iseed, fail);
  } else if (routine == "g05ldc") {
    g05ldc(k[0], k[1], n, x, s.igen, s.iseed, fail);
  } else if (routine == "g05lec") {
    g05lec(r[0], r[1], n, x, s.igen, s.iseed, fail);
  } else if (routine == "g05lgc") {
    g05lgc(r[0], r[1], n, x, s.igen, s.iseed, fail);
  } else if (routine == "g05lhc") {
    g05lhc(r[0], r[1], r[2], n, x, s.igen, s.iseed, fail);
  } else if (routine == "g05ljc") {
    g05ljc(r[0], n, x, s.igen, s.iseed, fail);
  } else if (routine == "g05llc") {
    g05llc(r[0], r[1], n, x, s.igen, s.iseed, fail);
  } else if (routine == "g05lmc") {
    g05lmc(r[0], r[1], n, x, s.igen, s.iseed, fail);
  } else if (routine == "g05lnc") {
    g05lnc(r[0], r[1], n, x, s.igen, s.iseed, fail);
  } else if (routine == "g05lpc") {
    g05lpc(r[0], n, x, s.igen, s.iseed, fail);
  } else {
    // FAIL() is fatal only in that it returns from draw. The caller goes on and then checks
    // whatever x holds.
    FAIL() << "no routine " << routine;
  }
}

TEST(SeededVariates, ValuesAndFinalStateMatchTheModel) {
  for (const auto &c : kExactCases) {
    SCOPED_TRACE(std::string(c.routine) + " igen " + std::to_string(c.igen) + " a " + std::to_string(c.real[0]) +
                 " b " + std::to_string(c.real[1]) + " df " + std::to_string(c.integer[0]));
    Seed s = start(c.igen);
    // Prefilling with -777 makes any value the routine does not write show up as a mismatch.
    std::vector<double> x(static_cast<std::size_t>(c.n), -777.0);
    QelErrorRecord rec{};
    draw(c.routine, c.real, c.integer, c.n, x.data(), s, &rec);
    EXPECT_EQ(rec.code, 0);
    double worst = 0.0;
    // worst_at stays -1 when every value matches exactly, since an error of 0 never beats the
    // starting worst of 0. The message below clamps it to index 0.
    int worst_at = -1;
    for (int i = 0; i < c.n; ++i) {
      const double want = kValues[c.first + i];
      const double got = x[static_cast<std::size_t>(i)];
      // Exact equality is tested first so that an expected 0 gives no division by zero. Otherwise
      // the error is relative: want 2.0 and got 2.000000000000002 give 1e-15.
      const double err = want == got ? 0.0 : std::fabs(got - want) / std::fabs(want);
      // Only a strictly larger error moves worst_at, so of equal errors the first one is reported.
      if (!(err <= worst)) {
        worst = err;
        worst_at = i;
      }
    }
    EXPECT_LE(worst, 1e-13) << "worst at " << worst_at << ": " << x[static_cast<std::size_t>(std::max(worst_at, 0))]
                            << " against " << kValues[c.first + std::max(worst_at, 0)];
    // The final seed words must match exactly. This checks how many uniforms the method used as
    // well as the values it made.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(s.iseed[k], c.final[k]) << "word " << k;
  }
}

TEST(SeededVariates, GoodnessOfFit) {
  const int n = seeded_reference::kFitCount;
  for (const auto &c : kFitCases) {
    SCOPED_TRACE(std::string(c.routine) + " igen " + std::to_string(c.igen) + " a " + std::to_string(c.real[0]) +
                 " df " + std::to_string(c.integer[0]));
    Seed s = start(c.igen);
    std::vector<double> x(static_cast<std::size_t>(n));
    QelErrorRecord rec{};
    draw(c.routine, c.real, c.integer, n, x.data(), s, &rec);
    ASSERT_EQ(rec.code, 0);
    // There is one bin more than there are edges: one below the first edge and one above the last.
    const int kBins = static_cast<int>(std::size(c.edges)) + 1;
    std::vector<int> count(kBins, 0);
    for (double v : x) {
      // A NaN would give upper_bound no meaningful position, so it fails here first.
      ASSERT_FALSE(std::isnan(v));
      // upper_bound counts the edges at or below v, so a value equal to an edge goes into the bin
      // above it.
      const auto at = std::upper_bound(std::begin(c.edges), std::end(c.edges), v) - std::begin(c.edges);
      ++count[static_cast<std::size_t>(at)];
    }
    // Each bin gets the same expected count, n / kBins, so the table's edges must be equiprobable
    // quantiles of the distribution.
    const double expected = static_cast<double>(n) / kBins;
    double chi2 = 0.0;
    for (int k : count) chi2 += (k - expected) * (k - expected) / expected;
    EXPECT_LT(chi2, seeded_reference::kFitCritical);
  }
}

// The state after drawing `count` uniforms from the same start.
Seed advanced(int igen, int count) {
  Seed s = start(igen);
  // The buffer has at least one element so that data() is usable when count is 0. The call then
  // leaves the state at the start.
  std::vector<double> u(static_cast<std::size_t>(std::max(count, 1)));
  qel_seeded_uniform_vector(&count, u.data(), &s.igen, s.iseed);
  return s;
}

// Each case's final state must equal the state after exactly `uniforms` uniforms from the same
// start, on both generators.
TEST(SeededVariates, UniformsConsumedByTheFixedCountMethods) {
  struct Case {
    const char *routine;
    double real[3];
    int integer[2];
    int n;
    int uniforms;
  };
  // The counts are taken as observed. For example, g05lac uses 128 for 128 values but 130 for 129,
  // and g05lbc uses 400 for 200 values but 7 for 3. The g05lgc case with a = b = 2, the g05lhc
  // case with all three parameters 1, and n = 0 use none.
  const Case cases[] = {
      {"g05kec", {0.5, 0, 0}, {0, 0}, 1, 1},       {"g05kec", {0.0, 0, 0}, {0, 0}, 3, 3},
      {"g05lac", {0, 1, 0}, {0, 0}, 128, 128},     {"g05lac", {0, 1, 0}, {0, 0}, 129, 130},
      {"g05lac", {3, 0, 0}, {0, 0}, 1, 2},         {"g05lkc", {0, 1, 0}, {0, 0}, 7, 8},
      {"g05lfc", {1.0, 2, 0}, {0, 0}, 300, 300},   {"g05lcc", {0, 0, 0}, {2, 0}, 129, 129},
      {"g05lbc", {0, 0, 0}, {2, 0}, 200, 400},     {"g05lbc", {0, 0, 0}, {2, 0}, 3, 7},
      {"g05ldc", {0, 0, 0}, {2, 2}, 150, 300},     {"g05lgc", {-1, 1, 0}, {0, 0}, 300, 300},
      {"g05lgc", {2, 2, 0}, {0, 0}, 5, 0},         {"g05lhc", {0, 3, 1}, {0, 0}, 20, 20},
      {"g05lhc", {1, 1, 1}, {0, 0}, 20, 0},        {"g05ljc", {2, 0, 0}, {0, 0}, 257, 257},
      {"g05lmc", {2, 1, 0}, {0, 0}, 5, 5},         {"g05lnc", {0, 1, 0}, {0, 0}, 129, 129},
      {"g05lac", {0, 1, 0}, {0, 0}, 0, 0},         {"g05lpc", {1e14, 0, 0}, {0, 0}, 5, 6},
  };
  for (int igen : {0, 1}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.routine) + " n " + std::to_string(c.n) + " igen " + std::to_string(igen));
      Seed s = start(igen);
      // At least one element, so x.data() points to storage even for the n = 0 case.
      std::vector<double> x(static_cast<std::size_t>(std::max(c.n, 1)));
      QelErrorRecord rec{};
      draw(c.routine, c.real, c.integer, c.n, x.data(), s, &rec);
      ASSERT_EQ(rec.code, 0);
      const Seed want = advanced(igen, c.uniforms);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(s.iseed[k], want.iseed[k]);
    }
  }
}

// Two generators seeded alike must give identical values and identical final states.
TEST(SeededVariates, SameSeedSameValues) {
  for (int igen : {0, 1}) {
    Seed a = start(igen), c = start(igen);
    std::vector<double> x(300), z(300);
    g05lec(0.7, 0.4, 300, x.data(), a.igen, a.iseed, nullptr);
    g05lec(0.7, 0.4, 300, z.data(), c.igen, c.iseed, nullptr);
    EXPECT_EQ(x, z);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(a.iseed[k], c.iseed[k]);
  }
}

// ---------------------------------------------------------------------------
// Failures

struct FailureCase {
  const char *routine;
  double real[3];
  int integer[2];
  int n;
  // The status code the record must hold after the call.
  int code;
  // The errnum the record must hold; the test presets 99 so that this value must come from the
  // call.
  int errnum;
  // A null message means only the code and errnum are compared.
  const char *message;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Where a row breaks more than one constraint, the expected report shows which check comes first,
// and the order differs by routine. g05lac reports n = -1 before var = -1. g05lec with b = 0 and n
// = -5 reports b. g05lcc reports df before n. Messages must match byte for byte, trailing spaces
// included.
const FailureCase kFailures[] = {
    {"g05kec", {1.5, 0, 0}, {0, 0}, 1, QE_REAL, 1, "QE_REAL:\n    On entry, p < 0.0 or p > 1.0: p = 0.15000E+01."},
    {"g05kec", {-0.25, 0, 0}, {0, 0}, 1, QE_REAL, 1,
     "QE_REAL:\n    On entry, p < 0.0 or p > 1.0: p = -0.25000E+00."},
    {"g05lac", {0, 1, 0}, {0, 0}, -5, QE_INT, 1, "QE_INT:\n    On entry, n = -5.\nConstraint: n >= 0. "},
    {"g05lac", {0, -1, 0}, {0, 0}, -1, QE_INT, 1, "QE_INT:\n    On entry, n = -1.\nConstraint: n >= 0. "},
    {"g05lac", {0, -1, 0}, {0, 0}, 5, QE_REAL, 2, "QE_REAL:\n    On entry, var = -0.10000E+01.\nConstraint: var >= 0.0."},
    {"g05lkc", {0, -2, 0}, {0, 0}, 5, QE_REAL, 2, "QE_REAL:\n    On entry, var = -0.20000E+01.\nConstraint: var >= 0.0."},
    {"g05lfc", {0, 1, 0}, {0, 0}, 5, QE_REAL, 1, "QE_REAL:\n    On entry, a = 0.00000E+00.\nConstraint: a > 0.0."},
    {"g05lfc", {1, -3, 0}, {0, 0}, 5, QE_REAL, 2, "QE_REAL:\n    On entry, b = -0.30000E+01.\nConstraint: b > 0.0."},
    {"g05lfc", {1, 1, 0}, {0, 0}, -2, QE_INT, 3, "QE_INT:\n    On entry, n = -2.\nConstraint: n >= 0. "},
    {"g05lec", {-1, 1, 0}, {0, 0}, 5, QE_REAL, 1, "QE_REAL:\n    On entry, a = -0.10000E+01.\nConstraint: a > 0.0."},
    {"g05lec", {1, 0, 0}, {0, 0}, -5, QE_REAL, 2, "QE_REAL:\n    On entry, b = 0.00000E+00.\nConstraint: b > 0.0."},
    {"g05lcc", {0, 0, 0}, {0, 0}, -5, QE_INT, 1, "QE_INT:\n    On entry, df = 0.\nConstraint: df >= 1."},
    {"g05lcc", {0, 0, 0}, {3, 0}, -5, QE_INT, 2, "QE_INT:\n    On entry, n = -5.\nConstraint: n >= 0. "},
    {"g05lbc", {0, 0, 0}, {-4, 0}, 5, QE_INT, 1, "QE_INT:\n    On entry, df = -4.\nConstraint: df >= 1."},
    {"g05lbc", {0, 0, 0}, {1, 0}, -1, QE_INT, 2, "QE_INT:\n    On entry, n = -1.\nConstraint: n >= 0. "},
    {"g05ldc", {0, 0, 0}, {0, 0}, 5, QE_INT, 1, "QE_INT:\n    On entry, df1 = 0.\nConstraint: df1 >= 1."},
    {"g05ldc", {0, 0, 0}, {2, -7}, 5, QE_INT, 2, "QE_INT:\n    On entry, df2 = -7.\nConstraint: df2 >= 1."},
    {"g05ldc", {0, 0, 0}, {2, 2}, -3, QE_INT, 3, "QE_INT:\n    On entry, n = -3.\nConstraint: n >= 0. "},
    {"g05lgc", {3, 2, 0}, {0, 0}, -1, QE_INT, 1, "QE_INT:\n    On entry, n = -1.\nConstraint: n >= 0. "},
    {"g05lgc", {3, 2, 0}, {0, 0}, 4, QE_REAL_2, 2,
     "QE_REAL_2:\n    On entry, a = 0.30000E+01, b = 0.20000E+01.\nConstraint: b >= a: "},
    {"g05lhc", {3, 2, 5}, {0, 0}, -1, QE_REAL_2, 1,
     "QE_REAL_2:\n    On entry, xmin > xmax: xmin = 0.30000E+01, xmax = 0.20000E+01."},
    {"g05lhc", {1, 2, 5}, {0, 0}, -1, QE_REAL_2, 2,
     "QE_REAL_2:\n    On entry, xmed > xmax: xmed = 0.50000E+01, xmax = 0.20000E+01."},
    {"g05lhc", {1, 2, 0.5}, {0, 0}, 4, QE_REAL_2, 2,
     "QE_REAL_2:\n    On entry, xmed = 0.50000E+00, xmin = 0.10000E+01.\nConstraint: xmed \\geq xmin."},
    {"g05lhc", {1, 2, 1.5}, {0, 0}, -4, QE_INT, 3, "QE_INT:\n    On entry, n = -4.\nConstraint: n >= 0. "},
    {"g05ljc", {0, 0, 0}, {0, 0}, -4, QE_REAL, 1, "QE_REAL:\n    On entry, a = 0.00000E+00.\nConstraint: a > 0.0."},
    {"g05ljc", {1, 0, 0}, {0, 0}, -4, QE_INT, 2, "QE_INT:\n    On entry, n = -4.\nConstraint: n >= 0. "},
    {"g05llc", {0, -1, 0}, {0, 0}, -4, QE_INT, 1, "QE_INT:\n    On entry, n = -4.\nConstraint: n >= 0. "},
    {"g05llc", {0, -1, 0}, {0, 0}, 4, QE_REAL, 2,
     "QE_REAL:\n    On entry, semiqr = -0.10000E+01.\nConstraint: semiqr >= 0.0."},
    {"g05lmc", {-2, 0, 0}, {0, 0}, -4, QE_REAL, 1, "QE_REAL:\n    On entry, a = -0.20000E+01.\nConstraint: a > 0.0."},
    {"g05lmc", {2, 0, 0}, {0, 0}, -4, QE_REAL, 2, "QE_REAL:\n    On entry, b = 0.00000E+00.\nConstraint: b > 0.0."},
    {"g05lmc", {2, 1, 0}, {0, 0}, -4, QE_INT, 3, "QE_INT:\n    On entry, n = -4.\nConstraint: n >= 0. "},
    {"g05lnc", {-5, 0, 0}, {0, 0}, 4, QE_REAL, 2, "QE_REAL:\n    On entry, b = 0.00000E+00.\nConstraint: b > 0.0."},
    {"g05lnc", {-5, 1, 0}, {0, 0}, -4, QE_INT, 3, "QE_INT:\n    On entry, n = -4.\nConstraint: n >= 0. "},
    {"g05lpc", {0, 0, 0}, {0, 0}, -4, QE_REAL, 1, "QE_REAL:\n    On entry, vk = 0.00000E+00.\nConstraint: vk > 0.0."},
    {"g05lpc", {1, 0, 0}, {0, 0}, -4, QE_INT, 2, "QE_INT:\n    On entry, n = -4.\nConstraint: n >= 0. "},
    // A value that is not a number fails the check on it.
    {"g05lac", {0, kNaN, 0}, {0, 0}, 2, QE_REAL, 2, nullptr},
    {"g05lfc", {kNaN, 1, 0}, {0, 0}, 2, QE_REAL, 1, nullptr},
    {"g05lgc", {0, kNaN, 0}, {0, 0}, 2, QE_REAL_2, 2, nullptr},
    {"g05lhc", {kNaN, 1, 0}, {0, 0}, 2, QE_REAL_2, 1, nullptr},
    {"g05lpc", {kNaN, 0, 0}, {0, 0}, 2, QE_REAL, 1, nullptr},
    {"g05kec", {kNaN, 0, 0}, {0, 0}, 1, QE_REAL, 1, nullptr},
};

TEST(SeededVariates, FailuresReportTheRoutinesMessages) {
  for (const FailureCase &c : kFailures) {
    SCOPED_TRACE(std::string(c.routine) + " code " + std::to_string(c.code) + " errnum " + std::to_string(c.errnum));
    // Every row starts from the second generator kind; `before` keeps its state for the check that
    // nothing was drawn.
    Seed s = start(1);
    const Seed before = s;
    double x[4] = {-7, -7, -7, -7};
    QelErrorRecord rec{};
    rec.errnum = 99;
    draw(c.routine, c.real, c.integer, c.n, x, s, &rec);
    EXPECT_EQ(rec.code, c.code);
    EXPECT_EQ(rec.errnum, c.errnum);
    if (c.message != nullptr) {
      EXPECT_STREQ(rec.message, c.message);
    }
    for (int k = 0; k < 4; ++k) EXPECT_EQ(s.iseed[k], before.iseed[k]);
    // The prefilled -7s must survive every failure except g05kec's, whose returned value is
    // written to x[0] and must be 0.
    if (std::string(c.routine) == "g05kec") {
      EXPECT_EQ(x[0], 0.0);  // a failed check returns 0
    } else {
      for (double v : x) EXPECT_EQ(v, -7.0);
    }
  }
}

// The handler keeps a count of its calls and the last code it saw, so the test can see it was
// called once, with code 0.
int g_handler_calls = 0;
int g_handler_code = -1;
void count_handler(const char *, int code, const char *) {
  ++g_handler_calls;
  g_handler_code = code;
}

TEST(SeededVariates, NullPointersZeroCountAndSuccess) {
  Seed s = start(0);
  double x[2];
  QelErrorRecord rec{};
  rec.errnum = 42;
  // A null x is reported as a bad value of parameter x, and errnum keeps the 42 set before the
  // call.
  g05lac(0, 1, 2, nullptr, s.igen, s.iseed, &rec);
  EXPECT_EQ(rec.code, QE_BAD_PARAM);
  EXPECT_STREQ(rec.message, "QE_BAD_PARAM:\n  On entry, parameter x had an illegal value.");
  EXPECT_EQ(rec.errnum, 42);
  g05lpc(1.0, 2, x, s.igen, nullptr, &rec);
  EXPECT_STREQ(rec.message, "QE_BAD_PARAM:\n  On entry, parameter iseed had an illegal value.");
  // g05kec with a null iseed returns 0 as well as writing the bad-parameter message.
  EXPECT_EQ(g05kec(0.5, s.igen, nullptr, &rec), 0);
  EXPECT_STREQ(rec.message, "QE_BAD_PARAM:\n  On entry, parameter iseed had an illegal value.");
  EXPECT_EQ(rec.errnum, 42);
  // n = 0: success, nothing drawn, the handler called once with code 0.
  const Seed before = s;
  // The handler is installed only now, so the failures above did not reach it.
  rec.handler = &count_handler;
  g_handler_calls = 0;
  // With n = 0 the call still succeeds. It writes the no-error message, calls the handler once
  // with code 0, leaves errnum at 42 and draws nothing.
  g05lfc(2.0, 1.0, 0, x, s.igen, s.iseed, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_STREQ(rec.message, "QE_NOERROR:\n  No error.");
  EXPECT_EQ(g_handler_calls, 1);
  EXPECT_EQ(g_handler_code, 0);
  EXPECT_EQ(rec.errnum, 42);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(s.iseed[k], before.iseed[k]);
}

// The frame's decoding of records that no worker writes.
constexpr WorkerFailure kTestRows[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, A .le. 0.0: A = ',E13.5,' B = ',E13.5,'.')",
     .code = QE_REAL_2,
     .text = "QE_REAL_2:\n    a = %s, b = %s."},
    {.ierror = 2, .message = 99998, .lines = "(' ** Not converged.')", .code = QE_REAL, .text = "QE_REAL:\n    fixed."},
};

// The worker's coded record holds, in fixed-width fields, a routine name, the ierror and message
// numbers of a kTestRows entry, a count and that many values. The values fill the %s slots of the
// entry's text in order. A missing value, an unknown message number, an incomplete head or
// unreadable text all give the internal-error report. errnum is 1 in every case.
TEST(SeededVariates, FrameDecodesTheCodedRecord) {
  struct Case {
    const char *record;
    int code;
    const char *message;
  };
  const char *internal =
      "QE_INTERNAL_ERROR:\n  An internal error has occurred in this function.\n  Check the function call and any "
      "array sizes. If the call is correct\n  then please consult QEL for assistance.";
  const Case cases[] = {
      {"G05XXF     1 99999     2  -0.10000E+01   0.25000E+00", QE_REAL_2,
       "QE_REAL_2:\n    a = -0.10000E+01, b = 0.25000E+00."},
      {"G05XXF     2 99998     0", QE_REAL, "QE_REAL:\n    fixed."},
      {"G05XXF     1 99999     2  -0.10000E+01", QE_INTERNAL_ERROR, internal},  // a value missing
      {"G05XXF     1 12345     0", QE_INTERNAL_ERROR, internal},                // not in the list
      {"G05XXF     1", QE_INTERNAL_ERROR, internal},                            // head incomplete
      {"garbage", QE_INTERNAL_ERROR, internal},
  };
  int iseed[4] = {1, 2, 3, 4};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.record);
    QelErrorRecord rec{};
    qel_public_routine<kTestRows>("g05xxc", &rec, {{iseed, "iseed"}}, [&](char *errbuf, int *ifail) {
      // Blanking the whole buffer first makes the fields after the record text read as spaces,
      // because memcpy does not copy the record's terminator.
      std::memset(errbuf, ' ', kCodedErrorLength);
      std::memcpy(errbuf, c.record, std::strlen(c.record));
      // The last byte always ends the buffer, so each test record must be shorter than
      // kCodedErrorLength.
      errbuf[kCodedErrorLength - 1] = '\0';
      *ifail = 1;
    });
    EXPECT_EQ(rec.code, c.code);
    EXPECT_STREQ(rec.message, c.message);
    // errnum is 1 even when decoding fails and the report is an internal error.
    EXPECT_EQ(rec.errnum, 1);
  }
}

TEST(SeededVariatesDeathTest, NullRecordAbortsOnFailure) {
  int iseed[4] = {1, 2, 3, 4};
  double x[1];
  // EXPECT_DEATH takes a regular expression, so the + in the exponent is escaped.
  EXPECT_DEATH(g05ljc(-1.0, 1, x, 1, iseed, nullptr),
               "Error detected by QEL routine g05ljc:\nQE_REAL:\n    On entry, a = -0.10000E\\+01.\nConstraint: a > "
               "0.0.\n...Program Aborted");
}

// ---------------------------------------------------------------------------
// Parameters at the ends of the ranges

TEST(SeededVariates, ExtremeParametersEndWithSoundValues) {
  for (int igen : {0, 1}) {
    SCOPED_TRACE(igen);
    std::vector<double> x(400);
    // Gamma with a tiny shape: the variates lie below the smallest normal
    // number nearly always and are delivered as 0.
    Seed s = start(igen);
    // All 400 values must be exactly 0. The next call continues from the state this one leaves.
    g05lfc(1e-300, 1.0, 400, x.data(), s.igen, s.iseed, nullptr);
    EXPECT_EQ(std::count(x.begin(), x.end(), 0.0), 400);
    // A shape of 1e-12 may give values that are not 0, but each one must be finite and at least 0.
    g05lfc(1e-12, 1.0, 400, x.data(), s.igen, s.iseed, nullptr);
    for (double v : x) EXPECT_TRUE(v >= 0.0 && std::isfinite(v));
    // Jöhnk's method with both parameters near 0: the mass sits at 0 and 1
    // with probabilities b/(a+b) and a/(a+b).
    g05lec(1e-13, 3e-13, 400, x.data(), s.igen, s.iseed, nullptr);
    // A value above 0.5 is counted as a 1. With 400 × 1/4 = 100 expected and a standard deviation
    // of sqrt(400 × 0.25 × 0.75) ≈ 8.7, the bounds 60 and 140 lie about 4.6 deviations away.
    int ones = 0;
    for (double v : x) {
      EXPECT_TRUE(v >= 0.0 && v <= 1.0);
      ones += v > 0.5;
    }
    EXPECT_GT(ones, 60);   // expected 100 of 400
    EXPECT_LT(ones, 140);
    // Method 4 with W beyond the double range delivers the limits.
    g05lec(0.6, 0.005, 400, x.data(), s.igen, s.iseed, nullptr);
    // With b small, some values must come out exactly at 1; the mirrored call next must give some
    // exactly at 0.
    EXPECT_GT(std::count(x.begin(), x.end(), 1.0), 0);
    for (double v : x) EXPECT_TRUE(v >= 0.0 && v <= 1.0);
    g05lec(0.005, 0.6, 400, x.data(), s.igen, s.iseed, nullptr);
    EXPECT_GT(std::count(x.begin(), x.end(), 0.0), 0);
    for (double v : x) EXPECT_TRUE(v >= 0.0 && v <= 1.0);
    // Von Mises beyond the bound: the Normal limit; infinite concentration 0.
    g05lpc(1e300, 400, x.data(), s.igen, s.iseed, nullptr);
    // At a concentration of 1e300 the Normal limit has a standard deviation of 1e-150, so 1e-148
    // allows 100 of them.
    for (double v : x) EXPECT_LT(std::fabs(v), 1e-148);
    // Only x[0] and x[2] are checked to be exactly 0.
    g05lpc(std::numeric_limits<double>::infinity(), 3, x.data(), s.igen, s.iseed, nullptr);
    EXPECT_EQ(x[0], 0.0);
    EXPECT_EQ(x[2], 0.0);
    // Just below the bound the rejection method still ends and is accurate.
    g05lpc(kVonMisesNormalLimit, 400, x.data(), s.igen, s.iseed, nullptr);
    double sum2 = 0.0;
    for (int i = 0; i < 400; ++i) sum2 += x[static_cast<std::size_t>(i)] * x[static_cast<std::size_t>(i)];
    // Scaling the mean square by the concentration must give about 1. With 400 draws the sample's
    // relative spread is near sqrt(2/400) ≈ 0.07, so 0.25 is about 3.5 of it.
    EXPECT_NEAR(sum2 / 400 * kVonMisesNormalLimit, 1.0, 0.25);
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
