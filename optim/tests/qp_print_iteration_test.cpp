// The QP iteration lines, constraint states, factor diagonals and
// multipliers, printed to a file and compared with the text they must make.
// The expected texts were formed with Python's printf-style formatting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/enum_values.h"
#include "foundation/print_messages.h"
#include "optim/internal.h"
#include "optim/internal_qp.h"
#include "testing.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using qel::testing::read_file;
using qel::testing::TempDir;

// A QP state: n = 3, one general constraint in the working set, the third
// variable fixed, R of rank 2 (diagonal 2, 0.5), T's one diagonal -1.25.
struct QpState {
  // Printed in the heading as "QP iteration"; the phase-one test switches it to "FP".
  const char *prbtyp = "QP";
  // With jdel 3 this makes the deleted-constraint column read "3 L"; 0 together with a negative
  // jdel marks an artificial deletion instead.
  int istate_del = 1;
  int iter = 7;
  // Above n = 3, so it names general row 1, whose istate[3] of 2 prints as "4 U".
  int jadd = 4;
  int jdel = 3;
  int nactiv = 1;
  int nfree = 2;
  int n = 3;
  int ncqp = 1;
  int nrank = 2;
  int nz = 1;
  int nzr = 1;
  // Three variable states then one row state; the states table prints them beside x and ax as 0,
  // 0, 1 and 2.
  std::vector<int> istate{0, 0, 1, 2};
  double alfa = 0.5;
  double condrz = 4.0;
  double condt = 10.0;
  double gfnorm = 2.5;
  double gzrnorm = 1e-3;
  int numinf = 0;
  // Shown only while numinf is nonzero; with numinf 0 the objective column reads 1.25, which
  // equals ctx + ssq.
  double suminf = 3.5;
  double ctx = 1.0;
  double ssq = 0.25;
  std::vector<double> ax{3.75};
  // Only the nrank leading diagonal entries, r[0] and r[4], may reach the output; a 9.0 filler in
  // the text would mean another entry was read.
  std::vector<double> r{2.0, 9.0, 9.0, 0.0, 0.5, 9.0, 0.0, 0.0, 9.0};
  // t[1] is reported as T's single diagonal; the 9.0 must never appear.
  std::vector<double> t{9.0, -1.25};
  std::vector<double> x{1.5, -2.0, 0.25};
  std::vector<int> kactiv{1};
  std::vector<int> kx{1, 2, 3};
  std::vector<double> gq{0.1, 0.2, 0.3};
  std::vector<double> rlamda{0.0, 0.0};
  // Nonzero makes the call print the multiplier block in place of the iteration lines.
  int multipliers = 0;
  // Set to 1 to request the refinement warning; the call resets it.
  int warn = 0;
};

// Runs one print call into a new file and returns what was written; rec.error must stay 0, so a
// failed write also fails the calling test.
std::string printed(QpState &s, Qel_PrintLevel level) {
  TempDir dir;
  const std::string file = dir.path() + "/qp.txt";
  QelPrintRecord rec;
  QelErrorRecord fail{};
  EXPECT_TRUE(qel_prepare_print_record(&fail, "e04ucc", &rec, file.c_str(), "E04"));
  QelOptimiserOptions opt{};
  opt.print_level = level;
  QelCallContext comm{};
  QelIterationStatus st{};
  std::vector<double> wrk(s.n, 0.0);
  qel_qp_print_iteration(s.prbtyp, s.istate_del, s.iter, s.jadd, s.jdel, s.nactiv, s.nfree, s.n, s.ncqp, s.nrank,
                         3, 2, s.nz, s.nzr, s.istate.data(), s.alfa, s.condrz, s.condt, s.gfnorm, s.gzrnorm,
                         s.numinf, s.suminf, s.ctx, s.ssq, s.ax.data(), s.r.data(), s.t.data(), s.x.data(),
                         wrk.data(), s.kactiv.data(), s.kx.data(), s.gq.data(), s.rlamda.data(), s.multipliers,
                         &opt, &comm, &st, &s.warn, &rec);
  EXPECT_EQ(rec.error, 0);
  return read_file(file);
}

// Bnd 1 equals n - nfree, Lin 1 equals nactiv, Art 0 equals nz - nzr, and the Cond Rz column is
// present because nrank is positive.
const char kFullLine[] =
    "\n\n QP iteration     7\n\n\n Itn Jdel    Jadd       Step Ninf   Sinf/Objective  Bnd  Lin  Art   Zr   Norm Gz "
    "  Norm Gf    Cond T   Cond Rz\n   7    3 L     4 U   5.0e-01   0   1.25000000e+00    1    1    0    1   1.0e-03 "
    "  2.5e+00   1.0e+01   4.0e+00\n";
const char kStates[] =
    "\n Values and status of the QP constraints\n ---------------------------------------\n\n Variables...\n"
    "    1.500000e+00    0\n   -2.000000e+00    0\n    2.500000e-01    1\n\n General linear constraints...\n"
    "    3.750000e+00    2\n";
const char kDiagonals[] =
    "\n Diagonals of QP working set factor T\n   -1.250000e+00\n Diagonals of QP triangle R\n"
    "    2.000000e+00    5.000000e-01\n";
const char kDashes[] = " --------------------------------------------------\n";

// The short line comes at the two plain iteration levels; the constraint level gives the long
// line, the states and the dashes; only the full level adds the factor diagonals.
TEST(QpPrintIteration, LinesAtEachPrintLevel) {
  const struct {
    Qel_PrintLevel level;
    std::string text;
  } cases[] = {
      {Qel_NoPrint, ""},
      {Qel_Soln, ""},
      {Qel_Iter, "   7   5.0e-01    0    1.250000e+00   1.0e-03\n"},
      {Qel_Soln_Iter, "   7   5.0e-01    0    1.250000e+00   1.0e-03\n"},
      {Qel_Soln_Iter_Const, std::string(kFullLine) + kStates + kDashes},
      {Qel_Soln_Iter_Full, std::string(kFullLine) + kStates + kDiagonals + kDashes},
  };
  for (const auto &c : cases) {
    QpState s;
    EXPECT_EQ(printed(s, c.level), c.text) << "level " << c.level;
  }
}

// The heading precedes only iteration 0, the first case's numinf 2 puts suminf 3.5 into the
// objective column, and iteration 12345 prints just its last four digits as 2345.
TEST(QpPrintIteration, ShortLinesHeadTheFirstIterationAndWrapTheCounter) {
  QpState first;
  first.iter = 0;
  first.alfa = 0.0;
  first.numinf = 2;
  first.gzrnorm = 0.125;
  QpState later;
  later.iter = 12345;
  later.alfa = 2.0;
  EXPECT_EQ(printed(first, Qel_Iter) + printed(later, Qel_Iter),
            "\n\n  Itn     Step  Ninf  Sinf/Objective  Norm Gz\n   0   0.0e+00    2    3.500000e+00   1.2e-01\n"
            "2345   2.0e+00    0    1.250000e+00   1.0e-03\n");
}

// A deleted artificial constraint shows as "A" numbered nz - nZr + 1, no
// added constraint as blanks; nrank 0 drops the Cond Rz column; in phase 1
// the objective column is the sum of infeasibilities.
TEST(QpPrintIteration, ArtificialDeletionWithoutRankInPhaseOne) {
  QpState s;
  s.prbtyp = "FP";
  s.iter = 10003;
  s.jdel = -1;
  s.istate_del = 0;
  s.jadd = 0;
  s.alfa = 0.0;
  s.numinf = 2;
  s.nrank = 0;
  s.nz = 1;
  s.nzr = 0;
  s.gzrnorm = 0.125;
  const std::string text = printed(s, Qel_Soln_Iter_Const);
  EXPECT_EQ(text.substr(0, text.find("\n Values")),
            "\n\n FP iteration 10003\n\n\n Itn Jdel    Jadd       Step Ninf   Sinf/Objective  Bnd  Lin  Art   Zr   "
            "Norm Gz   Norm Gf    Cond T\n   3    2 A     0     0.0e+00   2   3.50000000e+00    1    1    1    0   "
            "1.2e-01   2.5e+00   1.0e+01\n");
}

// The artificial multiplier is gq[1], the entry after the nzr = 1 reduced-gradient entries (-0.3,
// printed unnumbered); the bound multiplier rlamda[1] is labelled by kx[3] = 4, the fixed
// variable; the linear one, rlamda[0], is labelled by kactiv[0] = 2; below the constraint level
// nothing is printed at all.
TEST(QpPrintIteration, MultipliersOnlyAtTheDetailedLevels) {
  QpState s;
  s.n = 4;
  s.nfree = 3;
  s.nactiv = 1;
  s.nz = 2;
  s.nzr = 1;
  s.kx = {2, 1, 3, 4};
  s.kactiv = {2};
  s.gq = {0.1, -0.3, 0.7, 0.9};
  s.rlamda = {1.5, -0.02};
  s.istate = {0, 0, 0, 1, 0, 2};
  s.x = {0, 0, 0, 0};
  s.ax = {0, 0};
  s.multipliers = 1;
  const std::string expected =
      "Multipliers for the artificial constraints\n\n       -3.00e-01\nMultipliers for the QP bound constraints\n"
      " 4   -2.00e-02 \nMultipliers for the QP linear constraints\n 2    1.50e+00 \n";
  EXPECT_EQ(printed(s, Qel_Soln_Iter_Const), expected);
  EXPECT_EQ(printed(s, Qel_Soln_Iter_Full), expected);
  EXPECT_EQ(printed(s, Qel_Soln_Iter), "");
}

// The warning appears once at the solution level; the second call finds warn 0 and prints nothing,
// and at Qel_NoPrint the flag is still cleared without output.
TEST(QpPrintIteration, RefinementWarningPrintedOnceAndCleared) {
  QpState s;
  s.warn = 1;
  const std::string warning = "\n XXX Warning. Cannot satisfy the constraints to the accuracy requested.\n";
  EXPECT_EQ(printed(s, Qel_Soln), warning);
  EXPECT_EQ(s.warn, 0);
  EXPECT_EQ(printed(s, Qel_Soln), "");
  s.warn = 1;
  EXPECT_EQ(printed(s, Qel_NoPrint), "");
  EXPECT_EQ(s.warn, 0);
}


// With a print function the data go to it and nothing is written; the
// factor diagonals are copied out (T's into wrk, R's into the caller's
// buffer) and the warning is cleared without message 99.
struct Seen {
  int it_prt = -1;
  int n = 0;
  int iter = 0;
  double f = 0.0;
  std::vector<double> t_diag, r_diag;
};
// capture is a plain function pointer with no user data, so its results go through this per-thread
// global, which the test resets before the call.
thread_local Seen seen;

// Copies one T diagonal and two R diagonals, matching nactiv 1 and nrank 2 of QpState.
void capture(const QelIterationStatus *st, QelCallContext *comm) {
  seen.it_prt = comm->it_prt;
  seen.n = st->n;
  seen.iter = st->iter;
  seen.f = st->f;
  seen.t_diag.assign(st->t_diag, st->t_diag + 1);
  seen.r_diag.assign(st->r_diag, st->r_diag + 2);
}

// it_prt reads 1 inside the callback and is back to 0 afterwards; the file stays empty even though
// the level is Qel_Iter.
TEST(QpPrintIteration, PrintFunctionReceivesTheIterationData) {
  QpState s;
  s.warn = 1;
  TempDir dir;
  const std::string file = dir.path() + "/qp.txt";
  QelPrintRecord rec;
  QelErrorRecord fail{};
  ASSERT_TRUE(qel_prepare_print_record(&fail, "e04ucc", &rec, file.c_str(), "E04"));
  QelOptimiserOptions opt{};
  opt.print_level = Qel_Iter;
  opt.print_fun = capture;
  std::vector<double> rbuf(s.n, 0.0);
  QelCallContext comm{};
  // Receives R's diagonals; sized n, which covers the nrank = 2 entries.
  comm.print_work = rbuf.data();
  QelIterationStatus st{};
  std::vector<double> wrk(s.n, 0.0);
  seen = Seen{};
  qel_qp_print_iteration(s.prbtyp, s.istate_del, s.iter, s.jadd, s.jdel, s.nactiv, s.nfree, s.n, s.ncqp, s.nrank,
                         3, 2, s.nz, s.nzr, s.istate.data(), s.alfa, s.condrz, s.condt, s.gfnorm, s.gzrnorm,
                         s.numinf, s.suminf, s.ctx, s.ssq, s.ax.data(), s.r.data(), s.t.data(), s.x.data(),
                         wrk.data(), s.kactiv.data(), s.kx.data(), s.gq.data(), s.rlamda.data(), s.multipliers,
                         &opt, &comm, &st, &s.warn, &rec);
  EXPECT_EQ(seen.it_prt, 1);
  EXPECT_EQ(comm.it_prt, 0);
  EXPECT_EQ(seen.n, 3);
  EXPECT_EQ(seen.iter, 7);
  // The same 1.25 that the objective column shows when printing to the file.
  EXPECT_EQ(seen.f, 1.25);
  EXPECT_EQ(seen.t_diag, std::vector<double>{-1.25});
  EXPECT_EQ(seen.r_diag, (std::vector<double>{2.0, 0.5}));
  EXPECT_EQ(s.warn, 0);
  EXPECT_EQ(read_file(file), "");
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
