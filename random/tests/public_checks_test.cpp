// What the public routines do before and around their work: the message of
// a worker record whose words a routine shows in another order, the null
// arrays each routine names first (and the zero-size ones it lets pass),
// the caller's matrix left alone after a refused call, and the thread's
// generator state, which stays usable while the process ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/worker.h"
#include "random/internal.h"
#include "random/qel_random.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

struct Seed {
  int igen;
  int iseed[4];
};

Seed basic_seed() {
  Seed s{0, {1762543, 0, 0, 0}};
  g05kbc(&s.igen, s.iseed);
  return s;
}

// ---------------------------------------------------------------------------
// g05qbc: the worker's record holds N, then LDC; the message shows pdc first.

TEST(PublicChecks, CorrelationShowsPdcBeforeN) {
  const int n = 12;
  const int ldc = 10;
  std::vector<double> d(n, 1.0), c(static_cast<std::size_t>(n) * n, 6.0), wk(2 * n);
  const double eps = 1e-10;
  Seed s = basic_seed();
  QelCodedError errbuf = {};
  int ifail = 1;
  G05QBF(&n, d.data(), c.data(), &ldc, &eps, &s.igen, s.iseed, wk.data(), errbuf, kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 1);
  CodedErrorValues v{};
  ASSERT_EQ(qel_coded_error_read_values(errbuf, 2, &v), 6) << errbuf;
  EXPECT_EQ(v.message, 99998);
  EXPECT_STREQ(v.value[0], "12");
  EXPECT_STREQ(v.value[1], "10");

  const Seed before = basic_seed();
  s = before;
  QelErrorRecord rec{};
  rec.errnum = -1;
  g05qbc(Qel_ColMajor, n, d.data(), c.data(), ldc, eps, s.igen, s.iseed, &rec);
  EXPECT_EQ(rec.code, QE_INT_2);
  EXPECT_EQ(rec.errnum, 1);
  EXPECT_STREQ(rec.message, "QE_INT_2:\n    On entry, pdc = 10, n = 12.\nConstraint: pdc >= n.");
  for (double x : c) EXPECT_EQ(x, 6.0);
  EXPECT_EQ(std::memcmp(before.iseed, s.iseed, sizeof s.iseed), 0);
}

// By rows the worker fills a copy that is then transposed into c: a call
// the worker refuses on its arguments leaves c as it was, as by columns.
TEST(PublicChecks, RowMajorCorrelationLeavesCAfterRefusedArguments) {
  struct Case {
    const char *what;
    double d[3];
    double eps;
    int code;
  };
  const Case cases[] = {
      {"eps below n*machine precision", {1.0, 1.0, 1.0}, 1e-16, QE_REAL},
      {"negative eigenvalue", {3.5, -0.5, 0.0}, 1e-10, QE_NEGATIVE_EIGVAL},
      {"eigenvalues not summing to n", {1.0, 1.0, 1.5}, 1e-10, QE_EIGVAL_SUM},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    const int pdc = 4;
    std::vector<double> c(3 * pdc, 6.0);
    Seed s = basic_seed();
    QelErrorRecord rec{};
    g05qbc(Qel_RowMajor, 3, k.d, c.data(), pdc, k.eps, s.igen, s.iseed, &rec);
    EXPECT_EQ(rec.code, k.code);
    for (double x : c) EXPECT_EQ(x, 6.0);
  }
}

// ---------------------------------------------------------------------------
// Null arrays: the first one a call needs is named before anything else is
// checked; an array of zero size may be null.

constexpr const char *kBadParam = "QE_BAD_PARAM:\n  On entry, parameter %s had an illegal value.";

std::string bad_param(const char *name) {
  char text[200];
  std::snprintf(text, sizeof text, kBadParam, name);
  return text;
}

TEST(PublicChecks, NullArraysAreNamedInOrder) {
  const int ia[3] = {1, 2, 3};
  int iz[3] = {};
  const int istate[9] = {};
  const double xstate[4] = {};
  const double phi[1] = {0.5}, theta2[3] = {0.1, 0.2, 0.3}, arma_theta[1] = {0.25};
  double w[4], ref[40], ht[4], rvec[8];
  const double a[2] = {0.0, 0.0}, cov[4] = {1.0, 0.0, 0.0, 1.0}, p[2] = {0.5, 0.5};
  double *r = nullptr;
  struct Case {
    const char *what;
    std::function<void(QelErrorRecord *)> call;
    const char *name;      // the array named; null: the message below
    const char *message;
  };
  const Case cases[] = {
      {"g05ehc index", [&](QelErrorRecord *f) { g05ehc(nullptr, 3, f); }, "index", nullptr},
      {"g05ehc n 0, index null", [&](QelErrorRecord *f) { g05ehc(nullptr, 0, f); }, nullptr,
       "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."},
      {"g05ejc ia", [&](QelErrorRecord *f) { g05ejc(nullptr, 3, iz, 2, f); }, "ia", nullptr},
      {"g05ejc iz", [&](QelErrorRecord *f) { g05ejc(ia, 3, nullptr, 2, f); }, "iz", nullptr},
      {"g05ejc m 0, iz null", [&](QelErrorRecord *f) { g05ejc(ia, 3, nullptr, 0, f); }, nullptr,
       "QE_INT_ARG_LT:\n  On entry, m must not be less than 1: m = 0."},
      {"g05cgc istate", [&](QelErrorRecord *f) { g05cgc(nullptr, xstate, f); }, "istate", nullptr},
      {"g05cgc xstate", [&](QelErrorRecord *f) { g05cgc(istate, nullptr, f); }, "xstate", nullptr},
      {"g05hac phi", [&](QelErrorRecord *f) { g05hac(1, 1, 1, nullptr, nullptr, 0, 1, 4, nullptr, nullptr, f); },
       "phi", nullptr},
      {"g05hac theta", [&](QelErrorRecord *f) { g05hac(1, 1, 1, phi, nullptr, 0, 1, 4, nullptr, nullptr, f); },
       "theta", nullptr},
      {"g05hac w", [&](QelErrorRecord *f) { g05hac(1, 1, 1, phi, arma_theta, 0, 1, 4, nullptr, nullptr, f); }, "w",
       nullptr},
      {"g05hac ref", [&](QelErrorRecord *f) { g05hac(1, 1, 1, phi, arma_theta, 0, 1, 4, w, nullptr, f); }, "ref",
       nullptr},
      {"g05hac n 0, w null",
       [&](QelErrorRecord *f) { g05hac(1, 0, 0, nullptr, nullptr, 0, 1, 0, nullptr, ref, f); }, nullptr,
       "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."},
      {"g05hkc theta",
       [&](QelErrorRecord *f) { g05hkc(4, 1, 1, nullptr, 0.1, nullptr, nullptr, Qel_Garch_Fcall_True, nullptr, f); },
       "theta", nullptr},
      {"g05hkc rvec",
       [&](QelErrorRecord *f) { g05hkc(4, 1, 1, theta2, 0.1, nullptr, nullptr, Qel_Garch_Fcall_True, nullptr, f); },
       "rvec", nullptr},
      {"g05hlc ht",
       [&](QelErrorRecord *f) { g05hlc(4, 1, 1, theta2, 0.1, nullptr, nullptr, Qel_Garch_Fcall_True, rvec, f); },
       "ht", nullptr},
      {"g05hmc et", [&](QelErrorRecord *f) { g05hmc(4, 1, 1, theta2, 0.1, ht, nullptr, Qel_Garch_Fcall_True, rvec, f); },
       "et", nullptr},
      {"g05hkc num 0, ht and et null",
       [&](QelErrorRecord *f) { g05hkc(0, 1, 1, theta2, 0.1, nullptr, nullptr, Qel_Garch_Fcall_True, rvec, f); },
       nullptr, "QE_INT_ARG_LT:\n  On entry, num must not be less than 1: num = 0."},
      {"g05eac r", [&](QelErrorRecord *f) { g05eac(a, 2, cov, 2, 0.0, nullptr, f); }, "r", nullptr},
      {"g05eac a", [&](QelErrorRecord *f) { g05eac(nullptr, 2, cov, 2, 0.0, &r, f); }, "a", nullptr},
      {"g05eac c", [&](QelErrorRecord *f) { g05eac(a, 2, nullptr, 2, 0.0, &r, f); }, "c", nullptr},
      {"g05eac n before a", [&](QelErrorRecord *f) { g05eac(nullptr, 0, nullptr, 2, 0.0, &r, f); }, nullptr,
       "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."},
      {"g05ecc r", [&](QelErrorRecord *f) { g05ecc(2.0, nullptr, f); }, "r", nullptr},
      {"g05edc r", [&](QelErrorRecord *f) { g05edc(5, 0.5, nullptr, f); }, "r", nullptr},
      {"g05exc r", [&](QelErrorRecord *f) { g05exc(p, 2, 0, Qel_PDF, nullptr, f); }, "r", nullptr},
      {"g05exc p", [&](QelErrorRecord *f) { g05exc(nullptr, 2, 0, Qel_PDF, &r, f); }, "p", nullptr},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    QelErrorRecord rec{};
    rec.errnum = -1;
    k.call(&rec);
    if (k.name != nullptr) {
      EXPECT_EQ(rec.code, QE_BAD_PARAM);
      EXPECT_EQ(rec.message, bad_param(k.name));
    } else {
      EXPECT_STREQ(rec.message, k.message);
    }
    EXPECT_EQ(r, nullptr);
  }
  for (int v : iz) EXPECT_EQ(v, 0);
}

// ---------------------------------------------------------------------------
// The blocks of the thread generators are never released: an exit handler
// that was registered before the first draw of the process (so that it runs
// after every static object made since is destroyed) draws the same stream
// as the process drew normally, uniforms and Normal variates, and finds the
// pointers that g05caz handed out still pointing into the live block.  The
// child process starts afresh, so that the first draw happens inside it.

constexpr int kExitDraws = 70;
double g_drawn_normally[kExitDraws];
double g_normal_drawn_normally[3];
double *g_held_pair = nullptr;

void draw_at_exit() {
  g05cbc(1);
  for (int i = 0; i < kExitDraws; ++i) {
    if (g05cac() != g_drawn_normally[i]) std::_Exit(3);
  }
  g05cbc(1);
  for (double v : g_normal_drawn_normally) {
    if (g05ddc(0.0, 1.0) != v) std::_Exit(4);
  }
  // The carried uniform seen through the pointer a caller kept.
  int status = 1;
  int *words = nullptr;
  double *pair = nullptr, *scale = nullptr;
  QelRandomBatch *batch = nullptr;
  g05caz(&status, &words, &pair, &batch, &scale);
  if (pair != g_held_pair || !(*g_held_pair > 0.0 && *g_held_pair < 1.0)) std::_Exit(5);
  std::fputs("drawn at exit\n", stderr);
}

TEST(PublicChecksDeathTest, GeneratorStateOutlivesStaticDestruction) {
  // The child starts afresh (threadsafe), unless the program runs under a
  // user-mode emulator (qemu-i386), where it cannot exec itself: then it
  // is forked (ctest runs this suite in a process of its own).
  GTEST_FLAG_SET(death_test_style, std::getenv("QEL_TEST_EMULATED") != nullptr ? "fast" : "threadsafe");
  EXPECT_EXIT(
      {
        std::atexit(draw_at_exit);
        g05cbc(1);
        for (double &v : g_drawn_normally) v = g05cac();
        g05cbc(1);
        for (double &v : g_normal_drawn_normally) v = g05ddc(0.0, 1.0);
        int status = 1;
        int *words = nullptr;
        double *scale = nullptr;
        QelRandomBatch *batch = nullptr;
        g05caz(&status, &words, &g_held_pair, &batch, &scale);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "drawn at exit");
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
