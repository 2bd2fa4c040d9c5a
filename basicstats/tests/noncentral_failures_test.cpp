// Non-central t, chi-square, F and beta probabilities with tol = 0 against
// mpmath (Poisson mixtures and Guenther's series); the
// failures of the workers with their message lines and the public codes
// they map to.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "basicstats/internal.h"
#include "basicstats/qel_basicstats.h"
#include "basicstats/tests/noncentral_reference.h"
#include "foundation/message_table.h"
#include "specfun/qel_specfun.h"
#include "testing/accuracy.h"
#include "testing/failure_table.h"
#include "testing/worst_case.h"

namespace {
namespace QEL_UNITY_ID {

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

// What a failing worker must give: IFAIL, its message line as printed (IFAIL
// -1 on entry), and the result (NaN: a partial result, not 0 or 1).
struct WorkerFailure {
  qel::testing::WorkerFailed worker;
  double result;
  std::string describe() const { return worker.describe(); }
};

// The line as printed, with its newline.
qel::testing::Text line(const char *text) { return qel::testing::contains(std::string(text) + "\n"); }

// Calls worker(args, &ifail) with IFAIL -1 and checks the row.
template <class Args, class Worker>
auto worker_call(Worker worker) {
  return [worker](Args &a, const WorkerFailure &e) {
    int ifail = -1;
    testing::internal::CaptureStdout();
    const double got = worker(a, &ifail);
    e.worker.check({ifail, {}, testing::internal::GetCapturedStdout()});
    if (std::isnan(e.result)) {
      EXPECT_GT(got, 0.0);
      EXPECT_LT(got, 1.0);
    } else {
      EXPECT_EQ(got, e.result);
    }
  };
}

using qel::byval::G01GBF;
using qel::byval::G01GCF;
using qel::byval::G01GDF;
using qel::byval::G01GEF;
using qel::testing::set;

TEST(NoncentralWorkers, TFailureLines) {
  struct Args {
    double t = 1.0, df = 2.0, delta = 1.0;
    int maxit = 10;
  };
  qel::testing::check_failures<WorkerFailure>(
      Args{}, worker_call<Args>([](Args &a, int *f) { return G01GBF(a.t, a.df, a.delta, 0.0, a.maxit, f); }),
      {
          {set(&Args::df, 0.5), {{1, {}, line(" ** On entry, DF.lt.1.0: DF =  5.00000e-01")}, 0.0}},
          {set(&Args::maxit, 0), {{2, {}, line(" ** On entry, MAXIT.lt.1 : MAXIT =                0")}, 0.0}},
          {set(&Args::df, 10.0).set(&Args::maxit, 1),
           {{3, {}, line(" ** Series failed to converge in                1 iterations.")}, 0.0}},
          {set(&Args::df, 10.0).set(&Args::delta, -40.0).set(&Args::maxit, 100),
           {{4, {}, line(" ** Probability too small to calculate.")}, 0.0}},
      });
}

// The Poisson weight at the start underflows only for df = 0 (the start
// raised to 1) and a non-centrality below about 1e-307; the forward sum has
// no term at all when maxit + the backward terms + 1 stays below the start.
TEST(NoncentralWorkers, ChiSquareFailureLines) {
  struct Args {
    double x = 1.0, df = 1.0, lambda = 1.0;
    int maxit = 10;
  };
  qel::testing::check_failures<WorkerFailure>(
      Args{}, worker_call<Args>([](Args &a, int *f) { return G01GCF(a.x, a.df, a.lambda, 0.0, a.maxit, f); }),
      {
          {set(&Args::df, -1.0), {{1, {}, line(" ** On entry, DF.lt.0.0 : DF =  -1.00000e+00")}, 0.0}},
          {set(&Args::lambda, -2.0), {{1, {}, line(" ** On entry, RLAMDA.lt.0.0 : RLAMDA =  -2.00000e+00")}, 0.0}},
          {set(&Args::x, -3.0).set(&Args::lambda, 2.0),
           {{1, {}, line(" ** On entry, X.lt.0.0 : X =  -3.00000e+00")}, 0.0}},
          {set(&Args::df, 0.0).set(&Args::lambda, 0.0),
           {{1, {}, line(" ** On entry, DF.eq.0.0 and RLAMDA.eq.0.0")}, 0.0}},
          {set(&Args::maxit, -4), {{1, {}, line(" ** On entry, MAXIT.lt.1 : MAXIT =               -4")}, 0.0}},
          {set(&Args::df, 0.0).set(&Args::lambda, 1e-310),
           {{2, {}, line(" ** Poisson weight too small to calculate.")}, 0.0}},
          {set(&Args::x, 100.0).set(&Args::df, 4.0).set(&Args::lambda, 100.0).set(&Args::maxit, 1),
           {{3, {}, line(" ** Convergence has not been achieved in MAXIT steps: MAXIT =                1")}, NAN}},
      });
}

TEST(NoncentralWorkers, BetaFailureLines) {
  // x where the central beta tail reports that it fell short of 10 eps.
  static const double kShort = 0.058928967075210122;
  struct Args {
    double x = 0.5, a = 1.0, b = 2.0, lambda = 1.0;
    int maxit = 10;
  };
  const qel::testing::Text tail0 = line(" ** Probability too close to 0.0 or 1.0.");
  qel::testing::check_failures<WorkerFailure>(
      Args{}, worker_call<Args>([](Args &a, int *f) { return G01GEF(a.x, a.a, a.b, a.lambda, 0.0, a.maxit, f); }),
      {
          {set(&Args::a, 0.0),
           {{1, {}, line(" ** On entry A.le.0.0 or B.le.0.0: A =   0.00000e+00 B =   2.00000e+00")}, 0.0}},
          {set(&Args::b, 2e6),
           {{1, {}, line(" ** On entry A or B too big: A =   1.00000e+00 B =   2.00000e+06")}, 0.0}},
          {set(&Args::lambda, 1500.0),
           {{1, {}, line(" ** On entry, RLAMDA.lt.0.0 or RLAMDA too large: RLAMDA =   1.50000e+03")}, 0.0}},
          {set(&Args::x, 1.5), {{1, {}, line(" ** On entry, X.lt.0.0 OR .X.gt.1.0: X =   1.50000e+00")}, 0.0}},
          {set(&Args::maxit, 0), {{1, {}, line(" ** On entry, MAXIT.lt.1: MAXIT =             0")}, 0.0}},
          {set(&Args::a, 2.0).set(&Args::b, 3.0).set(&Args::lambda, 100.0).set(&Args::maxit, 1),
           {{2, {}, line(" ** The solution has failed to converge in                1 iterations.")}, NAN}},
          {set(&Args::x, 1e-5).set(&Args::a, 100.0).set(&Args::b, 3.0).set(&Args::lambda, 2.0).set(&Args::maxit, 100),
           {{3, {}, tail0}, 0.0}},
          {set(&Args::x, 1e-5).set(&Args::a, 100.0).set(&Args::b, 3.0).set(&Args::lambda, 0.0).set(&Args::maxit, 100),
           {{3, {}, tail0}, 0.0}},
          {set(&Args::x, kShort).set(&Args::a, 0.1).set(&Args::b, 10.0).set(&Args::lambda, 0.0).set(&Args::maxit, 100),
           {{4, {}, line(" ** Required accuracy not achieved in calculating central beta probabilities")}, 0.95}},
      });
}

TEST(NoncentralWorkers, FFailureLines) {
  static const double kShort = 0.058928967075210122;  // x of the central beta warning
  static const double kShortF = 20.0 * kShort / (0.2 * (1.0 - kShort));
  struct Args {
    double f = 1.0, df1 = 2.0, df2 = 3.0, lambda = 1.0;
    int maxit = 10;
  };
  const qel::testing::Text not_converged = line(" ** Solution has failed to converge in                1 iterations");
  qel::testing::check_failures<WorkerFailure>(
      Args{}, worker_call<Args>([](Args &a, int *f) { return G01GDF(a.f, a.df1, a.df2, a.lambda, 0.0, a.maxit, f); }),
      {
          {set(&Args::df2, 0.0),
           {{1, {}, line(" ** On entry, DF1.le.0.0 or DF2.le.0.0: DF1 =   2.00000e+00 DF2 =   0.00000e+00")}, 0.0}},
          {set(&Args::df1, 2e6), {{1, {}, line(" ** On entry, DF1 is too large: DF1 =   2.00000e+06")}, 0.0}},
          {set(&Args::f, 0.0), {{1, {}, line(" ** On entry, F.le.0.0: F =   0.00000e+00")}, 0.0}},
          {set(&Args::lambda, -1.0), {{1, {}, line(" ** On entry, RLAMDA.lt.0.0: RLAMDA =  -1.00000e+00")}, 0.0}},
          {set(&Args::maxit, 0), {{1, {}, line(" ** On entry, MAXIT.lt.1 : MAXIT =                0")}, 0.0}},
          {set(&Args::lambda, 1500.0),
           {{1, {}, line(" ** On entry, RLAMDA is too large : RLAMDA =  1.50000e+03")},
            0.0}},  // too large for the beta
          {set(&Args::df1, 4.0).set(&Args::df2, 6.0).set(&Args::lambda, 100.0).set(&Args::maxit, 1),
           {{2, {}, not_converged}, NAN}},  // the beta series
          {set(&Args::f, 25.0).set(&Args::df1, 4.0).set(&Args::df2, 2e6).set(&Args::lambda, 100.0).set(&Args::maxit, 1),
           {{2, {}, not_converged}, NAN}},  // the chi-square sum
          {set(&Args::f, 1e-5)
               .set(&Args::df1, 200.0)
               .set(&Args::df2, 6.0)
               .set(&Args::lambda, 2.0)
               .set(&Args::maxit, 100),
           {{3, {}, line(" ** Accurate calculation of probability not possible")}, 0.0}},  // beta tail 0
          {set(&Args::f, kShortF)
               .set(&Args::df1, 0.2)
               .set(&Args::df2, 20.0)
               .set(&Args::lambda, 0.0)
               .set(&Args::maxit, 100),
           {{4, {}, line(" ** Required accuracy not achieved in calculating central  probabilities")}, NAN}},
      });
}

// The public routines map the workers' failures to their codes and return
// the workers' results.
TEST(NoncentralPublic, FailureMapping) {
  static const double kShort = 0.058928967075210122;
  const double short_f = 20.0 * kShort / (0.2 * (1.0 - kShort));
  // The public report, and IFAIL of the worker called with the same
  // arguments, which returns the same result.
  struct Expect {
    qel::testing::Reported report;
    int worker_ifail;
    std::string describe() const { return report.describe(); }
  };
  // The table text of a code.
  auto table = [](int code) { return qel::kMessageTable[static_cast<std::size_t>(code)]; };
  const char *const kConv =
      "QE_CONV:\n  The solution has failed to converge in 1 iterations, consider increasing\n max_iter or tol.";
  // Calls public(args, &record) and worker(args, &ifail).
  auto both = [](auto pub, auto worker) {
    return [pub, worker](auto &a, const Expect &e) {
      QelErrorRecord rec{};
      rec.print = 0;
      const double got = pub(a, &rec);
      e.report.check(rec);
      int ifail = 1;
      EXPECT_EQ(worker(a, &ifail), got);
      EXPECT_EQ(ifail, e.worker_ifail);
    };
  };
  struct F {
    double f = 1.0, df1 = 4.0, df2 = 6.0, lambda = 100.0;
    int maxit = 1;
  };
  qel::testing::check_failures<Expect>(
      F{},
      both([](F &a, QelErrorRecord *e) { return g01gdc(a.f, a.df1, a.df2, a.lambda, 0.0, a.maxit, e); },
           [](F &a, int *f) { return G01GDF(a.f, a.df1, a.df2, a.lambda, 0.0, a.maxit, f); }),
      {
          {{}, {{QE_CONV, kConv}, 2}},                                  // the beta series
          {set(&F::f, 25.0).set(&F::df2, 2e6), {{QE_CONV, kConv}, 2}},  // the chi-square sum
          {set(&F::f, 1e-5).set(&F::df1, 200.0).set(&F::lambda, 2.0).set(&F::maxit, 100),
           {{QE_PROB_F, table(QE_PROB_F)}, 3}},  // beta tail 0
          {set(&F::f, short_f).set(&F::df1, 0.2).set(&F::df2, 20.0).set(&F::lambda, 0.0).set(&F::maxit, 100),
           {{QE_PROB_F_INIT, table(QE_PROB_F_INIT)}, 4}},  // central beta accuracy
      });
  struct Beta {
    double x = 0.5, a = 2.0, b = 3.0, lambda = 100.0;
    int maxit = 1;
  };
  qel::testing::check_failures<Expect>(
      Beta{},
      both([](Beta &a, QelErrorRecord *e) { return g01gec(a.x, a.a, a.b, a.lambda, 0.0, a.maxit, e); },
           [](Beta &a, int *f) { return G01GEF(a.x, a.a, a.b, a.lambda, 0.0, a.maxit, f); }),
      {
          {{}, {{QE_CONV, kConv}, 2}},  // the series
          {set(&Beta::x, 1e-5).set(&Beta::a, 100.0).set(&Beta::lambda, 2.0).set(&Beta::maxit, 100),
           {{QE_PROB_LIMIT, table(QE_PROB_LIMIT)}, 3}},  // tail 0
          {set(&Beta::x, kShort).set(&Beta::a, 0.1).set(&Beta::b, 10.0).set(&Beta::lambda, 0.0).set(&Beta::maxit, 100),
           {{QE_PROB_B_INIT, table(QE_PROB_B_INIT)}, 4}},  // central accuracy
      });
  struct Chi {
    double x = 1.0, df = 0.0, lambda = 1e-310;
    int maxit = 10;
  };
  qel::testing::check_failures<Expect>(
      Chi{},
      both([](Chi &a, QelErrorRecord *e) { return g01gcc(a.x, a.df, a.lambda, 0.0, a.maxit, e); },
           [](Chi &a, int *f) { return G01GCF(a.x, a.df, a.lambda, 0.0, a.maxit, f); }),
      {
          {{}, {{QE_POISSON_WEIGHT, table(QE_POISSON_WEIGHT)}, 2}},  // the Poisson weight
          {set(&Chi::x, 100.0).set(&Chi::df, 4.0).set(&Chi::lambda, 100.0).set(&Chi::maxit, 1),
           {{QE_CONV, kConv}, 3}},  // the forward sum
      });
  struct T {
    double t = 1.0, df = 10.0, delta = 1.0;
    int maxit = 1;
  };
  qel::testing::check_failures<Expect>(
      T{},
      both([](T &a, QelErrorRecord *e) { return g01gbc(a.t, a.df, a.delta, 0.0, a.maxit, e); },
           [](T &a, int *f) { return G01GBF(a.t, a.df, a.delta, 0.0, a.maxit, f); }),
      {
          {{},
           {{QE_SERIES,
             "QE_SERIES:\n  One of the series has failed to converge with df = 10 and\n  max_iter = 1. Reconsider the "
             "requested tolerance and/or the maximum \n  number of iterations."},
            3}},                                                                                      // the series
          {set(&T::delta, -40.0).set(&T::maxit, 100), {{QE_PROBABILITY, table(QE_PROBABILITY)}, 4}},  // underflow
      });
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

}  // namespace QEL_UNITY_ID
}  // namespace
