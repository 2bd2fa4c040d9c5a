// Quasi-random sequences: Sobol and Niederreiter points against GSL's
// generators, Niederreiter beyond GSL's dimensions and Faure points against
// a direct construction from each point's number, the ends of the
// sequences, the record's life cycle, the failure messages and the export.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "foundation/workspace.h"
#include "random/qel_random.h"
#include "random/tests/quasi_random_reference.h"
#include "testing.h"
#include "testing/failure_table.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using testing::set;

namespace ref = quasi_reference;

// Points delivered after an Init with `skip`, compared exactly (every
// coordinate is a binary or base-q fraction computed without rounding).
void expect_points(Qel_QuasiRandomSequence seq, int idim, int skip, const std::vector<double> &want) {
  QelQuasiRandomState gf{};
  std::vector<double> x(static_cast<std::size_t>(idim), -1.0);
  QelErrorRecord rec{};
  g05yac(Qel_QuasiRandom_Init, seq, skip, idim, x.data(), &gf, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  const std::size_t count = want.size() / static_cast<std::size_t>(idim);
  for (std::size_t p = 0; p < count; ++p) {
    g05yac(Qel_QuasiRandom_Cont, seq, skip, idim, x.data(), &gf, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    for (int i = 0; i < idim; ++i)
      ASSERT_EQ(x[static_cast<std::size_t>(i)], want[p * static_cast<std::size_t>(idim) + static_cast<std::size_t>(i)])
          << "point " << p << " coordinate " << i;
  }
  g05yac(Qel_QuasiRandom_Finish, seq, 0, idim, x.data(), &gf, &rec);
  EXPECT_EQ(rec.code, 0);
}

TEST(QuasiRandom, SobolAndNiederreiterAgreeWithGsl) {
  for (const ref::Run &r : ref::kGsl) {
    SCOPED_TRACE(std::string(r.sobol ? "Sobol" : "Niederreiter") + " idim " + std::to_string(r.idim) + " skip " +
                 std::to_string(r.skip));
    expect_points(r.sobol ? Qel_QuasiRandom_Sobol : Qel_QuasiRandom_Nied, r.idim, r.skip, r.points);
  }
}

TEST(QuasiRandom, NiederreiterBeyondGslDimensions) {
  for (const ref::Run &r : ref::kNied) {
    SCOPED_TRACE("idim " + std::to_string(r.idim) + " skip " + std::to_string(r.skip));
    expect_points(Qel_QuasiRandom_Nied, r.idim, r.skip, r.points);
  }
}

TEST(QuasiRandom, FaurePointsAndBase) {
  for (const ref::FaureRun &r : ref::kFaure) {
    SCOPED_TRACE("idim " + std::to_string(r.idim));
    expect_points(Qel_QuasiRandom_Faure, r.idim, -1, r.points);
    QelQuasiRandomState gf{};
    std::vector<double> x(static_cast<std::size_t>(r.idim));
    g05yac(Qel_QuasiRandom_Init, Qel_QuasiRandom_Faure, 0, r.idim, x.data(), &gf, nullptr);
    EXPECT_EQ(gf.faure_base, r.base);
    EXPECT_EQ(gf.tag, 2001);
    g05yac(Qel_QuasiRandom_Finish, Qel_QuasiRandom_Faure, 0, r.idim, x.data(), &gf, nullptr);
  }
}

TEST(QuasiRandom, FirstPoints) {
  expect_points(Qel_QuasiRandom_Sobol, 3, 0, {0.5, 0.5, 0.5, 0.75, 0.25, 0.75, 0.25, 0.75, 0.25, 0.375, 0.375, 0.625});
  expect_points(Qel_QuasiRandom_Sobol, 3, 2, {0.25, 0.75, 0.25});
  expect_points(Qel_QuasiRandom_Nied, 2, 0, {0.0, 0.0, 0.5, 0.5, 0.75, 0.25, 0.25, 0.75});
  expect_points(Qel_QuasiRandom_Faure, 2, 0, {0.09375, 0.46875, 0.59375, 0.96875, 0.84375, 0.21875});
  QelQuasiRandomState gf{};
  double x[4];
  g05yac(Qel_QuasiRandom_Init, Qel_QuasiRandom_Faure, 0, 4, x, &gf, nullptr);
  EXPECT_EQ(gf.faure_base, 5);
  EXPECT_EQ(gf.faure_digits, 13);
  g05yac(Qel_QuasiRandom_Finish, Qel_QuasiRandom_Faure, 0, 4, x, &gf, nullptr);
}

// The last points of Sobol and Niederreiter: the Sobol point whose
// direction column would be the thirtieth (never built) is refused as too
// many calls; Niederreiter delivers its last point and then reports.
TEST(QuasiRandom, EndsOfTheSequences) {
  double x[2] = {-1.0, -1.0};
  {
    QelQuasiRandomState gf{};
    QelErrorRecord rec{};
    g05yac(Qel_QuasiRandom_Init, Qel_QuasiRandom_Sobol, 0, 2, x, &gf, &rec);
    // The point numbered 2^29 - 2 (29 trailing ones would follow it).
    gf.counter = (1 << 29) - 2;
    g05yac(Qel_QuasiRandom_Cont, Qel_QuasiRandom_Sobol, 0, 2, x, &gf, &rec);
    EXPECT_EQ(rec.code, 0);
    const QelQuasiRandomState before = gf;
    x[0] = x[1] = -1.0;
    g05yac(Qel_QuasiRandom_Cont, Qel_QuasiRandom_Sobol, 0, 2, x, &gf, &rec);
    EXPECT_EQ(rec.code, 2048);
    EXPECT_STREQ(rec.message, "QE_TOO_MANY_CALLS:\n    Too many calls to generator.");
    EXPECT_EQ(x[0], -1.0);
    EXPECT_EQ(gf.counter, before.counter);
    EXPECT_EQ(gf.point[0], before.point[0]);
  }
  {
    QelQuasiRandomState gf{};
    QelErrorRecord rec{};
    g05yac(Qel_QuasiRandom_Init, Qel_QuasiRandom_Nied, (1 << 29) - 2, 2, x, &gf, &rec);
    ASSERT_EQ(rec.code, 0);
    g05yac(Qel_QuasiRandom_Cont, Qel_QuasiRandom_Nied, 0, 2, x, &gf, &rec);
    EXPECT_EQ(rec.code, 0);
    x[0] = x[1] = -1.0;
    g05yac(Qel_QuasiRandom_Cont, Qel_QuasiRandom_Nied, 0, 2, x, &gf, &rec);
    EXPECT_EQ(rec.code, 2048);
    EXPECT_GE(x[0], 0.0) << "the last point is still delivered";
    g05yac(Qel_QuasiRandom_Init, Qel_QuasiRandom_Nied, (1 << 29) - 1, 2, x, &gf, &rec);
    EXPECT_EQ(rec.code, QE_INT);
    EXPECT_STREQ(rec.message, "QE_INT:\n    On entry, value of skip too large: iskip = 536870911.");
  }
}

TEST(QuasiRandom, RecordLifeCycle) {
  double x[3];
  QelQuasiRandomState gf{};
  QelErrorRecord rec{};
  // A record set up for Sobol refuses Niederreiter and Faure.
  g05yac(Qel_QuasiRandom_Init, Qel_QuasiRandom_Sobol, 0, 3, x, &gf, &rec);
  for (Qel_QuasiRandomSequence seq : {Qel_QuasiRandom_Nied, Qel_QuasiRandom_Faure}) {
    g05yac(Qel_QuasiRandom_Cont, seq, 0, 3, x, &gf, &rec);
    EXPECT_EQ(rec.code, 2049);
    EXPECT_STREQ(rec.message, "QE_INITIALISATION:\n    Incorrect initialisation.");
  }
  // Finish on a Sobol record goes on as Cont.
  g05yac(Qel_QuasiRandom_Finish, Qel_QuasiRandom_Sobol, 0, 3, x, &gf, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(x[0], 0.5);
  // Faure: Finish twice succeeds, Cont after it is refused; a Cont with
  // another dimension than the set-up's is refused.
  QelQuasiRandomState fg{};
  g05yac(Qel_QuasiRandom_Init, Qel_QuasiRandom_Faure, 0, 3, x, &fg, &rec);
  g05yac(Qel_QuasiRandom_Cont, Qel_QuasiRandom_Faure, 0, 2, x, &fg, &rec);
  EXPECT_EQ(rec.code, 2049);
  g05yac(Qel_QuasiRandom_Cont, Qel_QuasiRandom_Faure, 0, 3, x, &fg, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(fg.faure_point, fg.faure_numer);
  for (int k = 0; k < 2; ++k) {
    g05yac(Qel_QuasiRandom_Finish, Qel_QuasiRandom_Faure, 0, 3, x, &fg, &rec);
    EXPECT_EQ(rec.code, 0);
    EXPECT_EQ(fg.tag, 12001);
    EXPECT_EQ(fg.faure_add, nullptr);
  }
  g05yac(Qel_QuasiRandom_Cont, Qel_QuasiRandom_Faure, 0, 3, x, &fg, &rec);
  EXPECT_EQ(rec.code, 2049);
}

// The Faure set-up's tables come from the library's allocator: each one
// that fails is reported as the routine's internal error, frees the tables
// made before it (the sanitizers' leak check sees the rest), and leaves a
// record that refuses points until it is set up again.
TEST(QuasiRandom, FaureSetUpWithoutMemoryFailsCleanly) {
  struct SeamOff {
    ~SeamOff() { qel_fail_allocation(0); }
  } off;
  double x[5];
  QelErrorRecord rec{};
  QelQuasiRandomState gf{};
  qel_fail_allocation(INT_MAX);
  g05yac(Qel_QuasiRandom_Init, Qel_QuasiRandom_Faure, 0, 5, x, &gf, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  const int made = qel_allocations_made();
  ASSERT_GT(made, 0) << "the set-up allocates nothing: this test would show nothing";
  g05yac(Qel_QuasiRandom_Finish, Qel_QuasiRandom_Faure, 0, 5, x, &gf, &rec);
  for (int n = 1; n <= made; ++n) {
    QelQuasiRandomState failed{};
    qel_fail_allocation(n);
    g05yac(Qel_QuasiRandom_Init, Qel_QuasiRandom_Faure, 0, 5, x, &failed, &rec);
    qel_fail_allocation(0);
    EXPECT_EQ(rec.code, QE_INTERNAL_ERROR) << "allocation " << n << " of " << made;
    EXPECT_STREQ(rec.message, "QE_INTERNAL_ERROR:\n    Unexpected error - Please contact QEL.");
    EXPECT_EQ(failed.faure_add, nullptr);
    EXPECT_EQ(failed.faure_numer, nullptr);
    g05yac(Qel_QuasiRandom_Cont, Qel_QuasiRandom_Faure, 0, 5, x, &failed, &rec);
    EXPECT_EQ(rec.code, QE_INITIALISATION) << "allocation " << n;
    g05yac(Qel_QuasiRandom_Finish, Qel_QuasiRandom_Faure, 0, 5, x, &failed, &rec);
    EXPECT_EQ(rec.code, 0) << "allocation " << n;
  }
  // With memory, the same record sets up and delivers the first point.
  QelQuasiRandomState again{};
  g05yac(Qel_QuasiRandom_Init, Qel_QuasiRandom_Faure, 0, 5, x, &again, &rec);
  g05yac(Qel_QuasiRandom_Cont, Qel_QuasiRandom_Faure, 0, 5, x, &again, &rec);
  EXPECT_EQ(rec.code, 0) << rec.message;
  g05yac(Qel_QuasiRandom_Finish, Qel_QuasiRandom_Faure, 0, 5, x, &again, &rec);
}

TEST(QuasiRandom, FailuresReportTheRoutinesMessages) {
  struct Args {
    Qel_QuasiRandomAction state = Qel_QuasiRandom_Init;
    Qel_QuasiRandomSequence seq = Qel_QuasiRandom_Sobol;
    int iskip = 0, idim = 2;
  };
  testing::check_failures(
      Args{},
      [](Args &c) {
        QelQuasiRandomState gf{};
        double x[41] = {};
        x[0] = -1.0;
        QelErrorRecord rec{};
        g05yac(c.state, c.seq, c.iskip, c.idim, x, &gf, &rec);
        EXPECT_EQ(x[0], -1.0);
        return rec;
      },
      {
          {set(&Args::idim, 0), {QE_INT, "QE_INT:\n    On entry, idim < 1: idim = 0."}},
          {set(&Args::state, Qel_QuasiRandom_Finish).set(&Args::seq, Qel_QuasiRandom_Faure).set(&Args::idim, 41),
           {QE_INT, "QE_INT:\n    On entry, idim > 40: idim = 41."}},
          {set(&Args::state, 1620), {QE_BAD_PARAM, testing::illegal_parameter("state")}},
          {set(&Args::seq, 1627), {QE_BAD_PARAM, testing::illegal_parameter("seq")}},
          {set(&Args::seq, Qel_QuasiRandom_Faure).set(&Args::idim, 1),
           {QE_INT, "QE_INT:\n    On entry, idim < 2: idim = 1."}},
          {set(&Args::iskip, -1), {QE_INT, "QE_INT:\n    On entry, iskip < 0: iskip = -1."}},
          {set(&Args::seq, Qel_QuasiRandom_Nied).set(&Args::iskip, -3),
           {QE_INT, "QE_INT:\n    On entry, iskip < 0: iskip = -3."}},
          // Continuing on a fresh record.
          {set(&Args::state, Qel_QuasiRandom_Cont).set(&Args::seq, Qel_QuasiRandom_Nied),
           {2049, "QE_INITIALISATION:\n    Incorrect initialisation."}},
      });
  QelQuasiRandomState gf{};
  double x[2];
  QelErrorRecord rec{};
  g05yac(Qel_QuasiRandom_Init, Qel_QuasiRandom_Sobol, 0, 2, nullptr, &gf, &rec);
  EXPECT_STREQ(rec.message, "QE_BAD_PARAM:\n  On entry, parameter quasi had an illegal value.");
  g05yac(Qel_QuasiRandom_Init, Qel_QuasiRandom_Sobol, 0, 2, x, nullptr, &rec);
  EXPECT_STREQ(rec.message, "QE_BAD_PARAM:\n  On entry, parameter GF had an illegal value.");
}

TEST(QuasiRandomExports, PointsThroughTheHost) {
  QelQuasiRandomState gf{};
  double x[3] = {};
  QelErrorRecord rec{};
  for (Qel_QuasiRandomAction state : {Qel_QuasiRandom_Init, Qel_QuasiRandom_Cont, Qel_QuasiRandom_Cont}) {
    zu::ArgList args;
    args.i32(state).i32(Qel_QuasiRandom_Sobol).i32(0).i32(3).ptr(x).ptr(&gf).ptr(&rec);
    testing::library().call<void>("g05yac_zudl", args);
    EXPECT_EQ(args.read(), 7);
    EXPECT_EQ(rec.code, 0);
  }
  EXPECT_EQ(x[0], 0.75);
  EXPECT_EQ(x[1], 0.25);
  EXPECT_EQ(x[2], 0.75);
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel

namespace qel {
namespace {
namespace QEL_UNITY_ID {

// Skipping to the Sobol point that would need the thirtieth column is
// refused as a skip too large.
TEST(QuasiRandom, SobolSkipBeyondTheBuiltColumns) {
  QelQuasiRandomState gf{};
  double x[1];
  QelErrorRecord rec{};
  g05yac(Qel_QuasiRandom_Init, Qel_QuasiRandom_Sobol, 1 << 29, 1, x, &gf, &rec);
  EXPECT_EQ(rec.code, QE_INT);
  EXPECT_STREQ(rec.message, "QE_INT:\n    On entry, value of skip too large: iskip = 536870912.");
  // Skipping up to that point is accepted; the point itself is not.
  g05yac(Qel_QuasiRandom_Init, Qel_QuasiRandom_Sobol, (1 << 29) - 1, 1, x, &gf, &rec);
  EXPECT_EQ(rec.code, 0);
  g05yac(Qel_QuasiRandom_Cont, Qel_QuasiRandom_Sobol, 0, 1, x, &gf, &rec);
  EXPECT_EQ(rec.code, 2048);
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
