// The transforms c06eac, c06ebc and c06gbc and the by-reference workers
// C06EAF and C06EBF: values against numpy's FFT, round trips, the sign and
// scaling conventions, the failures and the workers' records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/error_codes.h"
#include "support/fft/internal.h"
#include "testing.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

#include "fft_reference.inc"

// The generator's input: x_j = (((37*j + 11) mod 101) - 45)/64.
std::vector<double> reference_input(int n) {
  std::vector<double> x(n);
  // The product is taken in long. j = 0 gives (11 - 45)/64 = -0.53125, and every value lies in
  // [-45/64, 55/64].
  for (int j = 0; j < n; ++j) x[j] = static_cast<double>((37L * j + 11) % 101 - 45) / 64.0;
  return x;
}

QelErrorRecord quiet_record() {
  QelErrorRecord rec{};
  // Starts at -1, so a routine that never sets the code fails the checks for 0.
  rec.code = -1;
  return rec;
}

void c06eaf(std::vector<double> &x) {
  char buf[200];
  // ifail enters as 1. buf has 200 bytes for the coded record. The ASSERT leaves only this helper,
  // not the calling test.
  int n = static_cast<int>(x.size()), ifail = 1;
  qel::C06EAF(x.data(), &n, buf, 200, &ifail);
  ASSERT_EQ(ifail, 0);
}

void c06ebf(std::vector<double> &x) {
  char buf[200];
  int n = static_cast<int>(x.size()), ifail = 1;
  qel::C06EBF(x.data(), &n, buf, 200, &ifail);
  ASSERT_EQ(ifail, 0);
}

using Transform = void (*)(std::vector<double> &);

// Only a failing flavour helper leaves rec.code nonzero, and the test then reports it.
void by_value_forward(std::vector<double> &x) {
  QelErrorRecord rec = quiet_record();
  c06eac(static_cast<int>(x.size()), x.data(), &rec);
  ASSERT_EQ(rec.code, 0);
}

void by_value_backward(std::vector<double> &x) {
  QelErrorRecord rec = quiet_record();
  c06ebc(static_cast<int>(x.size()), x.data(), &rec);
  ASSERT_EQ(rec.code, 0);
}

void conjugate(std::vector<double> &x) {
  QelErrorRecord rec = quiet_record();
  c06gbc(static_cast<int>(x.size()), x.data(), &rec);
  ASSERT_EQ(rec.code, 0);
}

double rms(const std::vector<double> &x) {
  double s = 0;
  for (double v : x) s += v * v;
  return std::sqrt(s / static_cast<double>(x.size()));
}

// Error bound of a transform of length n: a few units of rounding per
// level of the factorisation, on the scale of the data and of the value.
double bound(int n, double scale, double value) {
  // Worked example: n = 1024, scale 0.5, value 0 gives 8*2.2e-16*11*0.5 ≈ 9.7e-15.
  return 8.0 * 2.2e-16 * (std::log2(static_cast<double>(n)) + 1.0) * (scale + std::fabs(value));
}

// Both flavours transform the same input forward and backward. The results are checked only at the
// indices listed in each reference table, each against its own bound.
TEST(FftTransforms, MatchNumpyForBothFlavours) {
  const struct {
    const char *name;
    Transform forward, backward;
  } flavours[] = {{"by value", by_value_forward, by_value_backward}, {"by reference", c06eaf, c06ebf}};
  for (const auto &flavour : flavours) {
    for (const FftReference &ref : fft_reference()) {
      SCOPED_TRACE(std::string(flavour.name) + ", n = " + std::to_string(ref.n));
      const std::vector<double> input = reference_input(ref.n);
      std::vector<double> f = input, b = input;
      flavour.forward(f);
      flavour.backward(b);
      const double scale = rms(input);
      double worst = 0;
      int worst_at = -1;
      for (const FftReferenceValue &v : ref.values) {
        const double ef = std::fabs(f[v.index] - v.forward) / bound(ref.n, scale, v.forward);
        const double eb = std::fabs(b[v.index] - v.backward) / bound(ref.n, scale, v.backward);
        // Written as !(ef <= worst) so that a NaN error becomes the worst value and fails the
        // final check.
        if (!(ef <= worst)) worst = ef, worst_at = v.index;
        if (!(eb <= worst)) worst = eb, worst_at = v.index;
      }
      EXPECT_LE(worst, 1.0) << "worst error (in units of the bound) at index " << worst_at;
    }
  }
}

// c06gbc then c06ebc undoes c06eac; c06eac then c06ebc reverses the
// sequence cyclically.  Parseval: the transforms are unitary.
TEST(FftTransforms, RoundTripsForManyLengths) {
  std::vector<int> lengths;
  // Keeps the lengths 2..200 whose prime factors are all at most 19, as the factoriser requires.
  for (int n = 2; n <= 200; ++n) {
    int c = n;
    for (int p = 2; p <= 19; ++p)
      while (c % p == 0) c /= p;
    if (c == 1) lengths.push_back(n);
  }
  // Adds longer lengths. 10240 = 2^11*5 mixes merged runs of 2 with a single factor.
  for (int n : {361, 1024, 2310, 6859, 10 * 1024 + 0, 1 << 20}) lengths.push_back(n);
  for (int n : lengths) {
    SCOPED_TRACE("n = " + std::to_string(n));
    const std::vector<double> x = reference_input(n);
    std::vector<double> y = x;
    by_value_forward(y);
    double ex = 0, ey = 0;
    for (int j = 0; j < n; ++j) ex += x[j] * x[j];
    // Parseval in half-complex form: every stored element counts twice
    // except z_0 and, for even n, z_{n/2}.
    for (int j = 0; j < n; ++j) ey += (j == 0 || 2 * j == n ? 1.0 : 2.0) * y[j] * y[j];
    EXPECT_NEAR(ey, ex, 1e-12 * ex);
    // z checks that conjugating and transforming backward restores x. y, transformed backward
    // directly, must give x reversed cyclically: for n = 4, y[1] equals x[3].
    std::vector<double> z = y;
    conjugate(z);
    by_value_backward(z);
    by_value_backward(y);
    double worst_z = 0, worst_y = 0;
    for (int j = 0; j < n; ++j) {
      worst_z = std::max(worst_z, std::fabs(z[j] - x[j]));
      worst_y = std::max(worst_y, std::fabs(y[j] - x[(n - j) % n]));
    }
    // The data scale is taken as 1, because every input lies within [-1, 1].
    EXPECT_LE(worst_z, bound(n, 1.0, 0.0));
    EXPECT_LE(worst_y, bound(n, 1.0, 0.0));
  }
}

TEST(FftTransforms, SmallCasesAndSignConvention) {
  std::vector<double> two = {3.0, 1.0};
  // For n = 2 both directions give (3+1)/sqrt 2 and (3-1)/sqrt 2, since a length-2 result has no
  // imaginary part.
  by_value_forward(two);
  EXPECT_DOUBLE_EQ(two[0], 4.0 / std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(two[1], 2.0 / std::sqrt(2.0));
  two = {3.0, 1.0};
  by_value_backward(two);
  EXPECT_DOUBLE_EQ(two[0], 4.0 / std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(two[1], 2.0 / std::sqrt(2.0));

  // Half-complex storage: x[k] holds Re z_k for k <= n/2, and x[n-k] holds Im z_k. For {1, 2, 3,
  // 4}: z_0 = 10/2 = 5, z_1 = (1 - 2i - 3 + 4i)/2 = -1 + i, z_2 = (1 - 2 + 3 - 4)/2 = -1. The
  // result is {5, -1, -1, 1}.
  std::vector<double> four = {1, 2, 3, 4};
  by_value_forward(four);
  EXPECT_EQ(four, (std::vector<double>{5, -1, -1, 1}));

  // z_1 = exp(-2*pi*i/8)/sqrt(8) = (1 - i)/4.
  std::vector<double> unit(8, 0.0);
  unit[1] = 1.0;
  by_value_forward(unit);
  EXPECT_NEAR(unit[1], 0.25, 1e-16);
  // Im z_1 = -1/4 is stored at index n-1 = 7.
  EXPECT_NEAR(unit[7], -0.25, 1e-16);
}

// Codes, messages and an unchanged x after each failure.
TEST(FftTransforms, FailuresLeaveDataUnchanged) {
  const struct {
    int n, code;
    const char *message;
  } cases[] = {
      {1, QE_INT_ARG_LE, "QE_INT_ARG_LE:\n  On entry, n must not be less than or equal to 1: n = 1."},
      {0, QE_INT_ARG_LE, "QE_INT_ARG_LE:\n  On entry, n must not be less than or equal to 1: n = 0."},
      {-7, QE_INT_ARG_LE, "QE_INT_ARG_LE:\n  On entry, n must not be less than or equal to 1: n = -7."},
      {23, QE_C06_FACTOR_GT, "QE_C06_FACTOR_GT:\n  At least one of the prime factors of n is greater than 19."},
      {2 * 23 * 19, QE_C06_FACTOR_GT,
       "QE_C06_FACTOR_GT:\n  At least one of the prime factors of n is greater than 19."},
      {1 << 21, QE_C06_TOO_MANY_FACTORS, "QE_C06_TOO_MANY_FACTORS:\n  n has more than 20 prime factors."},
      {9 << 19, QE_C06_TOO_MANY_FACTORS, "QE_C06_TOO_MANY_FACTORS:\n  n has more than 20 prime factors."},
  };
  for (const auto &c : cases) {
    using Routine = void (*)(int, double[], QelErrorRecord *);
    const std::pair<const char *, Routine> routines[] = {{"c06eac", c06eac}, {"c06ebc", c06ebc}};
    for (auto [routine, call] : routines) {
      SCOPED_TRACE(std::string(routine) + ", n = " + std::to_string(c.n));
      // At least one element, so the lengths 0 and -7 still give a vector whose contents can be
      // compared after the call.
      std::vector<double> x = reference_input(std::max(c.n, 1));
      const std::vector<double> before = x;
      QelErrorRecord rec = quiet_record();
      call(c.n, x.data(), &rec);
      EXPECT_EQ(rec.code, c.code);
      EXPECT_STREQ(rec.message, c.message);
      EXPECT_EQ(x, before);
    }
  }
  // c06gbc rejects only n < 1. For n = 1 and 2 no imaginary parts are stored, so x comes back
  // unchanged.
  std::vector<double> x = {1, 2};
  QelErrorRecord rec = quiet_record();
  c06gbc(0, x.data(), &rec);
  EXPECT_EQ(rec.code, QE_INT_ARG_LT);
  EXPECT_STREQ(rec.message, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0.");
  for (int n : {1, 2}) {
    rec = quiet_record();
    c06gbc(n, x.data(), &rec);
    EXPECT_EQ(rec.code, 0);
    EXPECT_EQ(x, (std::vector<double>{1, 2}));
  }
  std::vector<double> five = {1, 2, 3, 4, 5};
  // n = 5 stores Im z_1 and Im z_2 at indices 4 and 3, and conjugation negates just those. The
  // call succeeds with a null record.
  c06gbc(5, five.data(), nullptr);
  EXPECT_EQ(five, (std::vector<double>{1, 2, 3, -4, -5}));
}

TEST(FftTransformsDeathTest, NullRecordEndsTheProcess) {
  double x[1] = {0};
  // The failure with no record ends the process, and its output names the code.
  EXPECT_DEATH(c06eac(1, x, nullptr), "QE_INT_ARG_LE");
}

TEST(FftTransforms, NullDataIsReported) {
  QelErrorRecord rec = quiet_record();
  // n = 8 passes the length checks, so the null data is what gets reported.
  c06ebc(8, nullptr, &rec);
  EXPECT_EQ(rec.code, QE_BAD_PARAM);
  rec = quiet_record();
  // With n = 0 the length check is reported first, ahead of the null data.
  c06gbc(0, nullptr, &rec);
  EXPECT_EQ(rec.code, QE_INT_ARG_LT);
}

using qel::testing::coded_record;

struct WorkerCase {
  bool hermitian;
  int n;
  int ifail;
  // The expected text is compared against coded_record(coded), which restores the padding.
  const char *coded;    // coded record without its trailing blanks
  const char *records;  // message records printed with IFAIL = -1
};

// The C06EBF records word the prime-factor failure differently and add a second line with N. The
// C06EAF records for failures 1 and 2 carry no value.
const WorkerCase kWorkerCases[] = {
    {false, 1, 3, "C06EAF     3 99999     1                1",
     " ** On entry, N .le. 1: N =                1.\n"},
    {false, -4, 3, "C06EAF     3 99999     1               -4",
     " ** On entry, N .le. 1: N =               -4.\n"},
    {false, 23, 1, "C06EAF     1 99998     0", " ** At least one of the prime factors of N is greater than 19.\n"},
    {false, 1 << 21, 2, "C06EAF     2 99997     0", " ** N has more than 20 prime factors.\n"},
    {false, 9 << 19, 2, "C06EAF     2 99997     0", " ** N has more than 20 prime factors.\n"},
    {true, 1, 3, "C06EBF     3 99999     1                1", " ** On entry, N .le. 1: N =               1.\n"},
    {true, 23, 1, "C06EBF     1 99998     1               23",
     " ** At least one prime factor of N is greater than 19.\n    N =              23.\n"},
    {true, 1 << 21, 2, "C06EBF     2 99997     1          2097152",
     " ** N has more than 20 prime factors.\n    N =         2097152.\n"},
    {true, 9 << 19, 2, "C06EBF     2 99997     1          4718592",
     " ** N has more than 20 prime factors.\n    N =         4718592.\n"},
};

TEST(FftWorkers, FailuresWriteRecordsAndCodedRecord) {
  for (const WorkerCase &c : kWorkerCases) {
    SCOPED_TRACE(c.coded);
    auto call = c.hermitian ? qel::C06EBF : qel::C06EAF;
    const char *name = c.hermitian ? "C06EBF" : "C06EAF";
    double x[4] = {1, 2, 3, 4};
    char buf[200];
    int n = c.n, ifail = 1;
    // First call with ifail = 1: the coded record goes into buf, buf keeps a final NUL, and x is
    // left as it was. The second call with ifail = -1 must print the message records to standard
    // output.
    call(x, &n, buf, 200, &ifail);
    EXPECT_EQ(ifail, c.ifail);
    EXPECT_EQ(std::string(buf, strnlen(buf, 200)), coded_record(c.coded));
    EXPECT_EQ(buf[199], '\0');
    EXPECT_EQ(x[0], 1.0);
    EXPECT_EQ(x[3], 4.0);

    qel::testing::Capture out(STDOUT_FILENO);
    ifail = -1;
    call(x, &n, buf, 200, &ifail);
    EXPECT_EQ(ifail, c.ifail);
    EXPECT_EQ(out.text(), qel::testing::soft_failure_output(c.records, name, c.ifail));
  }
}

TEST(FftWorkers, SuccessLeavesNoneInTheRecord) {
  for (auto call : {qel::C06EAF, qel::C06EBF}) {
    double x[6] = {1, 2, 3, 4, 5, 6};
    char buf[200];
    // buf is pre-filled with 'x' so that a success that wrote no record, or left it unterminated,
    // would show up.
    std::memset(buf, 'x', sizeof buf);
    int n = 6, ifail = 1;
    call(x, &n, buf, 200, &ifail);
    EXPECT_EQ(ifail, 0);
    EXPECT_EQ(std::string(buf, strnlen(buf, 200)), coded_record("NONE"));
    EXPECT_EQ(buf[199], '\0');
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
