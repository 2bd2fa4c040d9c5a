// Non-central t, chi-square, F and beta probabilities with tol = 0 against
// mpmath (Poisson mixtures and Guenther's series); the
// failures of the workers with their message lines and the public codes
// they map to.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "basicstats/internal.h"
#include "basicstats/qel_basicstats.h"
#include "basicstats/tests/reference_values_noncentral.h"
#include "foundation/message_table.h"
#include "platform/testing/accuracy.h"
#include "platform/testing/worst_case.h"
#include "specfun/qel_specfun.h"

namespace {

using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::testing::args_text;

// tol = 0 means tau = 10 eps.  The t probability multiplies its first
// series by Gamma(df/2 + 1/2) / Gamma(df/2), which above df/2 = 25 is the
// two-term asymptotic form exp(ln(x)/2 + (1/(24x^2) - 1)/(8x)): its next
// term, 1/(640 x^5), is 1.6e-10 at x = 25 and 5e-12 at x = 50, and bounds
// the accuracy there.  The chi-square sum takes its Poisson tail from the
// incomplete gamma ratio to tau: the case (30, 7.5, 0.01) was 2e-8 out, and
// (10, 4, 2) 7e-10, with the tail of the Poisson routine (term limit 5e-7).
TEST(NoncentralFullTolerance, AgainstMpmath) {
  using qel::reference::noncentral::kRegions;
  // Relative bounds: t 2e-13 (900 units) and 2e-10 (900719) above 50
  // degrees of freedom, chi-square 2e-12 (9007), F 1e-11 (45035), beta
  // 1e-13 (450).
  sweep(kRegions, "nc_t", "g01gbc", {{"small_df", 900}, {"large_df", 900719}}, [](const ReferenceCase &c) {
    QelErrorRecord f{};
    const double got = g01gbc(c.arg[0], c.arg[1], c.arg[2], 0.0, 200000, &f);
    EXPECT_EQ(f.code, 0) << args_text(c.arg[0], c.arg[1], c.arg[2]);
    return got;
  });
  sweep(kRegions, "nc_chisq", "g01gcc", {{"all", 9007}}, [](const ReferenceCase &c) {
    QelErrorRecord f{};
    const double got = g01gcc(c.arg[0], c.arg[1], c.arg[2], 0.0, 10000, &f);
    EXPECT_EQ(f.code, 0) << args_text(c.arg[0], c.arg[1], c.arg[2]);
    return got;
  });
  sweep(kRegions, "nc_f", "g01gdc", {{"all", 45035}}, [](const ReferenceCase &c) {
    QelErrorRecord f{};
    const double got = g01gdc(c.arg[0], c.arg[1], c.arg[2], c.arg[3], 0.0, 10000, &f);
    EXPECT_EQ(f.code, 0) << args_text(c.arg[0], c.arg[1], c.arg[2]);
    return got;
  });
  sweep(kRegions, "nc_beta", "g01gec", {{"all", 450}}, [](const ReferenceCase &c) {
    QelErrorRecord f{};
    const double got = g01gec(c.arg[0], c.arg[1], c.arg[2], c.arg[3], 0.0, 10000, &f);
    EXPECT_EQ(f.code, 0) << args_text(c.arg[0], c.arg[1], c.arg[2]);
    return got;
  });
}

// One failure of a worker: the call, the IFAIL it must give, its message
// line as printed (IFAIL -1 on entry), and the result.
struct WorkerFailure {
  const char *what;
  double (*call)(int *ifail);
  int ifail;
  const char *line;
  double result;  // NaN: a partial result, not 0 or 1
};

void check_worker_failures(const WorkerFailure *rows, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const WorkerFailure &r = rows[i];
    int ifail = -1;
    testing::internal::CaptureStdout();
    const double got = r.call(&ifail);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ifail, r.ifail) << r.what;
    EXPECT_NE(out.find(std::string(r.line) + "\n"), std::string::npos) << r.what << "\n" << out;
    if (std::isnan(r.result)) {
      EXPECT_GT(got, 0.0) << r.what;
      EXPECT_LT(got, 1.0) << r.what;
    } else {
      EXPECT_EQ(got, r.result) << r.what;
    }
  }
}

using qel::byval::G01GBF;
using qel::byval::G01GCF;
using qel::byval::G01GDF;
using qel::byval::G01GEF;

TEST(NoncentralWorkers, TFailureLines) {
  const WorkerFailure rows[] = {
      {"df < 1", [](int *f) { return G01GBF(1.0, 0.5, 1.0, 0.0, 10, f); }, 1,
       " ** On entry, DF.lt.1.0: DF =  5.00000e-01", 0.0},
      {"maxit < 1", [](int *f) { return G01GBF(1.0, 2.0, 1.0, 0.0, 0, f); }, 2,
       " ** On entry, MAXIT.lt.1 : MAXIT =                0", 0.0},
      {"series", [](int *f) { return G01GBF(1.0, 10.0, 1.0, 0.0, 1, f); }, 3,
       " ** Series failed to converge in                1 iterations.", 0.0},
      {"underflow", [](int *f) { return G01GBF(1.0, 10.0, -40.0, 0.0, 100, f); }, 4,
       " ** Probability too small to calculate.", 0.0},
  };
  check_worker_failures(rows, std::size(rows));
}

// The Poisson weight at the start underflows only for df = 0 (the start
// raised to 1) and a non-centrality below about 1e-307; the forward sum has
// no term at all when maxit + the backward terms + 1 stays below the start.
TEST(NoncentralWorkers, ChiSquareFailureLines) {
  const WorkerFailure rows[] = {
      {"df < 0", [](int *f) { return G01GCF(1.0, -1.0, 1.0, 0.0, 10, f); }, 1,
       " ** On entry, DF.lt.0.0 : DF =  -1.00000e+00", 0.0},
      {"lambda < 0", [](int *f) { return G01GCF(1.0, 1.0, -2.0, 0.0, 10, f); }, 1,
       " ** On entry, RLAMDA.lt.0.0 : RLAMDA =  -2.00000e+00", 0.0},
      {"x < 0", [](int *f) { return G01GCF(-3.0, 1.0, 2.0, 0.0, 10, f); }, 1,
       " ** On entry, X.lt.0.0 : X =  -3.00000e+00", 0.0},
      {"df = lambda = 0", [](int *f) { return G01GCF(1.0, 0.0, 0.0, 0.0, 10, f); }, 1,
       " ** On entry, DF.eq.0.0 and RLAMDA.eq.0.0", 0.0},
      {"maxit < 1", [](int *f) { return G01GCF(1.0, 1.0, 1.0, 0.0, -4, f); }, 1,
       " ** On entry, MAXIT.lt.1 : MAXIT =               -4", 0.0},
      {"Poisson weight", [](int *f) { return G01GCF(1.0, 0.0, 1e-310, 0.0, 10, f); }, 2,
       " ** Poisson weight too small to calculate.", 0.0},
      {"forward sum", [](int *f) { return G01GCF(100.0, 4.0, 100.0, 0.0, 1, f); }, 3,
       " ** Convergence has not been achieved in MAXIT steps: MAXIT =                1", NAN},
  };
  check_worker_failures(rows, std::size(rows));
}

TEST(NoncentralWorkers, BetaFailureLines) {
  // x where the central beta tail reports that it fell short of 10 eps.
  static const double kShort = 0.058928967075210122;
  const WorkerFailure rows[] = {
      {"a <= 0", [](int *f) { return G01GEF(0.5, 0.0, 2.0, 1.0, 0.0, 10, f); }, 1,
       " ** On entry A.le.0.0 or B.le.0.0: A =   0.00000e+00 B =   2.00000e+00", 0.0},
      {"b > 1e6", [](int *f) { return G01GEF(0.5, 1.0, 2e6, 1.0, 0.0, 10, f); }, 1,
       " ** On entry A or B too big: A =   1.00000e+00 B =   2.00000e+06", 0.0},
      {"lambda too large", [](int *f) { return G01GEF(0.5, 1.0, 2.0, 1500.0, 0.0, 10, f); }, 1,
       " ** On entry, RLAMDA.lt.0.0 or RLAMDA too large: RLAMDA =   1.50000e+03", 0.0},
      {"x > 1", [](int *f) { return G01GEF(1.5, 1.0, 2.0, 1.0, 0.0, 10, f); }, 1,
       " ** On entry, X.lt.0.0 OR .X.gt.1.0: X =   1.50000e+00", 0.0},
      {"maxit < 1", [](int *f) { return G01GEF(0.5, 1.0, 2.0, 1.0, 0.0, 0, f); }, 1,
       " ** On entry, MAXIT.lt.1: MAXIT =             0", 0.0},
      {"series", [](int *f) { return G01GEF(0.5, 2.0, 3.0, 100.0, 0.0, 1, f); }, 2,
       " ** The solution has failed to converge in                1 iterations.", NAN},
      {"tail 0", [](int *f) { return G01GEF(1e-5, 100.0, 3.0, 2.0, 0.0, 100, f); }, 3,
       " ** Probability too close to 0.0 or 1.0.", 0.0},
      {"central tail 0", [](int *f) { return G01GEF(1e-5, 100.0, 3.0, 0.0, 0.0, 100, f); }, 3,
       " ** Probability too close to 0.0 or 1.0.", 0.0},
      {"central accuracy", [](int *f) { return G01GEF(kShort, 0.1, 10.0, 0.0, 0.0, 100, f); }, 4,
       " ** Required accuracy not achieved in calculating central beta probabilities", 0.95},
  };
  check_worker_failures(rows, std::size(rows));
}

TEST(NoncentralWorkers, FFailureLines) {
  static const double kShort = 0.058928967075210122;  // x of the central beta warning
  static const double kShortF = 20.0 * kShort / (0.2 * (1.0 - kShort));
  const WorkerFailure rows[] = {
      {"df2 <= 0", [](int *f) { return G01GDF(1.0, 2.0, 0.0, 1.0, 0.0, 10, f); }, 1,
       " ** On entry, DF1.le.0.0 or DF2.le.0.0: DF1 =   2.00000e+00 DF2 =   0.00000e+00", 0.0},
      {"df1 > 1e6", [](int *f) { return G01GDF(1.0, 2e6, 3.0, 1.0, 0.0, 10, f); }, 1,
       " ** On entry, DF1 is too large: DF1 =   2.00000e+06", 0.0},
      {"f <= 0", [](int *f) { return G01GDF(0.0, 2.0, 3.0, 1.0, 0.0, 10, f); }, 1,
       " ** On entry, F.le.0.0: F =   0.00000e+00", 0.0},
      {"lambda < 0", [](int *f) { return G01GDF(1.0, 2.0, 3.0, -1.0, 0.0, 10, f); }, 1,
       " ** On entry, RLAMDA.lt.0.0: RLAMDA =  -1.00000e+00", 0.0},
      {"maxit < 1", [](int *f) { return G01GDF(1.0, 2.0, 3.0, 1.0, 0.0, 0, f); }, 1,
       " ** On entry, MAXIT.lt.1 : MAXIT =                0", 0.0},
      {"lambda too large for the beta", [](int *f) { return G01GDF(1.0, 2.0, 3.0, 1500.0, 0.0, 10, f); }, 1,
       " ** On entry, RLAMDA is too large : RLAMDA =  1.50000e+03", 0.0},
      {"beta series", [](int *f) { return G01GDF(1.0, 4.0, 6.0, 100.0, 0.0, 1, f); }, 2,
       " ** Solution has failed to converge in                1 iterations", NAN},
      {"chi-square sum", [](int *f) { return G01GDF(25.0, 4.0, 2e6, 100.0, 0.0, 1, f); }, 2,
       " ** Solution has failed to converge in                1 iterations", NAN},
      {"beta tail 0", [](int *f) { return G01GDF(1e-5, 200.0, 6.0, 2.0, 0.0, 100, f); }, 3,
       " ** Accurate calculation of probability not possible", 0.0},
      {"central beta accuracy", [](int *f) { return G01GDF(kShortF, 0.2, 20.0, 0.0, 0.0, 100, f); }, 4,
       " ** Required accuracy not achieved in calculating central  probabilities", NAN},
  };
  check_worker_failures(rows, std::size(rows));
}

// The public routines map the workers' failures to their codes and return
// the workers' results.
TEST(NoncentralPublic, FailureMapping) {
  static const double kShort = 0.058928967075210122;
  const double short_f = 20.0 * kShort / (0.2 * (1.0 - kShort));
  struct Row {
    const char *what;
    double (*call)(double, QelErrorRecord *);
    double arg;
    int code;
    const char *message;  // null: the table text
    int worker_ifail;
    double (*worker)(double, int *);
  };
  const Row rows[] = {
      {"g01gdc beta series", [](double, QelErrorRecord *e) { return g01gdc(1.0, 4.0, 6.0, 100.0, 0.0, 1, e); }, 0.0,
       QE_CONV,
       "QE_CONV:\n  The solution has failed to converge in 1 iterations, consider increasing\n max_iter or tol.", 2,
       [](double, int *f) { return G01GDF(1.0, 4.0, 6.0, 100.0, 0.0, 1, f); }},
      {"g01gdc chi-square sum", [](double, QelErrorRecord *e) { return g01gdc(25.0, 4.0, 2e6, 100.0, 0.0, 1, e); },
       0.0, QE_CONV,
       "QE_CONV:\n  The solution has failed to converge in 1 iterations, consider increasing\n max_iter or tol.", 2,
       [](double, int *f) { return G01GDF(25.0, 4.0, 2e6, 100.0, 0.0, 1, f); }},
      {"g01gdc beta tail 0", [](double, QelErrorRecord *e) { return g01gdc(1e-5, 200.0, 6.0, 2.0, 0.0, 100, e); },
       0.0, QE_PROB_F, nullptr, 3, [](double, int *f) { return G01GDF(1e-5, 200.0, 6.0, 2.0, 0.0, 100, f); }},
      {"g01gdc central beta accuracy",
       [](double x, QelErrorRecord *e) { return g01gdc(x, 0.2, 20.0, 0.0, 0.0, 100, e); }, short_f, QE_PROB_F_INIT,
       nullptr, 4, [](double x, int *f) { return G01GDF(x, 0.2, 20.0, 0.0, 0.0, 100, f); }},
      {"g01gec series", [](double, QelErrorRecord *e) { return g01gec(0.5, 2.0, 3.0, 100.0, 0.0, 1, e); }, 0.0,
       QE_CONV,
       "QE_CONV:\n  The solution has failed to converge in 1 iterations, consider increasing\n max_iter or tol.", 2,
       [](double, int *f) { return G01GEF(0.5, 2.0, 3.0, 100.0, 0.0, 1, f); }},
      {"g01gec tail 0", [](double, QelErrorRecord *e) { return g01gec(1e-5, 100.0, 3.0, 2.0, 0.0, 100, e); }, 0.0,
       QE_PROB_LIMIT, nullptr, 3, [](double, int *f) { return G01GEF(1e-5, 100.0, 3.0, 2.0, 0.0, 100, f); }},
      {"g01gec central accuracy",
       [](double x, QelErrorRecord *e) { return g01gec(x, 0.1, 10.0, 0.0, 0.0, 100, e); }, kShort, QE_PROB_B_INIT,
       nullptr, 4, [](double x, int *f) { return G01GEF(x, 0.1, 10.0, 0.0, 0.0, 100, f); }},
      {"g01gcc Poisson weight", [](double, QelErrorRecord *e) { return g01gcc(1.0, 0.0, 1e-310, 0.0, 10, e); }, 0.0,
       QE_POISSON_WEIGHT, nullptr, 2, [](double, int *f) { return G01GCF(1.0, 0.0, 1e-310, 0.0, 10, f); }},
      {"g01gcc forward sum", [](double, QelErrorRecord *e) { return g01gcc(100.0, 4.0, 100.0, 0.0, 1, e); }, 0.0,
       QE_CONV,
       "QE_CONV:\n  The solution has failed to converge in 1 iterations, consider increasing\n max_iter or tol.", 3,
       [](double, int *f) { return G01GCF(100.0, 4.0, 100.0, 0.0, 1, f); }},
      {"g01gbc series", [](double, QelErrorRecord *e) { return g01gbc(1.0, 10.0, 1.0, 0.0, 1, e); }, 0.0, QE_SERIES,
       "QE_SERIES:\n  One of the series has failed to converge with df = 10 and\n  max_iter = 1. Reconsider the requested "
       "tolerance and/or the maximum \n  number of iterations.",
       3, [](double, int *f) { return G01GBF(1.0, 10.0, 1.0, 0.0, 1, f); }},
      {"g01gbc underflow", [](double, QelErrorRecord *e) { return g01gbc(1.0, 10.0, -40.0, 0.0, 100, e); }, 0.0,
       QE_PROBABILITY, nullptr, 4, [](double, int *f) { return G01GBF(1.0, 10.0, -40.0, 0.0, 100, f); }},
  };
  for (const Row &r : rows) {
    QelErrorRecord e{};
    e.print = 0;
    const double got = r.call(r.arg, &e);
    EXPECT_EQ(e.code, r.code) << r.what;
    if (r.message != nullptr) {
      EXPECT_STREQ(e.message, r.message) << r.what;
    } else {
      EXPECT_STREQ(e.message, qel::kMessageTable[static_cast<std::size_t>(r.code)]) << r.what;
    }
    int ifail = 1;
    EXPECT_EQ(r.worker(r.arg, &ifail), got) << r.what;
    EXPECT_EQ(ifail, r.worker_ifail) << r.what;
  }
}

// df2 = 1e6 takes the beta mixture, any larger df2 the chi-square limit.
TEST(NoncentralPublic, FRoutes) {
  QelErrorRecord e{};
  const double f = 1.7, df1 = 4.0, lambda = 3.0;
  const double beta = g01gec(df1 * f / (1e6 + df1 * f), df1 / 2.0, 5e5, lambda, 0.0, 500, &e);
  EXPECT_EQ(g01gdc(f, df1, 1e6, lambda, 0.0, 500, &e), beta);
  const double chi = g01gcc(df1 * f, df1, lambda, 0.0, 500, &e);
  EXPECT_EQ(g01gdc(f, df1, std::nextafter(1e6, 2e6), lambda, 0.0, 500, &e), chi);
  EXPECT_NEAR(beta, chi, 1e-5);
  EXPECT_EQ(e.code, 0);
}

}  // namespace
