// The SQP solver's option list, major-iteration reports and final table,
// printed to a file and compared with the text they must make, and the same
// data handed to a print function.  The expected texts were formed with
// Python's printf-style formatting from the layouts of the messages.
#include <gtest/gtest.h>

#include <cstring>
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

// Each object gets a fresh temporary directory and prepares rec to print into sqp.txt there, under
// the routine name "e04ucc". text() first checks that rec.error stayed 0 and then reads back
// everything written. Cases that expect no output check rec.opened instead, because the file is
// never created then.
struct Output {
  TempDir dir;
  std::string file;
  QelPrintRecord rec{};
  QelErrorRecord fail{};
  // file is built from dir in the initializer list. This works only because dir is declared before
  // file and is therefore constructed first.
  Output() : file(dir.path() + "/sqp.txt") {
    EXPECT_TRUE(qel_prepare_print_record(&fail, "e04ucc", &rec, file.c_str(), "E04"));
  }
  std::string text() {
    EXPECT_EQ(rec.error, 0);
    return read_file(file);
  }
};

TEST(SqpPrint, OptionList) {
  {
    Output out;
    QelOptimiserOptions o;
    qel_optimiser_options_init(&o);
    o.name = "e04ucc";
    o.start = Qel_Warm;
    o.step_limit = 2.0;
    o.lin_feas_tol = 1.5e-8;
    o.nonlin_feas_tol = 1.25e-10;
    o.optim_tol = 3.2e-12;
    o.linesearch_tol = 0.9;
    o.crash_tol = 0.01;
    o.f_prec = 4.4e-15;
    o.inf_bound = 1e20;
    o.inf_step = 1e21;
    o.max_iter = 75;
    o.minor_max_iter = 150;
    o.hessian = 0;
    o.c_diff_int = 1e-5;  // f_diff_int stays unset: Automatic
    o.obj_deriv = 1;
    o.con_deriv = 0;
    o.verify_grad = Qel_XCheckCon;
    o.print_deriv = Qel_D_Sum;
    o.print_level = Qel_Soln_Iter_Long;
    o.minor_print_level = Qel_NoPrint;
    o.debug = 0;
    // The three counts are the variables and the linear and nonlinear constraints, as the header
    // lines of the expected text show (3, 1 and 2). The machine precision line comes from the
    // platform, not from o.
    qel_sqp_option_list(3, 1, 2, &o, &out.rec);
    // A set difference interval prints in a wider %.2e field than the word Automatic used for an
    // unset one. The outfile line appears at this print level and names the file the record was
    // opened on.
    const std::string expected = std::string(
        "\n"
        "Parameters to e04ucc\n"
        "--------------------\n"
        "\n"
        "Number of variables...........   3\n"
        "\n"
        "Linear constraints............   1    Nonlinear constraints.........   2\n"
        "start...................  Qel_Warm\n"
        "step_limit..............  2.00e+00    machine precision.......  1.11e-16\n"
        "lin_feas_tol............  1.50e-08    nonlin_feas_tol.........  1.25e-10\n"
        "optim_tol...............  3.20e-12    linesearch_tol..........  9.00e-01\n"
        "crash_tol...............  1.00e-02    f_prec..................  4.40e-15\n"
        "inf_bound...............  1.00e+20    inf_step................  1.00e+21\n"
        "max_iter................        75    minor_max_iter..........       150\n"
        "hessian..................    FALSE\n"
        "f_diff_int.............. Automatic    c_diff_int...............       1.00e-05\n"
        "obj_deriv...............      TRUE    con_deriv...............     FALSE\n"
        "verify_grad......... Qel_XCheckCon    print_deriv............. Qel_D_Sum\n"
        "print_level.... Qel_Soln_Iter_Long    minor_print_level..... Qel_NoPrint\n") +
        "outfile................. " + out.file + "\n";
    EXPECT_EQ(out.text(), expected);
  }
  {
    // No output line when nothing is printed; the debug line when debug is on.
    Output out;
    QelOptimiserOptions o;
    qel_optimiser_options_init(&o);
    o.name = "e04ucc";
    o.start = Qel_Cold;
    o.step_limit = 3.5;
    o.lin_feas_tol = 2e-8;
    o.nonlin_feas_tol = 3e-8;
    o.optim_tol = 1e-10;
    o.linesearch_tol = 0.5;
    o.crash_tol = 0.02;
    o.f_prec = 1e-13;
    o.inf_bound = 1e15;
    o.inf_step = 1e16;
    o.max_iter = 9999;
    // 123456789 fills the nine-character field exactly, so it prints with no leading blank.
    o.minor_max_iter = 123456789;
    o.hessian = 1;
    o.f_diff_int = 2e-6;  // c_diff_int stays unset: Automatic
    o.obj_deriv = 0;
    o.con_deriv = 1;
    o.verify_grad = Qel_NoCheck;
    o.print_deriv = Qel_D_NoPrint;
    o.print_level = Qel_NoPrint;
    o.minor_print_level = Qel_Soln_Iter_Full;
    o.debug = 1;
    o.debug_iter = 12;
    // With zero constraints the constraint counts are still printed, as 0 and 0.
    qel_sqp_option_list(4, 0, 0, &o, &out.rec);
    EXPECT_EQ(out.text(),
              "\n"
              "Parameters to e04ucc\n"
              "--------------------\n"
              "\n"
              "Number of variables...........   4\n"
              "\n"
              "Linear constraints............   0    Nonlinear constraints.........   0\n"
              "start...................  Qel_Cold\n"
              "step_limit..............  3.50e+00    machine precision.......  1.11e-16\n"
              "lin_feas_tol............  2.00e-08    nonlin_feas_tol.........  3.00e-08\n"
              "optim_tol...............  1.00e-10    linesearch_tol..........  5.00e-01\n"
              "crash_tol...............  2.00e-02    f_prec..................  1.00e-13\n"
              "inf_bound...............  1.00e+15    inf_step................  1.00e+16\n"
              "max_iter................      9999    minor_max_iter.......... 123456789\n"
              "hessian..................     TRUE\n"
              "f_diff_int...............       2.00e-06    c_diff_int.............. Automatic\n"
              "obj_deriv...............     FALSE    con_deriv...............      TRUE\n"
              "verify_grad.........  Qel_NoCheck    print_deriv......... Qel_D_NoPrint\n"
              "print_level.........   Qel_NoPrint    minor_print_level... Qel_Soln_Iter_Full\n"
              "debug...................       TRUE    debug_iter..............         12\n");
  }
}

// The state of one major iteration: n = 3, one linear and one nonlinear
// constraint, two general constraints in the working set, Z of one column.
struct MajorState {
  // From kt and convrg the reports show the convergence flags T T F. The print function receives
  // them as conv_step, conv_grad and conv_feas.
  int kt[2] = {1, 0};
  int convrg = 1;
  // Five flag characters plus the terminator. Every report prints them at the end of the line and
  // then resets them to five blanks, even when nothing is printed. With a print function, M and L
  // arrive as update_skipped and step_limited.
  char msg[6] = "M  L ";
  int n = 3, nclin = 1, ncnlin = 1;
  // The reports show Bnd 0, Lin 1 and Nln 1 for these counts, so the two working-set members are
  // one linear and one nonlinear constraint.
  int nactiv = 2, linact = 1, nlnact = 1, nz = 1, nfree = 3;
  // The iteration lines show 234, 5 and 42, the last three digits of majits, minits and nfun. The
  // heading of the full report and the print function get the full values.
  int majit0 = 0, majits = 1234, minits = 2005, nfun = 1042;
  // Holds one state per variable and constraint, n + nclin + ncnlin = 5 in all. The full report
  // prints each state after its value.
  int istate[5] = {0, 1, 2, 1, 3};
  // merit prints as -1.234568e+00 on the short line and -1.23456789e+00 on the long one. condhz
  // 12.5 and condt 7.25 show as 1.2e+01 and 7.2e+00 at one decimal.
  double alfa = 0.5, condhz = 12.5, condh = 3e4, condt = 7.25, merit = -1.234567890123, objf = 2.5;
  double gfnorm = 0.03125, gznorm = 1.5e-7, cvnorm = 2.5e-3;
  double ax[1] = {0.75};
  double c[1] = {-0.125};
  // A column-major 3x3 array. The diagonals printed for R are r[0], r[4] and r[8] (2.0, 1.5, 1.0);
  // the 9.0 entries appear in no report.
  double r[9] = {2.0, 9.0, 9.0, 0.0, 1.5, 9.0, 0.0, 0.0, 1.0};
  // The T diagonals printed are t[4] and then t[2] (0.8, -1.25). They run back along the
  // anti-diagonal of the 3-row array for the nactiv = 2 working-set rows.
  double t[9] = {9.0, 9.0, -1.25, 9.0, 0.8, 0.3, 9.0, 9.0, 9.0};
  double violn[1] = {2.5e-3};
  double x[3] = {1.5, -2.0, 0.25};
  double work[3] = {0.0, 0.0, 0.0};
  // With these values the Penalty column shows 1.5e+00.
  QelMeritRecord merit_rec{1e16, 0.75, 1.0, 2.0, 1};

  // The total count is formed from ncnlin at call time, so a caller that changes ncnlin first also
  // changes the size of the state and value lists.
  void report(QelOptimiserOptions *opt, QelCallContext *comm, QelIterationStatus *st, QelPrintRecord *rec) {
    qel_sqp_print_iteration(kt, convrg, msg, 3, 3, n, nclin, ncnlin, n + nclin + ncnlin, nactiv, linact, nlnact,
                            nz, nfree, majit0, majits, minits, istate, alfa, nfun, condhz, condh, condt, merit, objf,
                            gfnorm, gznorm, cvnorm, ax, c, r, t, violn, x, work, opt, comm, st, &merit_rec, rec);
  }
};

// The print level and the minor print level choose between no line, the short line, the long line
// and the full report. majits 0 adds the heading of the first report. ncnlin 0 drops the Violtn
// column from the short line.
TEST(SqpPrint, MajorIterationReports) {
  struct Case {
    const char *what;
    Qel_PrintLevel level;
    Qel_PrintLevel minor;
    int ncnlin;
    int majits;
    const char *expected;
  } cases[] = {
      {"short line, nonlinear constraints, no heading", Qel_Soln_Iter, Qel_NoPrint, 1, 1234,
       "  234    5  5.0e-01   -1.234568e+00  2.5e-03  1.5e-07  1.2e+01  M  L \n"},
      {"short line with the heading of the first report", Qel_Iter, Qel_NoPrint, 0, 0,
       "  Maj  Mnr    Step      Objective Norm Gz Cond Hz\n"
       "    0    5  5.0e-01   -1.234568e+00  1.5e-07  1.2e+01  M  L \n"},
      {"long line with its heading", Qel_Iter_Long, Qel_Iter, 0, 1234,
       "\n"
       "Maj  Mnr  Step   Nfun       Objective  Norm Gz   Nz  Bnd  Lin  Norm Gf  Cond H  Cond Hz  Cond T  Conv\n"
       " 234   5  5.0e-01  42 -1.23456789e+00  1.5e-07    1    0    1  3.1e-02  3.0e+04  1.2e+01  7.2e+00 T T F M  "
       "L \n"},
      {"full report", Qel_Soln_Iter_Full, Qel_NoPrint, 1, 1234,
       "\n"
       "\n"
       "Major iteration 1234\n"
       "===================\n"
       "\n"
       "\n"
       "Maj  Mnr  Step    Nfun  Merit function  Violtn  Norm Gz   Nz  Bnd  Lin  Nln  Penalty  Norm Gf  Cond H   Cond "
       "Hz  Cond T  Conv\n"
       " 234   5  5.0e-01  42 -1.23456789e+00  2.5e-03  1.5e-07    1    0    1    1  1.5e+00  3.1e-02  3.0e+04  "
       "1.2e+01  7.2e+00 T T F M  L \n"
       "\n"
       " Nonlinear objective value =    2.500000e+00\n"
       " Norm of the nonlinear constraint violations =    2.500000e-03\n"
       "\n"
       "Values of the constraints and their predicted status\n"
       "----------------------------------------------------\n"
       "Variables\n"
       "   1.500000e+00    0  -2.000000e+00    1   2.500000e-01    2\n"
       "General linear constraints\n"
       "   7.500000e-01    1\n"
       "Nonlinear constraints\n"
       "  -1.250000e-01    3\n"
       "Diagonals of  T  = \n"
       "   8.000000e-01   -1.250000e+00 \n"
       "Diagonals of  R  = \n"
       "   2.000000e+00    1.500000e+00    1.000000e+00 \n"
       "===============================================\n"
       "\n"},
      {"nothing at Qel_Soln", Qel_Soln, Qel_Soln_Iter, 1, 1234, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Output out;
    MajorState s;
    // These are set after construction so that report() passes the counts this case needs.
    s.ncnlin = c.ncnlin;
    s.majits = c.majits;
    QelOptimiserOptions opt;
    qel_optimiser_options_init(&opt);
    opt.print_level = c.level;
    opt.minor_print_level = c.minor;
    QelCallContext comm{};
    QelIterationStatus st{};
    s.report(&opt, &comm, &st, &out.rec);
    // An empty expectation means the file must never have been opened, so it is not read back.
    if (c.expected[0] == '\0') {
      EXPECT_EQ(out.rec.opened, 0);
    } else {
      EXPECT_EQ(out.text(), c.expected);
    }
    EXPECT_STREQ(s.msg, "     ");
  }
}

// These thread_local vectors collect what the print function receives, so the checks can run after
// the report has returned.
thread_local std::vector<QelIterationStatus> seen_status;
thread_local std::vector<QelCallContext> seen_comm;
thread_local std::vector<double> seen_t, seen_r;

// Copies the status and context by value. It also copies nactiv T diagonals and n R diagonals so
// their contents can be examined later.
void record(const QelIterationStatus *st, QelCallContext *comm) {
  seen_status.push_back(*st);
  seen_comm.push_back(*comm);
  if (st->t_diag != nullptr) seen_t.assign(st->t_diag, st->t_diag + st->nactiv);
  if (st->r_diag != nullptr) seen_r.assign(st->r_diag, st->r_diag + st->n);
}

TEST(SqpPrint, MajorIterationThroughAPrintFunction) {
  seen_status.clear();
  seen_comm.clear();
  MajorState s;
  QelOptimiserOptions opt;
  qel_optimiser_options_init(&opt);
  opt.print_level = Qel_Soln_Iter;
  opt.print_fun = record;
  double print_work[3] = {0, 0, 0};
  QelCallContext comm{};
  comm.print_work = print_work;
  QelIterationStatus st;
  // Filling st with a nonzero byte pattern shows that the report itself writes every field checked
  // below. Examples are f == 0, lambda null and first_line 0.
  std::memset(&st, 0x5a, sizeof st);
  QelPrintRecord rec{};
  s.report(&opt, &comm, &st, &rec);
  ASSERT_EQ(seen_status.size(), 1u);
  const QelIterationStatus &g = seen_status[0];
  // The major-print flag is 1 only during the call and is restored to 0 afterwards.
  EXPECT_EQ(seen_comm[0].maj_prt, 1);
  EXPECT_EQ(seen_comm[0].it_prt, 0);
  EXPECT_EQ(comm.maj_prt, 0);
  EXPECT_EQ(g.n, 3);
  EXPECT_EQ(g.x, s.x);
  EXPECT_EQ(g.objf, 2.5);
  // At a major iteration f stays 0, while objf carries the objective value 2.5.
  EXPECT_EQ(g.f, 0.0);
  EXPECT_EQ(g.step, 0.5);
  EXPECT_EQ(g.cond_h, 3e4);
  EXPECT_EQ(g.cond_hz, 12.5);
  EXPECT_EQ(g.cond_t, 7.25);
  EXPECT_EQ(g.conv_step, 1);
  EXPECT_EQ(g.conv_grad, 1);
  EXPECT_EQ(g.conv_feas, 0);
  EXPECT_EQ(g.update_skipped, 1);
  EXPECT_EQ(g.qp_infeasible, 0);
  EXPECT_EQ(g.central_diff, 0);
  EXPECT_EQ(g.step_limited, 1);
  EXPECT_EQ(g.hessian_reset, 0);
  EXPECT_EQ(g.violn_norm, 2.5e-3);
  EXPECT_EQ(g.state, s.istate);
  EXPECT_EQ(g.iter, 1234);
  EXPECT_EQ(g.minor_iter, 2005);
  EXPECT_EQ(g.merit, -1.234567890123);
  EXPECT_EQ(g.violtn, 2.5e-3);
  EXPECT_EQ(g.penalty, 1.5);
  EXPECT_EQ(g.nf, 1042);
  EXPECT_EQ(g.nclin, 1);
  EXPECT_EQ(g.ncnlin, 1);
  EXPECT_EQ(g.nactiv, 2);
  EXPECT_EQ(g.bnd, 0);
  EXPECT_EQ(g.lin, 1);
  EXPECT_EQ(g.nln, 1);
  EXPECT_EQ(g.nz, 1);
  EXPECT_EQ(g.gz_norm, 1.5e-7);
  EXPECT_EQ(g.gf_norm, 0.03125);
  EXPECT_EQ(g.ax, s.ax);
  EXPECT_EQ(g.c, s.c);
  EXPECT_EQ(g.first_line, 0);
  EXPECT_EQ(g.lambda, nullptr);
  EXPECT_EQ(g.end_state, Qel_EndStateNotSet);
  // The R diagonals are gathered into comm.print_work rather than into the work array passed to
  // the report.
  EXPECT_EQ(g.r_diag, print_work);
  EXPECT_EQ(seen_t, (std::vector<double>{0.8, -1.25}));
  EXPECT_EQ(seen_r, (std::vector<double>{2.0, 1.5, 1.0}));
  EXPECT_STREQ(s.msg, "     ");

  // At Qel_Soln the print function is not called; the message is still reset.
  seen_status.clear();
  // A fresh state restores the message to "M  L ". Without it, the reset checked at the end would
  // prove nothing.
  MajorState quiet;
  opt.print_level = Qel_Soln;
  quiet.report(&opt, &comm, &st, &rec);
  EXPECT_TRUE(seen_status.empty());
  EXPECT_STREQ(quiet.msg, "     ");
}

// The final table's problem: five variables (the first fixed at its
// equality bound, the second free, the third above its upper bound, the
// fourth moved off its lower bound, the fifth on its lower bound outside
// the working set), a linear row at its upper bound in the working set and
// a nonlinear constraint below its lower bound.
struct FinalState {
  // nctotl = n + nclin + ncnlin = 7. nfree 4 leaves one fixed variable, kx[4] = 1, which is
  // variable 1.
  int n = 5, nclin = 1, nctotl = 7, nfree = 4, nactiv = 1;
  // Entering states. The final table turns them into {3, 0, -1, 0, 0, 2, -2} from the values and
  // bounds. Variable 3 sits at 1.5 above its upper bound 1.0, so it becomes -1 (I ++). Variable 4
  // is off its lower bound at 0.3, so it becomes 0. The nonlinear value -0.25 is below 0.5, so it
  // becomes -2.
  int istate[7] = {3, 0, 1, 1, 0, 2, 0};
  // One working-set row, the linear constraint.
  int kactiv[1] = {1};
  int kx[5] = {2, 3, 4, 5, 1};
  // The single linear row picks out x2, so its value is 5.0, which lies on its upper bound 5.0
  // (UL, residual 0).
  double a[5] = {0.0, 1.0, 0.0, 0.0, 0.0};
  // Bounds equal to the infinite bound 1e20 that is passed in print as None.
  double bl[7] = {0.0, -1e20, -1.0, 0.0, 2.0, -1e20, 0.5};
  double bu[7] = {0.0, 1e20, 1.0, 1.0, 3.0, 5.0, 1e20};
  double c[1] = {-0.25};
  double clamda[7] = {9, 9, 9, 9, 9, 9, 9};
  // The first nactiv multipliers go to working-set rows and the rest to fixed variables through
  // kx. So 0.5 goes to clamda[5], the linear row, and 1e-12 goes to clamda[0], variable 1. Every
  // other clamda entry becomes 0.
  double rlamda[2] = {0.5, 1e-12};
  double featol[7] = {1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6};
  // Each residual is taken from the nearer bound and is negative when that bound is violated. For
  // variable 3 it is 1.0 - 1.5 = -0.5, for variable 4 it is 0.3 - 0 = 0.3, and for the nonlinear
  // constraint it is -0.25 - 0.5 = -0.75.
  double x[5] = {0.0, 5.0, 1.5, 0.3, 2.0};
  // Receives A x (here 5.0) when the table is asked to form it.
  double ax_work[1] = {0.0};
  // Starts at -1 so that the checks can see the final table set it to 0.
  int error_flag = -1;

  void run(int np, const char *name, Qel_PrintLevel level, const QelOptimiserOptions *opt, QelCallContext *comm,
           QelPrintRecord *rec, QelIterationStatus *st) {
    // Reports 12 major and 345 minor iterations, status 0, objective 1.75 and infinite bound 1e20.
    qel_sqp_final_table(np, name, level, 12, 345, nfree, 5, n, nclin, nctotl, 0, 1, 1.75, 1e20, nactiv, istate,
                        kactiv, kx, a, bl, bu, c, clamda, rlamda, featol, x, opt, comm, rec, st, &error_flag, ax_work);
  }
};

const char kTable[] =
    "\n"
    "\n"
    "Varbl State     Value      Lower Bound   Upper Bound    Lagr Mult    Residual\n"
    "V   1 A EQ   0.00000e+00   0.00000e+00   0.00000e+00   1.0000e-12   0.0000e+00\n"
    "V   2   FR   5.00000e+00      None          None                              \n"
    "V   3 I ++   1.50000e+00  -1.00000e+00   1.00000e+00   0.0000e+00  -5.0000e-01\n"
    "V   4   FR   3.00000e-01   0.00000e+00   1.00000e+00   0.0000e+00   3.0000e-01\n"
    "V   5 D FR   2.00000e+00   2.00000e+00   3.00000e+00   0.0000e+00   0.0000e+00\n"
    "\n"
    "\n"
    "L Con State     Value      Lower Bound   Upper Bound    Lagr Mult    Residual\n"
    "L   1   UL   5.00000e+00      None       5.00000e+00   5.0000e-01   0.0000e+00\n"
    "\n"
    "\n"
    "N Con State     Value      Lower Bound   Upper Bound    Lagr Mult    Residual\n"
    "N   1 I --  -2.50000e-01   5.00000e-01      None       0.0000e+00  -7.5000e-01\n";

// The print level decides separately whether the exit line and the table appear. The exit line
// quotes both counts when np is 1, and the name with the minor count when np is 0.
TEST(SqpPrint, FinalStatesAndTable) {
  const std::string np_exit = "Exit from NP problem after 12 major iterations, 345 minor iterations.\n";
  const std::string qp_exit = "Exit from QP subproblem problem after 345 iterations.\n";
  struct Case {
    int np;
    Qel_PrintLevel level;
    std::string expected;
  } cases[] = {
      {1, Qel_Soln_Iter, np_exit + kTable},
      {1, Qel_Soln, kTable},
      {0, Qel_Iter, qp_exit},
      {0, Qel_Iter_Long, qp_exit + kTable},
      {1, Qel_NoPrint, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.level);
    Output out;
    FinalState s;
    QelOptimiserOptions opt;
    qel_optimiser_options_init(&opt);
    QelCallContext comm{};
    QelIterationStatus st{};
    s.run(c.np, "QP subproblem", c.level, &opt, &comm, &out.rec, &st);
    EXPECT_EQ(s.error_flag, 0);
    // The final states and multipliers are set whatever the print level, including when nothing is
    // printed.
    const int expected_state[7] = {3, 0, -1, 0, 0, 2, -2};
    const double expected_clamda[7] = {1e-12, 0, 0, 0, 0, 0.5, 0};
    for (int j = 0; j < 7; ++j) {
      EXPECT_EQ(s.istate[j], expected_state[j]) << j;
      EXPECT_EQ(s.clamda[j], expected_clamda[j]) << j;
    }
    if (c.expected.empty())
      EXPECT_EQ(out.rec.opened, 0);
    else
      EXPECT_EQ(out.text(), c.expected);
  }
}

thread_local std::vector<std::string> seen_names;

// Also records the problem name, with "(null)" standing for a null pointer.
void record_final(const QelIterationStatus *st, QelCallContext *comm) {
  record(st, comm);
  seen_names.push_back(st->prob_name != nullptr ? st->prob_name : "(null)");
}

// The print function is called only at Qel_Soln and Qel_Soln_Iter_Full here. Qel_Iter,
// Qel_Iter_Long and Qel_NoPrint leave it uncalled.
TEST(SqpPrint, FinalResultThroughAPrintFunction) {
  struct Case {
    int np;
    Qel_PrintLevel level;
    bool called;
  } cases[] = {{1, Qel_Soln, true}, {0, Qel_Soln_Iter_Full, true}, {1, Qel_Iter, false}, {0, Qel_Iter_Long, false},
               {0, Qel_NoPrint, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.level);
    seen_status.clear();
    seen_comm.clear();
    seen_names.clear();
    FinalState s;
    QelOptimiserOptions opt;
    qel_optimiser_options_init(&opt);
    opt.print_fun = record_final;
    QelCallContext comm{};
    // A nonzero value shows that the call sees reserved2 cleared.
    comm.reserved2 = 7;
    QelIterationStatus st{};
    QelPrintRecord rec{};
    s.run(c.np, "FP", c.level, &opt, &comm, &rec, &st);
    EXPECT_EQ(s.istate[3], 0);  // the final states are set in every case
    if (!c.called) {
      EXPECT_TRUE(seen_status.empty());
      continue;
    }
    ASSERT_EQ(seen_status.size(), 1u);
    const QelIterationStatus &g = seen_status[0];
    const QelCallContext &during = seen_comm[0];
    // During the call exactly one solution flag is set: sqp_sol_prt for np 1, sol_prt for np 0.
    // Both are 0 again afterwards.
    EXPECT_EQ(during.sqp_sol_prt, c.np);
    EXPECT_EQ(during.sol_prt, 1 - c.np);
    EXPECT_EQ(during.it_prt, 0);
    EXPECT_EQ(during.maj_prt, 0);
    EXPECT_EQ(during.reserved2, 0);
    EXPECT_EQ(comm.sol_prt, 0);
    EXPECT_EQ(comm.sqp_sol_prt, 0);
    EXPECT_EQ(g.n, 5);
    EXPECT_EQ(g.x, s.x);
    EXPECT_EQ(g.f, 1.75);
    EXPECT_EQ(g.state, s.istate);
    EXPECT_EQ(g.iter, 345);
    EXPECT_EQ(g.nclin, 1);
    EXPECT_EQ(g.ncnlin, 1);
    EXPECT_EQ(g.lambda, s.clamda);
    EXPECT_EQ(g.feasible, 0);
    EXPECT_EQ(g.bl, s.bl);
    EXPECT_EQ(g.bu, s.bu);
    EXPECT_EQ(g.ax, s.ax_work);
    EXPECT_EQ(s.ax_work[0], 5.0);
    // With np 1 the status carries the nonlinear constraint values and no name. With np 0 it
    // carries the name, no constraint values, and end state Feasible for the name "FP".
    if (c.np == 1) {
      EXPECT_EQ(g.end_state, Qel_Optimal);
      EXPECT_EQ(g.c, s.c);
      EXPECT_EQ(seen_names[0], "(null)");
    } else {
      EXPECT_EQ(g.end_state, Qel_Feasible);
      EXPECT_EQ(g.c, nullptr);
      EXPECT_EQ(seen_names[0], "FP");
    }
  }
}

// The end state depends on np, the status and, for status 0 with np 0, on the name. "FP" gives
// Feasible where another name gives Optimal, and status 5 with np 1 or 6 with np 0 leaves it not
// set.
TEST(SqpPrint, EndStatesOfTheResults) {
  struct Case {
    int np;
    const char *name;
    int status;
    int end_state;
  } cases[] = {
      {1, "NP", 0, Qel_Optimal},        {1, "NP", 1, Qel_Not_Converged},  {1, "NP", 2, Qel_Infeasible},
      {1, "NP", 3, Qel_Infeasible},     {1, "NP", 4, Qel_Too_Many_Iter},  {1, "NP", 5, Qel_EndStateNotSet},
      {1, "NP", 6, Qel_Not_Kuhn_Tucker}, {1, "NP", 7, Qel_Deriv_Error},   {0, "FP", 0, Qel_Feasible},
      {0, "QP subproblem", 0, Qel_Optimal}, {0, "QP", 1, Qel_Weakmin},   {0, "QP", 2, Qel_Unbounded},
      {0, "QP", 3, Qel_Infeasible},     {0, "QP", 4, Qel_Too_Many_Iter},  {0, "QP", 5, Qel_Cycling},
      {0, "QP", 6, Qel_EndStateNotSet},
  };
  for (const auto &c : cases) {
    seen_status.clear();
    FinalState s;
    QelOptimiserOptions opt;
    qel_optimiser_options_init(&opt);
    opt.print_fun = record;
    QelCallContext comm{};
    QelIterationStatus st{};
    QelPrintRecord rec{};
    // A null A x work array leaves st.ax null.
    qel_sqp_final_table(c.np, c.name, Qel_Soln, 1, 1, s.nfree, 5, s.n, s.nclin, s.nctotl, c.status, 0, 0.0, 1e20,
                        s.nactiv, s.istate, s.kactiv, s.kx, s.a, s.bl, s.bu, s.c, s.clamda, s.rlamda, s.featol, s.x,
                        &opt, &comm, &rec, &st, &s.error_flag, nullptr);
    ASSERT_EQ(seen_status.size(), 1u);
    EXPECT_EQ(seen_status[0].end_state, c.end_state) << c.name << " " << c.status;
    EXPECT_EQ(seen_status[0].ax, nullptr);
  }
}

TEST(SqpPrint, CopyTextN) {
  // No terminator is present at first, so the string checks below rely on the copy writing one.
  char dst[4] = {'x', 'x', 'x', 'x'};
  // Copies the first n characters, terminates them and returns dst. n = 3 fills all four bytes of
  // dst.
  EXPECT_EQ(qel_copy_text_n(dst, "--++FRLL", 2), dst);
  EXPECT_STREQ(dst, "--");
  EXPECT_STREQ(qel_copy_text_n(dst, "FRLL", 3), "FRL");
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
