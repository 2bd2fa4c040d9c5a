// g02hbc: the leverage matrix with a caller's weight function.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "regression/internal_robust.h"
#include "regression/qel_g02.h"
#include "robust_regression_reference.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::read_file;
using qel::testing::TempDir;

namespace ref = qel::reference::robust_regression;
constexpr int kN = ref::kN;
constexpr int kM = ref::kM;
constexpr int kL = kM * (kM + 1) / 2;

// The built-in Schweppe weight c / t^2 beyond sqrt(c), 1 within.
double builtin_weight(double t, void *comm) { return qel::qel_robust_reg_weight_fn(t, 2, *static_cast<double *>(comm)); }
double negative_weight(double, void *) { return -1.0; }

struct Outcome {
  std::vector<double> a = {0.5, 0, 0.5, 0, 0, 0.5};
  std::vector<double> z = std::vector<double>(kN, -7.0);
  int nit = 0;
  QelErrorRecord rec{};
};

Outcome run(Qel_StorageOrder order, QelScalarFunction ucv, double c, double tol, int maxit, int nitmon = 0,
        const char *outfile = nullptr, std::vector<double> a0 = {0.5, 0, 0.5, 0, 0, 0.5}, int pdx_cut = 0) {
  Outcome r;
  r.a = a0;
  std::vector<double> x(ref::kX, ref::kX + kN * kM);
  int pdx = kM;
  if (order == Qel_ColMajor) {
    for (int i = 0; i < kN; ++i)
      for (int j = 0; j < kM; ++j) x[static_cast<std::size_t>(j * kN + i)] = ref::kX[i * kM + j];
    pdx = kN - pdx_cut;
  }
  g02hbc(order, ucv, kN, kM, x.data(), pdx, r.a.data(), r.z.data(), 0.9, 0.9, tol, maxit, nitmon, outfile, &r.nit,
         &c, &r.rec);
  return r;
}

// With the built-in weight as the script's function and the built-in
// bounds, both layouts reproduce the built-in iteration bit for bit, and
// the weighted second moments of A^T x_i are the identity within tol.
TEST(LeverageUserWeights, BuiltinWeightReproducesTheBuiltinIterationAndItsFixedPoint) {
  const double c = 3.0, tol = 1e-10;
  double A[kL] = {0.5, 0, 0.5, 0, 0, 0.5};
  double S[kL];
  std::vector<double> z(kN);
  int nit = 0;
  ASSERT_EQ(
      qel::qel_robust_reg_weight_matrix(ref::kX, A, c, kN, kM, kL, kM, 500, 0, nullptr, tol, &nit, z.data(), S, 2),
      qel::LeverageEnd::kConverged);
  for (const Qel_StorageOrder order : {Qel_RowMajor, Qel_ColMajor}) {
    SCOPED_TRACE(order);
    const Outcome r = run(order, builtin_weight, c, tol, 500);
    ASSERT_EQ(r.rec.code, 0) << r.rec.message;
    EXPECT_EQ(r.nit, nit);
    for (int k = 0; k < kL; ++k) EXPECT_EQ(r.a[static_cast<std::size_t>(k)], A[k]) << k;
    for (int i = 0; i < kN; ++i) EXPECT_EQ(r.z[static_cast<std::size_t>(i)], z[static_cast<std::size_t>(i)]) << i;
    double moments[kM][kM] = {};
    for (int i = 0; i < kN; ++i) {
      double v[kM] = {};
      for (int k = 0; k < kM; ++k)
        for (int j = 0; j <= k; ++j) v[k] += r.a[static_cast<std::size_t>(k * (k + 1) / 2 + j)] * ref::kX[i * kM + j];
      double norm2 = 0.0;
      for (double e : v) norm2 += e * e;
      const double u = qel::qel_robust_reg_weight_fn(std::sqrt(norm2), 2, c);
      for (int j = 0; j < kM; ++j)
        for (int k = 0; k < kM; ++k) moments[j][k] += u * v[j] * v[k] / kN;
    }
    for (int j = 0; j < kM; ++j)
      for (int k = 0; k < kM; ++k) EXPECT_NEAR(moments[j][k], j == k ? 1.0 : 0.0, 4 * tol) << j << "," << k;
  }
}

// A tolerance met after one pass stops there with the norms of that A.
TEST(LeverageUserWeights, LargeToleranceStopsAfterOnePass) {
  const Outcome r = run(Qel_RowMajor, builtin_weight, 3.0, 10.0, 5);
  ASSERT_EQ(r.rec.code, 0) << r.rec.message;
  EXPECT_EQ(r.nit, 1);
  for (int i = 0; i < kN; ++i) {
    double norm2 = 0.0;
    for (int k = 0; k < kM; ++k) {
      double v = 0.0;
      for (int j = 0; j <= k; ++j) v += r.a[static_cast<std::size_t>(k * (k + 1) / 2 + j)] * ref::kX[i * kM + j];
      norm2 += v * v;
    }
    EXPECT_NEAR(r.z[static_cast<std::size_t>(i)], std::sqrt(norm2), 1e-14 * std::sqrt(norm2));
  }
}

// The failures: code, worker failure number and a word of the text; z is
// left alone.
TEST(LeverageUserWeights, FailuresAreReportedWithTheirCodes) {
  struct Case {
    const char *what;
    Outcome r;
    int code, errnum;
    const char *text;
  };
  const Case cases[] = {
      {"negative u", run(Qel_RowMajor, negative_weight, 3.0, 1e-8, 50), QE_FUN_RET_VAL, 3, "= -0.10000E+01"},
      {"zero A(2,2)", run(Qel_RowMajor, builtin_weight, 3.0, 1e-8, 50, 0, nullptr, {0.5, 0, 0, 0, 0, 0.5}),
       QE_ZERO_DIAGONAL, 2, "element 2 of a"},
      {"pdx < n", run(Qel_ColMajor, builtin_weight, 3.0, 1e-8, 50, 0, nullptr, {0.5, 0, 0.5, 0, 0, 0.5}, 1), QE_INT_2,
       1, "pdx ="},
      {"no convergence", run(Qel_RowMajor, builtin_weight, 3.0, 1e-15, 1), QE_CONVERGENCE, 4, "maxit = 1"},
      {"tol", run(Qel_RowMajor, builtin_weight, 3.0, 0.0, 5), QE_REAL, 2, "tol"},
      {"null ucv", run(Qel_RowMajor, nullptr, 3.0, 1e-8, 5), QE_BAD_PARAM, 0, "ucv"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.r.rec.code, c.code) << c.r.rec.message;
    EXPECT_EQ(c.r.rec.errnum, c.errnum);
    EXPECT_NE(std::strstr(c.r.rec.message, c.text), nullptr) << c.r.rec.message;
    for (double v : c.r.z) EXPECT_EQ(v, -7.0);
  }
}

// g02hbc on the reference data with m columns (pdx kM), one x value
// replaced by `at_3`.
struct Direct {
  std::vector<double> z = std::vector<double>(kN, -7.0);
  int nit = 0;
  QelErrorRecord rec{};
};
Direct direct(int m, double at_3) {
  std::vector<double> x(ref::kX, ref::kX + kN * kM), a = {0.5, 0, 0.5, 0, 0, 0.5};
  x[3] = at_3;
  double c = 3.0;
  Direct d;
  g02hbc(Qel_RowMajor, builtin_weight, kN, m, x.data(), kM, a.data(), d.z.data(), 0.9, 0.9, 1e-8, 50, 0, nullptr,
         &d.nit, &c, &d.rec);
  return d;
}

// The largest int as m: the workspace size is formed in 64 bits before m
// is checked against n.  A NaN in the data: the first update is NaN and
// ends the iteration at once with the failure to converge.  z is not
// written by either.
TEST(LeverageUserWeights, LargestMAndNaNData) {
  const Direct large = direct(INT_MAX, ref::kX[3]);
  EXPECT_EQ(large.rec.code, QE_INT_2) << large.rec.message;
  EXPECT_NE(std::strstr(large.rec.message, "2147483647"), nullptr) << large.rec.message;
  const Direct nan = direct(kM, std::nan(""));
  EXPECT_EQ(nan.rec.code, QE_CONVERGENCE) << nan.rec.message;
  EXPECT_EQ(nan.nit, 1);
  for (const Direct *d : {&large, &nan})
    for (double v : d->z) EXPECT_EQ(v, -7.0);
}

// Monitoring lines reach the attached file, appended; the file is closed
// on the failure paths too, so that repeated calls never run out of units.
TEST(LeverageUserWeights, MonitoringGoesToTheFileWhichIsClosedOnEveryPath) {
  TempDir dir;
  const std::string name = dir.file("monitor.txt");
  const Outcome r = run(Qel_RowMajor, builtin_weight, 3.0, 1e-8, 500, 1, name.c_str());
  ASSERT_EQ(r.rec.code, 0) << r.rec.message;
  const std::string text = read_file(name);
  EXPECT_NE(text.find("** Iteration Monitoring **"), std::string::npos) << text;
  EXPECT_NE(text.find(" Iteration     1 Maximum Change = "), std::string::npos) << text;
  EXPECT_NE(text.find("       A\n Row\n  1"), std::string::npos) << text;
  for (int k = 0; k < 300; ++k) {
    const Outcome bad = run(Qel_RowMajor, negative_weight, 3.0, 1e-8, 5, 1, name.c_str());
    ASSERT_EQ(bad.rec.code, QE_FUN_RET_VAL) << k << bad.rec.message;
  }
  const Outcome quiet = run(Qel_RowMajor, builtin_weight, 3.0, 1e-8, 500, 0, name.c_str());
  ASSERT_EQ(quiet.rec.code, 0) << quiet.rec.message;
  EXPECT_EQ(read_file(name).rfind(text, 0), 0u);
}

// The field of v under the edit E10.2 (0.ddE+xx right-justified in ten
// characters), formed from the C library's two-digit rounding.
std::string e10_2(double v) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.1E", std::fabs(v));  // d.dE+xx
  const int exponent = v == 0.0 ? 0 : std::atoi(digits + 4) + 1;
  char field[32];
  std::snprintf(field, sizeof field, "%s0.%c%cE%c%02d", v < 0.0 ? "-" : "", digits[0], digits[2],
                exponent < 0 ? '-' : '+', std::abs(exponent));
  return std::string(10 - std::strlen(field), ' ') + field;
}

double unit_weight(double, void *) { return 1.0; }

// The rows of A in the monitoring: column k on one line of the row label
// (I2) and up to seven elements, the rest seven to a line after three
// blanks.  With nine columns the last two columns wrap; the last block
// written is the final A, which the routine returns.
TEST(LeverageUserWeights, MonitoringWritesTheColumnsOfASevenToALine) {
  constexpr int n = 40;
  constexpr int m = 9;
  std::vector<double> x(n * m);
  unsigned state = 12345;
  for (double &v : x) {
    state = state * 1103515245u + 12345u;
    v = static_cast<double>((state >> 8) % 2001) / 1000.0 - 1.0;
  }
  std::vector<double> a(m * (m + 1) / 2, 0.0), z(n);
  for (int k = 0; k < m; ++k) a[static_cast<std::size_t>(k * (k + 1) / 2 + k)] = 1.0;
  TempDir dir;
  const std::string name = dir.file("monitor_rows.txt");
  int nit = 0;
  QelErrorRecord rec{};
  g02hbc(Qel_RowMajor, unit_weight, n, m, x.data(), m, a.data(), z.data(), 0.9, 0.9, 1e-6, 200, 1, name.c_str(),
         &nit, nullptr, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  std::vector<std::string> lines;
  std::istringstream in(read_file(name));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::size_t at = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == " Row") at = i + 1;
  ASSERT_LT(at, lines.size());
  for (int k = 0; k < m; ++k) {
    const double *col = a.data() + k * (k + 1) / 2;
    for (int j = 0; j <= k; j += 7) {
      ASSERT_LT(at, lines.size());
      std::string want = j == 0 ? " " + std::string(k + 1 < 10 ? " " : "") + std::to_string(k + 1) : "   ";
      for (int t = j; t <= k && t < j + 7; ++t) want += e10_2(col[t]);
      EXPECT_EQ(lines[at], want) << "column " << k + 1 << ", from element " << j + 1;
      ++at;
    }
  }
  EXPECT_EQ(at, lines.size());
}

}  // namespace QEL_UNITY_ID
}  // namespace
