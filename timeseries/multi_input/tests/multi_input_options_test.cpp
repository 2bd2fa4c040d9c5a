// Options and printed output of the multi-input models: defaults written
// back into an unset record, the option lists of g13bec and g13bjc written
// to a file and compared with the lines they must produce, the monitoring
// and parameter lines, the result block, a caller's print function in
// place of the printing, and the outfile refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/enum_values.h"
#include "testing.h"
#include "timeseries/multi_input/internal.h"
#include "timeseries/qel_g13.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::read_file;
using qel::testing::TempDir;

// The caller's record with its outfile in a fresh directory.
struct Printed {
  // Declared before file, so the directory exists when the member initializer below asks it for a
  // path; members are built in declaration order.
  TempDir dir;
  std::string file = dir.file("g13.txt");
  QelTsaOptions options{};
  // g13bxc runs first because it resets outfile to an empty string; copying the path in afterwards
  // makes every printing call below append to this file.
  Printed() {
    g13bxc(&options);
    std::strcpy(options.outfile, file.c_str());
  }
  // Reads the whole file on each call, so a later call also sees lines appended since the previous
  // read.
  std::string text() const { return read_file(file); }
};

// With nseries 2, qel_g13bec_options writes its defaults back into the caller's record but leaves
// print_level there unset; only the local copy resolves it to Qel_Soln. list is still 1 from
// g13bxc, so the option list is printed.
TEST(TsaPrinting, DefaultsWrittenBackAndOptionListOfG13bec) {
  Printed p;
  QelTsaOptions local;
  QelPrintRecord print;
  QelErrorRecord fail{};
  ASSERT_TRUE(qel::qel_g13bec_options(&fail, &local, &p.options, &print, 2));
  EXPECT_EQ(fail.code, 0);
  EXPECT_STREQ(p.options.name, "g13bec");
  EXPECT_EQ(p.options.criteria, Qel_Exact);
  EXPECT_EQ(p.options.max_iter, 50);
  EXPECT_EQ(p.options.alpha, 0.01);
  EXPECT_EQ(p.options.beta, 10.0);
  EXPECT_EQ(p.options.delta, 1000.0);
  EXPECT_EQ(p.options.gamma, 1.0e-7);  // 100 eps is below 1e-7
  EXPECT_EQ(p.options.print_level, Qel_PrintNotSet);
  EXPECT_EQ(local.print_level, Qel_Soln);
  EXPECT_STREQ(print.chapter, "G13");
  // Each name is padded with dots to a fixed width before its value. The outfile line appears
  // because the resolved level is not Qel_NoPrint.
  const std::string expected = std::string("\nParameters to g13bec\n____________________\n\n") +
                               "nseries......................   2\n\n" +
                               "criteria............... Qel_Exact    cfixed..................... FALSE\n" +
                               "alpha................... 1.00e-02    beta.................... 1.00e+01\n" +
                               "delta................... 1.00e+03    gamma................... 1.00e-07\n" +
                               "print_level............. Qel_Soln\n" + "outfile................ " + p.file +
                               "\n\n";
  EXPECT_EQ(p.text(), expected);
}

// Three blocks: a caller's settings copied into the local record and listed; the effect of
// Qel_NoPrint and of list 0; and the shorter list of g13bjc.
TEST(TsaPrinting, CallersOptionsTakenAndListedForG13bjc) {
  {
    Printed p;
    p.options.cfixed = 1;
    p.options.criteria = Qel_Marginal;
    p.options.max_iter = 7;
    p.options.alpha = 0.5;
    p.options.print_level = Qel_Soln_Iter_Full;
    p.options.list = 1;
    QelTsaOptions local;
    QelPrintRecord print;
    QelErrorRecord fail{};
    ASSERT_TRUE(qel::qel_g13bec_options(&fail, &local, &p.options, &print, 3));
    EXPECT_EQ(local.criteria, Qel_Marginal);
    EXPECT_EQ(local.max_iter, 7);
    EXPECT_EQ(local.alpha, 0.5);
    EXPECT_EQ(local.cfixed, 1);
    EXPECT_EQ(p.options.criteria, Qel_Marginal);
    const std::string text = p.text();
    // The field width is fixed, so the longer value Qel_Marginal gets fewer dots than Qel_Exact
    // gets in the previous test.
    EXPECT_NE(text.find("criteria............ Qel_Marginal    cfixed...................... TRUE\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("alpha................... 5.00e-01"), std::string::npos) << text;
    EXPECT_NE(text.find("print_level... Qel_Soln_Iter_Full\n"), std::string::npos) << text;
  }
  {
    // Qel_NoPrint: the outfile line is left out; list 0: nothing at all.
    Printed p;
    p.options.print_level = Qel_NoPrint;
    QelTsaOptions local;
    QelPrintRecord print;
    QelErrorRecord fail{};
    ASSERT_TRUE(qel::qel_g13bec_options(&fail, &local, &p.options, &print, 1));
    EXPECT_EQ(p.text().find("outfile"), std::string::npos);
    EXPECT_NE(p.text().find("print_level.......... Qel_NoPrint\n"), std::string::npos) << p.text();
    // A second record with list 0, reusing the same local, print and fail records; it must leave
    // its file empty.
    Printed quiet;
    quiet.options.list = 0;
    ASSERT_TRUE(qel::qel_g13bec_options(&fail, &local, &quiet.options, &print, 1));
    EXPECT_EQ(quiet.text(), "");
  }
  {
    Printed p;
    p.options.cfixed = 1;
    // -11111 is the unset value from g13bxc. Set explicitly here, it shows that g13bjc's options,
    // unlike g13bec's, write no defaults back.
    p.options.max_iter = -11111;
    QelTsaOptions local;
    QelPrintRecord print;
    QelErrorRecord fail{};
    ASSERT_TRUE(qel::qel_g13bjc_options(&fail, &local, &p.options, &print, 2));
    EXPECT_STREQ(p.options.name, "g13bjc");
    EXPECT_EQ(p.options.max_iter, -11111);  // nothing else is written back
    EXPECT_EQ(p.options.criteria, Qel_CriteriaNotSet);
    // g13bjc's list holds only nseries, cfixed and outfile; no criteria or optimiser lines appear.
    EXPECT_EQ(p.text(), std::string("\nParameters to g13bjc\n____________________\n\n") +
                            "nseries......................   2\n\n" + "cfixed...................... TRUE\n" +
                            "outfile................ " + p.file + "\n\n");
  }
}

struct StatusFixture {
  double para[3] = {0.5, 1.25, 3.0};
  double sd[3] = {0.1, 0.25, 0.0};
  int kind[3] = {1, 6, 8};
  int series[3] = {0, 1, 0};
  QelTsaStatus st{3, 12.5, 13.75, para, sd, 27.0, 3, 2, kind, series};
};

TEST(TsaPrinting, MonitoringAndResultBlock) {
  Printed p;
  p.options.print_level = Qel_Soln_Iter_Full;
  p.options.list = 0;
  QelTsaOptions local;
  QelPrintRecord print;
  QelErrorRecord fail{};
  ASSERT_TRUE(qel::qel_g13bec_options(&fail, &local, &p.options, &print, 2));
  // Set after the options call, so the result block reports 4 iterations while the monitoring line
  // takes its Iter of 3 from the status.
  local.iter = 4;
  StatusFixture f;
  QelCallContext comm{};
  // Monitoring sets comm.it_prt to 1; the result call then sets sol_prt, and that flag is what
  // stops later monitoring.
  qel::qel_tsa_monitor(&local, &print, &comm, &f.st);
  EXPECT_EQ(comm.it_prt, 1);
  qel::qel_tsa_result(&local, &print, &comm, &f.st);
  EXPECT_EQ(comm.sol_prt, 1);
  EXPECT_EQ(print.error, 0);
  const std::string expected = std::string("Iter =   3     Residual =   1.250000e+01     Objf =   1.375000e+01\n") +
                               "\nphi                     5.000000e-01\n" +
                               "omega      series   1   1.250000e+00\n" +
                               "constant                3.000000e+00\n\n" +
                               "\n\nThe number of iterations carried out is    4\n\n" +
                               "The final values of the parameters and their standard deviations are\n\n"
                               "   i            para[i]                 sd\n" +
                               "   1            0.500000            0.100000\n" +
                               "   2            1.250000            0.250000\n" +
                               "   3            3.000000            0.000000\n" +
                               "\n\nThe residual sum of squares =     1.250000e+01\n\n" +
                               "The objective function =     1.375000e+01\n\n" + "The degrees of freedom =    27.00\n";
  EXPECT_EQ(p.text(), expected);
  // Once the result has been printed, an iterate is no longer monitored.
  qel::qel_tsa_monitor(&local, &print, &comm, &f.st);
  EXPECT_EQ(p.text(), expected);
}

// Each level is paired with whether the iteration line and the result block must appear, with list
// 0 so the option list cannot supply either string.
TEST(TsaPrinting, LevelsChooseWhatIsPrinted) {
  struct Case {
    int level;
    bool iteration_line;
    bool result;
  };
  const Case cases[] = {{Qel_Soln, false, true}, {Qel_Iter, true, false}, {Qel_Soln_Iter, true, true},
                        {Qel_NoPrint, false, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.level);
    Printed p;
    p.options.print_level = c.level;
    p.options.list = 0;
    QelTsaOptions local;
    QelPrintRecord print;
    QelErrorRecord fail{};
    ASSERT_TRUE(qel::qel_g13bec_options(&fail, &local, &p.options, &print, 1));
    StatusFixture f;
    QelCallContext comm{};
    qel::qel_tsa_monitor(&local, &print, &comm, &f.st);
    qel::qel_tsa_result(&local, &print, &comm, &f.st);
    const std::string text = p.text();
    EXPECT_EQ(text.find("Iter =") != std::string::npos, c.iteration_line) << text;
    EXPECT_EQ(text.find("The degrees of freedom") != std::string::npos, c.result) << text;
    EXPECT_EQ(text.find("phi"), std::string::npos);  // parameter lines only with Qel_Soln_Iter_Full
  }
}

// A caller's print function takes the place of the printing: with
// Qel_Soln it is called for the iterate as well as at the end.
std::vector<std::pair<int, int>> g_calls;
// Globals, because print_fun is a plain function pointer with no user data to carry results back;
// the test clears them before use.
std::vector<double> g_seen;
// Records the two flags and three status values on each call, so the test can check both the call
// order and what the function received.
void record_call(const QelTsaStatus *st, QelCallContext *comm) {
  g_calls.emplace_back(comm->it_prt, comm->sol_prt);
  g_seen.push_back(st->rss);
  g_seen.push_back(st->para[1]);
  g_seen.push_back(st->series[1]);
}

TEST(TsaPrinting, PrintFunctionReceivesTheStatus) {
  Printed p;
  p.options.print_fun = record_call;
  p.options.list = 0;
  QelTsaOptions local;
  QelPrintRecord print;
  QelErrorRecord fail{};
  ASSERT_TRUE(qel::qel_g13bec_options(&fail, &local, &p.options, &print, 2));
  StatusFixture f;
  QelCallContext comm{};
  g_calls.clear();
  g_seen.clear();
  qel::qel_tsa_monitor(&local, &print, &comm, &f.st);
  qel::qel_tsa_result(&local, &print, &comm, &f.st);
  // The monitor call arrives with (1, 0) and the result call with (1, 1): the flags are set before
  // the function is called.
  EXPECT_EQ(g_calls, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}}));
  // Each call sees rss 12.5, para[1] 1.25 and series[1] 1 from the fixture, once from each of the
  // two calls.
  EXPECT_EQ(g_seen, (std::vector<double>{12.5, 1.25, 1, 12.5, 1.25, 1}));
  EXPECT_EQ(p.text(), "");
}

// QE_NOT_APPEND_FILE is reported for a name without a terminating NUL and for stdin; an empty name
// or a null record passes.
TEST(TsaPrinting, OutfileRefusals) {
  QelTsaOptions options;
  g13bxc(&options);
  std::memset(options.outfile, 'a', sizeof options.outfile);  // no NUL within the member
  QelTsaOptions local;
  QelPrintRecord print;
  QelErrorRecord fail{};
  // The option setup runs the outfile check itself, so an unterminated name is refused before
  // anything is printed.
  EXPECT_FALSE(qel::qel_g13bjc_options(&fail, &local, &options, &print, 1));
  EXPECT_EQ(fail.code, QE_NOT_APPEND_FILE);
  fail = QelErrorRecord{};
  EXPECT_FALSE(qel::qel_tsa_outfile_check(&fail, "g13bec", &options));
  EXPECT_EQ(fail.code, QE_NOT_APPEND_FILE);
  // A terminated name that still cannot be appended to is refused, and the message quotes it.
  std::strcpy(options.outfile, "stdin");
  fail = QelErrorRecord{};
  EXPECT_FALSE(qel::qel_tsa_outfile_check(&fail, "g13bec", &options));
  EXPECT_EQ(fail.code, QE_NOT_APPEND_FILE);
  EXPECT_NE(std::strstr(fail.message, "stdin"), nullptr);
  // An empty name means no file is set, so the check passes; the same fail record is reused
  // because success writes no error into it.
  options.outfile[0] = '\0';
  fail = QelErrorRecord{};
  EXPECT_TRUE(qel::qel_tsa_outfile_check(&fail, "g13bec", &options));
  EXPECT_TRUE(qel::qel_tsa_outfile_check(&fail, "g13bec", nullptr));
}

}  // namespace QEL_UNITY_ID
}  // namespace
