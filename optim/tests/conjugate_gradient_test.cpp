// The conjugate-gradient minimiser: minima of classic test problems against
// their known minima and scipy's conjugate-gradient minimiser, the option
// checks and their messages, user stops, the end states, the printed
// option list and iteration report, and the pieces of the iteration.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "optim/internal.h"
#include "optim/tests/conjugate_gradient_reference.h"
#include "optim/tests/working_directory.h"
#include "testing.h"
#include "testing/failure_table.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using qel::testing::check_failures;
using qel::testing::illegal_parameter;
using qel::testing::read_file;
using qel::testing::set;
using qel::testing::TempDir;

// The library's machine precision, 2^-53 (1 + 2^-52).
const double kEps = std::ldexp(1.0, -53) * (1.0 + std::ldexp(1.0, -52));

// What the test objectives share through comm->user[0].
struct Problem {
  const char *name = "quadratic";
  int calls = 0;
  int stop_at = -1;       // the call that sets flag -3
  double grad_sign = 1.0;  // -1: a gradient of the wrong sign
  std::vector<int> flags_seen;
};

Problem *problem_of(QelCallContext *comm) { return static_cast<Problem *>(comm->user[0]); }

void evaluate(const char *name, const double *x, double *f, double *g) {
  if (std::strcmp(name, "rosenbrock") == 0) {
    *f = 100.0 * std::pow(x[1] - x[0] * x[0], 2) + std::pow(1.0 - x[0], 2);
    g[0] = -400.0 * x[0] * (x[1] - x[0] * x[0]) - 2.0 * (1.0 - x[0]);
    g[1] = 200.0 * (x[1] - x[0] * x[0]);
  } else if (std::strcmp(name, "wood") == 0) {
    const double a = x[0], b = x[1], c = x[2], d = x[3];
    *f = 100 * std::pow(b - a * a, 2) + std::pow(1 - a, 2) + 90 * std::pow(d - c * c, 2) + std::pow(1 - c, 2) +
         10.1 * (std::pow(b - 1, 2) + std::pow(d - 1, 2)) + 19.8 * (b - 1) * (d - 1);
    g[0] = -400 * a * (b - a * a) - 2 * (1 - a);
    g[1] = 200 * (b - a * a) + 20.2 * (b - 1) + 19.8 * (d - 1);
    g[2] = -360 * c * (d - c * c) - 2 * (1 - c);
    g[3] = 180 * (d - c * c) + 20.2 * (d - 1) + 19.8 * (b - 1);
  } else if (std::strcmp(name, "powell") == 0) {
    const double a = x[0], b = x[1], c = x[2], d = x[3];
    *f = std::pow(a + 10 * b, 2) + 5 * std::pow(c - d, 2) + std::pow(b - 2 * c, 4) + 10 * std::pow(a - d, 4);
    g[0] = 2 * (a + 10 * b) + 40 * std::pow(a - d, 3);
    g[1] = 20 * (a + 10 * b) + 4 * std::pow(b - 2 * c, 3);
    g[2] = 10 * (c - d) - 8 * std::pow(b - 2 * c, 3);
    g[3] = -10 * (c - d) - 40 * std::pow(a - d, 3);
  } else if (std::strcmp(name, "quadratic") == 0) {
    // 0.5 x'Ax - b'x with A = [[4,1,0],[1,3,-1],[0,-1,2]], b = (1,2,3).
    const double ax[3] = {4 * x[0] + x[1], x[0] + 3 * x[1] - x[2], -x[1] + 2 * x[2]};
    *f = 0.5 * (x[0] * ax[0] + x[1] * ax[1] + x[2] * ax[2]) - (x[0] + 2 * x[1] + 3 * x[2]);
    g[0] = ax[0] - 1;
    g[1] = ax[1] - 2;
    g[2] = ax[2] - 3;
  } else {  // "sphere": sum of squares, any n up to 4
    *f = 0.0;
    for (int i = 0; i < 4; ++i) g[i] = 0.0;
  }
}

void objective(int n, const double x[], double *objf, double g[], QelCallContext *comm) {
  Problem *p = problem_of(comm);
  p->flags_seen.push_back(comm->flag);
  if (++p->calls == p->stop_at) {
    comm->flag = -3;
    return;
  }
  if (std::strcmp(p->name, "sphere") == 0) {
    *objf = 0.0;
    for (int i = 0; i < n; ++i) {
      *objf += x[i] * x[i];
      g[i] = 2.0 * x[i];
    }
  } else {
    evaluate(p->name, x, objf, g);
  }
  for (int i = 0; i < n; ++i) g[i] *= p->grad_sign;
}

QelOptimiserOptions quiet_options() {
  QelOptimiserOptions o;
  qel_optimiser_options_init(&o);
  o.list = 0;
  o.print_level = Qel_NoPrint;
  o.print_gcheck = 0;
  return o;
}

struct Outcome {
  std::vector<double> x;
  std::vector<double> g;
  double f = 0.0;
  QelErrorRecord fail{};
  QelCallContext comm{};
  int calls = 0;
};

Outcome run(Problem &p, const double *start, int n, QelOptimiserOptions *o) {
  Outcome r;
  r.x.assign(start, start + n);
  r.g.assign(n, 0.0);
  r.comm.user[0] = &p;
  e04dgc(n, objective, r.x.data(), &r.f, r.g.data(), o, &r.comm, &r.fail);
  r.calls = p.calls;
  return r;
}

// Each problem from its classic start, with the iteration limit raised, to
// the known minimum; scipy's conjugate-gradient minimiser reaches the same.
// The bounds follow the default optimality tolerance (about 5e-12 on f,
// its square root on x), except for Powell's function, whose singular
// Hessian at the minimum leaves x known only to about f^(1/4).
TEST(ConjugateGradient, ClassicProblemsReachTheirKnownMinima) {
  for (const auto &c : reference::kCgMinimumCases) {
    SCOPED_TRACE(c.problem);
    Problem p;
    p.name = c.problem;
    QelOptimiserOptions o = quiet_options();
    o.max_iter = 2000;
    const Outcome r = run(p, c.start, c.n, &o);
    EXPECT_EQ(r.fail.code, 0) << r.fail.message;
    const bool singular = std::strcmp(c.problem, "powell") == 0;
    const double xtol = singular ? 2e-3 : 1e-5, ftol = singular ? 1e-11 : 1e-10;
    for (int i = 0; i < c.n; ++i) {
      EXPECT_NEAR(r.x[i], c.x_min[i], xtol) << "x[" << i << "]";
      EXPECT_NEAR(r.x[i], c.x_scipy[i], xtol) << "x[" << i << "] against scipy";
    }
    EXPECT_NEAR(r.f, c.f_min, ftol * (1.0 + std::fabs(c.f_min)));
    EXPECT_NEAR(r.f, c.f_scipy, ftol * (1.0 + std::fabs(c.f_min)));
    // The counts come back in the caller's record and match the calls.
    EXPECT_EQ(o.nf, r.calls);
    EXPECT_EQ(r.comm.nf, r.calls);
    EXPECT_GT(o.iter, 0);
    EXPECT_STREQ(o.name, "e04dgc");
    // The gradient returned is the one at the final point.
    double f = 0, g[4] = {};
    evaluate(c.problem, r.x.data(), &f, g);
    for (int i = 0; i < c.n; ++i) EXPECT_EQ(r.g[i], g[i]);
    EXPECT_EQ(r.f, f);
  }
}

// Under the default limit max(50, 5n) Wood's function is not solved from
// its classic start: the warning names the iterations performed, and x is
// the best point found.
TEST(ConjugateGradient, DefaultIterationLimitStopsWoodWithTheWarning) {
  Problem p;
  p.name = "wood";
  QelOptimiserOptions o = quiet_options();
  const double start[4] = {-3, -1, -3, -1};
  const Outcome r = run(p, start, 4, &o);
  EXPECT_EQ(r.fail.code, QW_TOO_MANY_ITER);
  EXPECT_STREQ(r.fail.message, "QW_TOO_MANY_ITER:\n  The maximum number of iterations, 50, have been performed.");
  EXPECT_EQ(o.iter, 50);
  double f = 0, g[4];
  evaluate("wood", r.x.data(), &f, g);
  EXPECT_EQ(r.f, f);
  EXPECT_LT(r.f, 19192.0);  // below the value at the start
}

// Null options and a null call context: the defaults, the option list on
// standard output, and the minimum.  The objective sees flag 2.
TEST(ConjugateGradient, NullOptionsAndNullContext) {
  static Problem *current = nullptr;
  Problem p;
  current = &p;
  auto fn = [](int n, const double x[], double *objf, double g[], QelCallContext *comm) {
    comm->user[0] = current;
    objective(n, x, objf, g, comm);
  };
  double x[3] = {0, 0, 0}, g[3], f;
  QelErrorRecord fail{};
  qel::testing::Capture captured(STDOUT_FILENO);
  e04dgc(3, fn, x, &f, g, nullptr, nullptr, &fail);
  const std::string out = captured.text();
  EXPECT_EQ(fail.code, 0) << fail.message;
  EXPECT_NE(out.find("\nParameters to e04dgc\n"), std::string::npos);
  EXPECT_NE(out.find("max_iter................        50\n"), std::string::npos);
  EXPECT_NE(out.find("\nOptimal solution found.\n"), std::string::npos);
  const double xmin[3] = {-1.0 / 9.0, 13.0 / 9.0, 20.0 / 9.0};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], xmin[i], 1e-5);
}

// Every option check, in its order, with its message; nothing but the
// record is touched.
TEST(ConjugateGradient, OptionChecksAndTheirMessages) {
  using Options = QelOptimiserOptions;
  char eps_text[64];
  std::snprintf(eps_text, sizeof eps_text, "%g", kEps);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  check_failures(
      quiet_options(),
      [](Options &o) {
        o.nf = 12345;
        Problem p;
        const double start[3] = {0.5, 0.5, 0.5};
        Outcome r = run(p, start, 3, &o);
        EXPECT_EQ(r.calls, 0);
        EXPECT_EQ(r.x[0], 0.5);
        EXPECT_EQ(o.nf, 12345);
        return r.fail;
      },
      {
          {[](Options &o) { o.marker2 = 0; },
           {QE_OPT_NOT_INIT, "QE_OPT_NOT_INIT:\n  Options structure not initialized."}},
          {set(&Options::print_level, Qel_Soln_Iter_Const), {QE_BAD_PARAM, illegal_parameter("options.print_level")}},
          {set(&Options::print_level, Qel_Soln_Iter_Full), {QE_BAD_PARAM, illegal_parameter("options.print_level")}},
          {set(&Options::verify_grad, Qel_CheckCon), {QE_BAD_PARAM, illegal_parameter("options.verify_grad")}},
          {set(&Options::max_iter, -1),
           {QE_INVALID_INT_RANGE_1,
            "QE_INVALID_INT_RANGE_1:\n  Value -1 given to options.max_iter is not valid.\n"
            "  Correct range is max_iter >=  0."}},
          {set(&Options::max_line_step, 0.0),
           {QE_INVALID_REAL_RANGE_F,
            "QE_INVALID_REAL_RANGE_F:\n  Value 0 given to options.max_line_step is not "
            "valid.\n  Correct range is max_line_step > 0."}},
          {set(&Options::max_line_step, nan), {QE_INVALID_REAL_RANGE_F}},
          {set(&Options::f_prec, 1.0),
           {QE_INVALID_REAL_RANGE_EF, std::string("QE_INVALID_REAL_RANGE_EF:\n  Value 1 given to options.f_prec is "
                                                  "not valid.\n  Correct range is ") +
                                          eps_text + " <= f_prec < 1."}},
          {set(&Options::f_prec, nan), {QE_INVALID_REAL_RANGE_EF}},
          {set(&Options::linesearch_tol, 1.0),
           {QE_INVALID_REAL_RANGE_FF,
            "QE_INVALID_REAL_RANGE_FF:\n  Value 1 given to options.linesearch_tol is not "
            "valid.\n  Correct range is 0 <= linesearch_tol < 1."}},
          {set(&Options::f_prec, 1e-6).set(&Options::optim_tol, 1e-7),
           {QE_INVALID_REAL_RANGE_EF,
            "QE_INVALID_REAL_RANGE_EF:\n  Value 1e-07 given to options.optim_tol is not "
            "valid.\n  Correct range is 1e-06 <= optim_tol < 1."}},
          {set(&Options::optim_tol, 1.0), {QE_INVALID_REAL_RANGE_EF}},
          {[](Options &o) { std::strcpy(o.outfile, "stdin"); },
           {QE_NOT_APPEND_FILE, "QE_NOT_APPEND_FILE:\n  Cannot open file stdin for appending."}},
          {[](Options &o) { std::memset(o.outfile, 'a', sizeof o.outfile); }, {QE_NOT_APPEND_FILE}},
      });
  // n below 1.
  QelErrorRecord fail{};
  double x[1] = {1}, g[1] = {7}, f = 7;
  e04dgc(0, objective, x, &f, g, nullptr, nullptr, &fail);
  EXPECT_EQ(fail.code, QE_INT_ARG_LT);
  EXPECT_STREQ(fail.message, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0.");
  EXPECT_EQ(g[0], 7.0);
  EXPECT_EQ(f, 7.0);
}

// Values at the edge of their ranges are accepted.
TEST(ConjugateGradient, OptionValuesAtTheEdgesAreAccepted) {
  QelOptimiserOptions o = quiet_options();
  o.f_prec = kEps;
  o.linesearch_tol = 0.0;
  o.max_iter = 500;
  Problem p;
  const double start[3] = {0, 0, 0};
  const Outcome r = run(p, start, 3, &o);
  // Tolerances this tight may end at the minimum without a further
  // improvement; either way the values were taken.
  EXPECT_TRUE(r.fail.code == 0 || r.fail.code == QW_NO_IMPROVEMENT) << r.fail.message;
  EXPECT_NEAR(r.x[2], 20.0 / 9.0, 1e-6);
}

// A user stop in the iteration, and during the derivative check before it:
// the flag is reported with its value in errnum; the check's stop makes no
// iteration.
TEST(ConjugateGradient, UserStopIsReportedWithTheFlag) {
  for (bool check : {false, true}) {
    SCOPED_TRACE(check ? "in the check" : "in the iteration");
    QelOptimiserOptions o = quiet_options();
    o.verify_grad = check ? Qel_SimpleCheck : Qel_NoCheck;
    Problem p;
    p.name = "rosenbrock";
    p.stop_at = check ? 2 : 6;
    const double start[2] = {-1.2, 1.0};
    const Outcome r = run(p, start, 2, &o);
    EXPECT_EQ(r.fail.code, QE_USER_STOP);
    EXPECT_STREQ(r.fail.message, "QE_USER_STOP:\n  User requested termination, user flag value = -3.");
    EXPECT_EQ(r.fail.errnum, -3);
    EXPECT_EQ(r.calls, p.stop_at);
    EXPECT_EQ(o.nf, p.stop_at);
    if (check) {
      EXPECT_EQ(o.iter, 0);
    }
  }
}

// The end states: no iterations allowed, a gradient too small at the start,
// a gradient of the wrong sign (caught by the check, or by the line search
// without it), and a step bound below the search's tolerance.
TEST(ConjugateGradient, EndStatesAndTheirCodes) {
  struct Case {
    const char *what;
    const char *problem;
    double start;
    int max_iter;
    Qel_GradientCheck check;
    double sign;
    double max_line_step;
    int code;
  };
  const Case cases[] = {
      {"max_iter 0", "quadratic", 0.0, 0, Qel_NoCheck, 1.0, -11111.0, QW_TOO_MANY_ITER},
      {"at the minimum", "sphere", 0.0, 0, Qel_NoCheck, 1.0, -11111.0, QE_GRAD_TOO_SMALL},
      {"wrong sign, checked", "quadratic", 5.0, -11111, Qel_SimpleCheck, -1.0, -11111.0, QE_DERIV_ERRORS},
      // Unchecked, the direction is still downhill by the gradient given,
      // but every trial step raises the function.
      {"wrong sign, unchecked", "quadratic", 5.0, -11111, Qel_NoCheck, -1.0, -11111.0, QW_NO_IMPROVEMENT},
      {"tiny step bound", "quadratic", 0.0, -11111, Qel_NoCheck, 1.0, 1e-300, QW_STEP_BOUND_TOO_SMALL},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QelOptimiserOptions o = quiet_options();
    o.max_iter = c.max_iter;
    o.verify_grad = c.check;
    o.max_line_step = c.max_line_step;
    Problem p;
    p.name = c.problem;
    p.grad_sign = c.sign;
    const double start[3] = {c.start, c.start, c.start};
    const Outcome r = run(p, start, 3, &o);
    EXPECT_EQ(r.fail.code, c.code) << r.fail.message;
  }
  // max_iter 0: zero iterations in the message.
  QelOptimiserOptions o = quiet_options();
  o.max_iter = 0;
  Problem p;
  const double start[3] = {0, 0, 0};
  const Outcome r = run(p, start, 3, &o);
  EXPECT_STREQ(r.fail.message, "QW_TOO_MANY_ITER:\n  The maximum number of iterations, 0, have been performed.");
}

// The printed option list, iteration report and final result, written to a
// file.  The list and the report's frame are fixed texts; each iteration
// line has its format; the final solution shows the known minimum.
TEST(ConjugateGradient, PrintedListAndIterationReport) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string file = dir.path() + "/report.txt";
  QelOptimiserOptions o;
  qel_optimiser_options_init(&o);
  std::strcpy(o.outfile, file.c_str());
  o.verify_grad = Qel_NoCheck;
  o.max_iter = 100;
  o.optim_tol = 1e-10;
  Problem p;
  const double start[3] = {0, 0, 0};
  const Outcome r = run(p, start, 3, &o);
  ASSERT_EQ(r.fail.code, 0) << r.fail.message;
  const std::string text = read_file(file);

  char prec[3][32];
  std::snprintf(prec[0], sizeof prec[0], "%9.2e", kEps);
  std::snprintf(prec[1], sizeof prec[1], "%9.2e", std::pow(kEps, 0.9));
  char outfile_line[600];
  std::snprintf(outfile_line, sizeof outfile_line, "outfile................. %9s\n", file.c_str());
  const std::string list = std::string("\nParameters to e04dgc\n--------------------\n\n") +
                           "Number of variables...........   3\n\n"
                           "max_line_step...........  1.00e+10    machine precision....... " + prec[0] + "\n"
                           "optim_tol...............  1.00e-10    linesearch_tol..........  9.00e-01\n" +
                           std::string(34, ' ') + "    f_prec.................. " + prec[1] + "\n" +
                           "verify_grad.........   Qel_NoCheck    max_iter................       100\n"
                           "print_level......... Qel_Soln_Iter    print_gcheck............      TRUE\n" +
                           outfile_line;
  ASSERT_EQ(text.substr(0, list.size()), list);

  const std::string head =
      "\nResults from e04dgc:\n-------------------\n\nIteration results:\n"
      "\n  Itn  Nfun   Objective   Norm g   Norm x   Norm (x(k-1)-x(k))   Step\n";
  ASSERT_EQ(text.substr(list.size(), head.size()), head);
  std::string rest = text.substr(list.size() + head.size());
  const std::string first = "   0     1    0.0000e+00  3.7e+00  0.0e+00\n";
  ASSERT_EQ(rest.substr(0, first.size()), first);
  rest = rest.substr(first.size());
  // "%4ld %5ld  %12.4e %8.1e %8.1e     %9.1e      %9.1e\n": 72 characters.
  const std::regex iteration(R"( *\d+ +\d+ +-?\d\.\d{4}e[+-]\d\d( +\d\.\de[+-]\d\d){4}\n)");
  int lines = 0;
  std::smatch m;
  while (std::regex_search(rest, m, iteration, std::regex_constants::match_continuous)) {
    EXPECT_EQ(m.length(0), 72) << m.str(0);
    rest = m.suffix();
    ++lines;
  }
  EXPECT_EQ(lines, o.iter);
  char tail[1024];
  std::snprintf(tail, sizeof tail,
                "\nFinal solution:\n\n Variable         x                g\n"
                "    1        -1.1111e-01     %12.4e\n    2         1.4444e+00     %12.4e\n"
                "    3         2.2222e+00     %12.4e\n\nFinal objective function value = -4.7222222e+00.\n"
                "\nExit after %d iterations and %d function evaluations.\n\nOptimal solution found.\n",
                r.g[0], r.g[1], r.g[2], o.iter, o.nf);
  EXPECT_EQ(rest, tail);
}

// A write error of the printed output ends the run at the option list:
// no evaluation, the error reported with the file's name (the buffered
// text fails when the file is closed).
TEST(ConjugateGradient, WriteErrorOfThePrintedOutputIsReported) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no full device (/dev/full) that a file can be opened on";
#endif
  QelOptimiserOptions o;
  qel_optimiser_options_init(&o);
  std::strcpy(o.outfile, "/dev/full");
  Problem p;
  const double start[3] = {0, 0, 0};
  const Outcome r = run(p, start, 3, &o);
  EXPECT_EQ(r.fail.code, QE_NOT_CLOSE_FILE);
  EXPECT_STREQ(r.fail.message, "QE_NOT_CLOSE_FILE:\n  Cannot close file /dev/full.");
  EXPECT_EQ(r.calls, 0);
}

// A print function replaces the printed report: one call per iteration
// line (it_prt) and one for the result (sol_prt).
TEST(ConjugateGradient, PrintFunctionReceivesIterationsAndResult) {
  struct Seen {
    int lines = 0, results = 0, last_iter = -1;
    double last_f = 0;
  };
  static Seen seen;
  seen = Seen{};
  QelOptimiserOptions o = quiet_options();
  o.print_level = Qel_Soln_Iter;
  o.verify_grad = Qel_NoCheck;
  o.print_fun = [](const QelIterationStatus *st, QelCallContext *comm) {
    EXPECT_EQ(st->n, 3);
    if (comm->it_prt) {
      EXPECT_EQ(st->iter, seen.lines);
      ++seen.lines;
    }
    if (comm->sol_prt) {
      ++seen.results;
      seen.last_iter = st->iter;
      seen.last_f = st->f;
    }
  };
  Problem p;
  const double start[3] = {0, 0, 0};
  const Outcome r = run(p, start, 3, &o);
  ASSERT_EQ(r.fail.code, 0);
  EXPECT_EQ(seen.lines, o.iter + 1);
  EXPECT_EQ(seen.results, 1);
  EXPECT_EQ(seen.last_iter, o.iter);
  EXPECT_EQ(seen.last_f, r.f);
}

// With debug on from iteration 0 the iteration, the preconditioner and the
// line search write their traces into the debug file.
TEST(ConjugateGradient, DebugTraceGoesToTheDebugFile) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  WorkingDirectory wd(dir.path());
  QelOptimiserOptions o = quiet_options();
  o.verify_grad = Qel_NoCheck;
  o.debug = 1;
  o.debug_iter = 0;
  Problem p;
  p.name = "rosenbrock";
  const double start[2] = {-1.2, 1.0};
  const Outcome r = run(p, start, 2, &o);
  EXPECT_EQ(r.fail.code, 0);
  const std::string trace = read_file("QelDebug_file");
  for (const char *piece : {"e04dgz:\n  iter =  0  icycle =  1", "e04dgy: n element vector hnew is\n",
                            "e04dgx: n element vector hjp1v is\n", "\nalfmax = ", "*alfa = ", "imprvd = ",
                            "_________________________________________________________\n"})
    EXPECT_NE(trace.find(piece), std::string::npos) << piece;
  // A debug value other than 1 leaves it off.
  std::remove("QelDebug_file");
  o.debug = 2;
  Problem q;
  q.name = "rosenbrock";
  run(q, start, 2, &o);
  EXPECT_EQ(read_file("QelDebug_file"), "");
}

// The first trial step: the unit step without an estimate of the minimum,
// else twice the expected decrease over the slope, at most the cap.
TEST(ConjugateGradient, InitialStep) {
  struct Case {
    double f, f_est, gtp, cap, step;
  };
  const Case cases[] = {
      {5.0, kOptUnsetReal, -4.0, 10.0, 1.0},   // no estimate
      {5.0, 3.0, -8.0, 10.0, 0.5},             // 2 (5 - 3) / 8
      {5.0, 3.0, -2.0, 10.0, 1.0},             // -gtp < 2e
      {5.0, 5.0, -8.0, 10.0, 1.0},             // e = 0
      {5.0, kOptUnsetReal, -4.0, 0.25, 0.25},  // capped
      {5.0, std::numeric_limits<double>::quiet_NaN(), -4.0, 10.0, 1.0},
  };
  for (const Case &c : cases) EXPECT_EQ(qel_cg_initial_step(c.f, c.f_est, c.gtp, c.cap), c.step) << c.f_est;
}

TEST(ConjugateGradient, ConvergenceTest) {
  // gnorm below epsaf alone suffices.
  EXPECT_TRUE(qel_cg_converged(1.0, 2.0, 1.0, 1.0, 1e-3, 1e-2, 1e-6, 1.0, 1e-9, 1e-8));
  // All three conditions.
  EXPECT_TRUE(qel_cg_converged(1.0, 1.0 + 1e-7, 1e-4, 1.0, 1e-3, 1e-2, 1e-6, 1.0, 1e-3, 1e-12));
  EXPECT_FALSE(qel_cg_converged(1.0, 1.0 + 1e-5, 1e-4, 1.0, 1e-3, 1e-2, 1e-6, 1.0, 1e-3, 1e-12));
  EXPECT_FALSE(qel_cg_converged(1.0, 1.0 + 1e-7, 1e-2, 1.0, 1e-3, 1e-2, 1e-6, 1.0, 1e-3, 1e-12));
  EXPECT_FALSE(qel_cg_converged(1.0, 1.0 + 1e-7, 1e-4, 1.0, 1e-3, 1e-2, 1e-6, 1.0, 1e-1, 1e-12));
}

// One BFGS update of the inverse-Hessian approximation applied to a vector,
// against the explicit update of the matrix H = diag(h):
// H+ = (I - s y'/y's) H (I - y s'/y's) + s s'/y's.
TEST(ConjugateGradient, BfgsUpdateOfAVector) {
  const int n = 3;
  const double h[3] = {2.0, 0.5, 1.5}, s[3] = {0.3, -1.0, 0.7}, y[3] = {1.1, -0.4, 0.9}, v[3] = {0.2, 1.3, -0.8};
  double hv[3], hy[3];
  for (int i = 0; i < n; ++i) {
    hv[i] = h[i] * v[i];
    hy[i] = h[i] * y[i];
  }
  auto dot = [](const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  const double ys = dot(y, s);
  double hplus[3][3];
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double sum = 0.0;
      for (int k = 0; k < n; ++k) {
        const double left = (i == k ? 1.0 : 0.0) - s[i] * y[k] / ys;
        for (int l = 0; l < n; ++l) {
          const double right = (l == j ? 1.0 : 0.0) - y[l] * s[j] / ys;
          sum += left * (k == l ? h[k] : 0.0) * right;
        }
      }
      hplus[i][j] = sum + s[i] * s[j] / ys;
    }
  double out[3];
  e04dgx(n, 1.0, s, hv, hy, ys, dot(y, hy), dot(s, v), dot(hy, v), out, false);
  for (int i = 0; i < n; ++i) {
    const double expect = hplus[i][0] * v[0] + hplus[i][1] * v[1] + hplus[i][2] * v[2];
    EXPECT_NEAR(out[i], expect, 1e-14 * (1.0 + std::fabs(expect)));
  }
}

// The diagonal preconditioner: the diagonal BFGS update, a negative
// element kept at its old value, and the condition number brought to
// 0.01 / (sqrt(n) eps).
TEST(ConjugateGradient, DiagonalPreconditionerUpdate) {
  const double dold[2] = {1.0, 1.0}, p[2] = {-1.0, -2.0}, y[2] = {3.0, 1.0}, gold[2] = {1.0, 1.0};
  double d[2];
  e04dgy(2, d, dold, 0.5, p, y, gold, false);
  // y'p = -5, gold'p = -3: c_i = 1 + y_i^2 / (0.5 * -5) + 1 / -3.
  EXPECT_EQ(d[0], 1.0);  // 1 - 3.6 - 1/3 < 0: kept
  EXPECT_NEAR(d[1], 1.0 - 0.4 - 1.0 / 3.0, 1e-15);

  const double eps = kEps;
  const double limit = 0.01 / (std::sqrt(2.0) * eps);
  const double big[2] = {1e300, 1.0}, small_y[2] = {1e-3, 0.0}, py[2] = {1.0, 1.0};
  e04dgy(2, d, big, 1.0, py, small_y, py, false);
  // The ratio of about 1e300 exceeds the limit and is brought to it.
  EXPECT_NEAR(d[0] / d[1], limit, 1e-9 * limit);
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
