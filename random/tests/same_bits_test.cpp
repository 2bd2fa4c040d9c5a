// The random streams that every build must give bit for bit (see
// testing/same_bits.h): the basic and Wichmann-Hill generators
// from fixed seeds, the thread's generator and its variates, continuous and
// discrete variates on the seeded generators (each reference-vector mode),
// permutations and samples, random matrices and tables, ARMA and GARCH
// series and the quasi-random sequences.  Every generator starts from a
// literal seed; nothing is seeded from the clock.
#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "random/qel_random.h"
#include "random/tests/same_bits_table.h"
#include "random/tests/seeded_fixture.h"
#include "testing/same_bits.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::SameBits;
using qel::testing::SeededGenerator;
namespace table = qel::testing::same_bits_table;

// Every row that starts a generator through start() depends on this seed, so changing it changes
// all of those rows at once.
constexpr int kBasicSeed = 1762543;
// The Wichmann-Hill counterpart of kBasicSeed; changing it changes every row drawn with an igen
// other than 0 that starts through start().
constexpr int kWhSeed = 60217;

// The basic generator (igen 0) or Wichmann-Hill generator igen, from the
// fixed seeds.
SeededGenerator start(int igen) { return SeededGenerator::either(igen, kBasicSeed, kWhSeed); }

// The fail codes of a section's calls, in call order: recorded as one row.
using Codes = qel::testing::FailCodes<QelErrorRecord>;

// Each section below builds vectors in a fixed order and adds them as named rows; the order of
// draws within a row is part of what is recorded.
TEST(SameBits, SeededGenerators) {
  SameBits bits(table::kTable, "generators");
  // Twelve uniforms from the basic generator and three Wichmann-Hill ones
  // (the first, a middle and the last of the family), each followed by the
  // state the generator ends in.
  std::vector<double> u;
  // Four generators at 12 uniforms plus 4 state words each give a row of 4 × 16 = 64 values.
  for (int igen : {0, 1, 137, 273}) {
    SeededGenerator s = start(igen);
    for (int k = 0; k < 12; ++k) u.push_back(g05kac(s.igen, s.iseed));
    // The int state words go into the double row; ints convert to double exactly, so the state is
    // recorded without loss.
    u.insert(u.end(), s.iseed, s.iseed + 4);
  }
  bits.add("g05kac", u);
  // Seeds at the ends of their ranges: 0, 1 and large.
  u.clear();
  // 2147483647 is the largest int. Each seed gives 4 basic and 4 Wichmann-Hill values, so the row
  // holds 3 × 8 = 24 values.
  for (int seed : {0, 1, 2147483647}) {
    // The basic generator gets the seed in its first state word only, while generator 5 gets it in
    // all four.
    SeededGenerator b(0, {seed, 0, 0, 0});
    SeededGenerator w(5, {seed, seed, seed, seed});
    for (int k = 0; k < 4; ++k) u.push_back(g05kac(b.igen, b.iseed));
    for (int k = 0; k < 4; ++k) u.push_back(g05kac(w.igen, w.iseed));
  }
  bits.add("g05kac edge seeds", u);
  // Bernoulli variates, basic and Wichmann-Hill.
  std::vector<int> flips;
  // One Codes object serves the whole test, so its row lists the codes of every wrapped call in
  // the order they run.
  Codes codes;
  // Each igen is started once, so the draws for p 0.5 and 0.999 continue the stream left by the
  // earlier p values. There are 2 × 3 × 8 = 48 flips and 48 codes.
  for (int igen : {0, 42}) {
    SeededGenerator s = start(igen);
    for (double p : {0.3, 0.5, 0.999})
      for (int k = 0; k < 8; ++k)
        codes.call([&](QelErrorRecord *f) { flips.push_back(g05kec(p, s.igen, s.iseed, f)); });
  }
  bits.add("g05kec", flips);
  bits.add("fail codes", codes.v);
}

// Every call here draws from or resets the single thread generator, so moving, adding or removing
// any call shifts every value recorded after it.
TEST(SameBits, ThreadGenerator) {
  SameBits bits(table::kTable, "thread");
  std::vector<double> u;
  // Seed 0 is an edge value for the thread generator; the reseed at 155 starts the second half of
  // the first row.
  g05cbc(0);
  for (int k = 0; k < 6; ++k) u.push_back(g05cac());
  g05cbc(1234567);
  for (int k = 0; k < 6; ++k) u.push_back(g05cac());
  // A saved position restored later gives the same stream again.
  int istate[9] = {};
  double xstate[4] = {};
  // The saved position is taken after 12 draws, and the next three draws are made before it is
  // restored.
  g05cfc(istate, xstate);
  // The 9 ints and 4 doubles of the saved position form a 13-value row of their own.
  std::vector<double> saved(istate, istate + 9);
  saved.insert(saved.end(), xstate, xstate + 4);
  bits.add("g05cfc", saved);
  // After the restore at 166, the row ends with these three values followed by their repeat, so u
  // has 6 + 6 + 3 + 3 = 18 entries.
  for (int k = 0; k < 3; ++k) u.push_back(g05cac());
  Codes codes;
  codes.call([&](QelErrorRecord *f) { g05cgc(istate, xstate, f); });
  for (int k = 0; k < 3; ++k) u.push_back(g05cac());
  bits.add("g05cac", u);

  // Reseeding here keeps the variates below independent of how many uniforms were drawn above.
  g05cbc(31415);
  std::vector<double> v(7);
  // g05fac fills the seven preset slots, and the push_back calls append after them, so v ends with
  // 7 + 4 + 4 + 6 = 21 values.
  g05fac(-2.0, 3.0, 7, v.data());
  for (int k = 0; k < 4; ++k) v.push_back(g05dac(-1.0, 1.0));
  for (int k = 0; k < 4; ++k) v.push_back(g05dbc(-2.5));
  for (int k = 0; k < 6; ++k) v.push_back(g05ddc(1.5, 0.25));
  bits.add("g05fac g05dac g05dbc g05ddc", v);
  std::vector<int> ints;
  for (int k = 0; k < 8; ++k) ints.push_back(g05dyc(-3, 9));
  // g05ehc reorders index in place, and the row records the resulting order of the nine values.
  std::vector<int> index = {10, 20, 30, 40, 50, 60, 70, 80, 90};
  codes.call([&](QelErrorRecord *f) { g05ehc(index.data(), 9, f); });
  ints.insert(ints.end(), index.begin(), index.end());
  const int pop[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // ints ends with 8 integers, 9 permuted values and 5 sampled values: 22 in all.
  int sample[5] = {};
  codes.call([&](QelErrorRecord *f) { g05ejc(pop, 12, sample, 5, f); });
  ints.insert(ints.end(), sample, sample + 5);
  bits.add("g05dyc g05ehc g05ejc", ints);

  // Beta and gamma variates: each shape regime.
  g05cbc(2718);
  std::vector<double> bg;
  struct Shapes {
    double a, b;
  };
  // The beta pairs are both below 1, both above 1, one on each side, and both equal to 1.
  for (const Shapes sh : {Shapes{0.5, 0.5}, Shapes{2.0, 3.0}, Shapes{0.3, 4.0}, Shapes{1.0, 1.0}}) {
    double x[4] = {};
    codes.call([&](QelErrorRecord *f) { g05fec(sh.a, sh.b, 4, x, f); });
    bg.insert(bg.end(), x, x + 4);
  }
  // Each of the eight calls writes 4 values, so bg holds 32. Codes collects 11 codes in this test:
  // the restore, g05ehc, g05ejc and these eight calls.
  for (const Shapes sh : {Shapes{0.25, 1.0}, Shapes{1.0, 2.0}, Shapes{3.5, 0.5}, Shapes{40.0, 1.0}}) {
    double x[4] = {};
    codes.call([&](QelErrorRecord *f) { g05ffc(sh.a, sh.b, 4, x, f); });
    bg.insert(bg.end(), x, x + 4);
  }
  bits.add("g05fec g05ffc", bg);
  bits.add("fail codes", codes.v);
}

// Reference vectors handed out by the library, released at the end.
struct Owned {
  // This stays null until a set-up call stores the library's vector through &v.
  double *v = nullptr;
  Owned() = default;
  // With copying deleted, only one Owned ever holds a given pointer and passes it to x04bdc.
  Owned(const Owned &) = delete;
  Owned &operator=(const Owned &) = delete;
  // x04bdc is given the address of the pointer, not its value.
  ~Owned() { x04bdc(reinterpret_cast<void **>(&v)); }
};

TEST(SameBits, ThreadReferenceVectors) {
  SameBits bits(table::kTable, "thread vectors");
  Codes codes;
  // This test reseeds only here, so each of its rows continues the thread stream left by the rows
  // before it.
  g05cbc(777);
  // Multivariate Normal from the upper triangle of c.
  const double mean[3] = {1.0, -2.0, 0.5};
  // The entries below the diagonal are 0; only the upper triangle carries the covariance.
  const double c[9] = {4.0, 1.25, -0.75, 0.0, 2.0, 0.375, 0.0, 0.0, 1.0};
  Owned mvn;
  // The set-up call stores its vector in mvn.v, which g05ezc then reads on every draw.
  codes.call([&](QelErrorRecord *f) { g05eac(mean, 3, c, 3, 0.0, &mvn.v, f); });
  std::vector<double> z;
  // Four draws of three coordinates each give 12 values.
  for (int k = 0; k < 4; ++k) {
    double zk[3];
    g05ezc(zk, mvn.v);
    z.insert(z.end(), zk, zk + 3);
  }
  bits.add("g05eac g05ezc", z);
  // Poisson, binomial and a given distribution through g05eyc.
  std::vector<int> draws;
  for (double t : {0.75, 9.5, 120.0}) {
    // Each mean gets its own Owned, so each vector is released at the end of its loop pass, before
    // the next set-up.
    Owned r;
    codes.call([&](QelErrorRecord *f) { g05ecc(t, &r.v, f); });
    for (int k = 0; k < 6; ++k) draws.push_back(g05eyc(r.v));
  }
  struct Trials {
    int n;
    double p;
  };
  // Together with the Poisson loop, draws grows by 3 × 6 + 2 × 6 = 30 values here.
  for (const Trials b : {Trials{10, 0.25}, Trials{200, 0.625}}) {
    Owned r;
    codes.call([&](QelErrorRecord *f) { g05edc(b.n, b.p, &r.v, f); });
    for (int k = 0; k < 6; ++k) draws.push_back(g05eyc(r.v));
  }
  // pdf sums to 1, and cdf rises to 1.0 in steps of 0.0625, 0.1875, 0.5 and 0.25, so the two
  // arrays describe different distributions.
  const double pdf[] = {0.125, 0.25, 0.5, 0.125};
  const double cdf[] = {0.0625, 0.25, 0.75, 1.0};
  struct Given {
    const double *p;
    Qel_DistFunction kind;
  };
  for (const Given g : {Given{pdf, Qel_PDF}, Given{cdf, Qel_CDF}}) {
    Owned r;
    // Two more sets of 6 bring draws to 42. Codes holds 8 codes in this test: one multivariate
    // Normal set-up and 7 discrete set-ups.
    codes.call([&](QelErrorRecord *f) { g05exc(g.p, 4, -2, g.kind, &r.v, f); });
    for (int k = 0; k < 6; ++k) draws.push_back(g05eyc(r.v));
  }
  bits.add("g05ecc g05edc g05exc g05eyc", draws);
  bits.add("fail codes", codes.v);
}

TEST(SameBits, ThreadSeries) {
  SameBits bits(table::kTable, "thread series");
  Codes codes;
  // ARMA(2, 2): a first call and its continuation.
  const double phi[2] = {0.5, 0.25}, theta[2] = {0.375, -0.125};
  // ref is shared by both calls, which lets the second call carry on from what the first left in
  // it; the sizes come to 17.
  std::vector<double> w(10), ref(2 * 2 + 2 * 2 + 6 + 3);
  g05cbc(11);
  // The first call writes w[0..5], and the call at 272 writes the remaining 4 slots starting at w
  // + 6.
  codes.call([&](QelErrorRecord *f) { g05hac(1, 2, 2, phi, theta, 1.5, 0.75, 6, w.data(), ref.data(), f); });
  codes.call([&](QelErrorRecord *f) { g05hac(0, 2, 2, phi, theta, 1.5, 0.75, 4, w.data() + 6, ref.data(), f); });
  bits.add("g05hac", w);
  // GARCH(2, 2) in its three forms, each split over two calls.
  using Garch =
      void (*)(int, int, int, const double *, double, double *, double *, Qel_GarchFcall, double *, QelErrorRecord *);
  // All three forms share one signature, which lets the loop call each through the Garch pointer
  // type.
  const Garch forms[3] = {g05hkc, g05hlc, g05hmc};
  const char *names[3] = {"g05hkc", "g05hlc", "g05hmc"};
  const double gtheta[5] = {0.125, 0.15, 0.1, 0.375, 0.125};
  for (int form = 0; form < 3; ++form) {
    std::vector<double> ht(12), et(12), rvec(10);
    // Each form is reseeded with 5, so the three rows start from the same stream and differ only
    // by form.
    g05cbc(5);
    codes.call([&](QelErrorRecord *f) {
      // The first call writes 7 values of ht and et; the second continues into slots 7 to 11
      // through the shared rvec.
      forms[form](7, 2, 2, gtheta, 0.25, ht.data(), et.data(), Qel_Garch_Fcall_True, rvec.data(), f);
    });
    codes.call([&](QelErrorRecord *f) {
      forms[form](5, 2, 2, gtheta, 0.25, ht.data() + 7, et.data() + 7, Qel_Garch_Fcall_False, rvec.data(), f);
    });
    // The row is ht followed by et: 24 values.
    ht.insert(ht.end(), et.begin(), et.end());
    bits.add(names[form], ht);
  }
  bits.add("fail codes", codes.v);
}

// n variates of a seeded routine draw(n, x, igen, iseed, fail) from each of
// the generators; the row holds each generator's variates and then the
// four words of the state it ends in.
template <class Draw>
void seeded_row(SameBits &bits, Codes &codes, const std::string &name, int n, std::initializer_list<int> igens,
                Draw draw) {
  std::vector<double> all;
  // Each igen restarts from start(igen), so each generator's variates do not depend on which
  // generators come before it in the list.
  for (int igen : igens) {
    SeededGenerator s = start(igen);
    std::vector<double> x(static_cast<std::size_t>(n));
    // The draw lambda may make several calls, and all of them share s, so later calls continue the
    // stream of earlier ones.
    codes.call([&](QelErrorRecord *f) { draw(n, x.data(), s.igen, s.iseed, f); });
    all.insert(all.end(), x.begin(), x.end());
    all.insert(all.end(), s.iseed, s.iseed + 4);
  }
  bits.add(name, all);
}

TEST(SameBits, SeededContinuous) {
  SameBits bits(table::kTable, "continuous");
  Codes codes;
  // both is an initializer_list<int> holding the basic generator and Wichmann-Hill generator 3.
  const auto both = {0, 3};
  seeded_row(bits, codes, "g05lac", 9, both,
             [](int n, double *x, int g, int *s, QelErrorRecord *f) { g05lac(-1.5, 4.0, n, x, g, s, f); });
  seeded_row(bits, codes, "g05lkc", 9, both,
             [](int n, double *x, int g, int *s, QelErrorRecord *f) { g05lkc(2.0, 0.0625, n, x, g, s, f); });
  seeded_row(bits, codes, "g05lbc", 6, both, [](int n, double *x, int g, int *s, QelErrorRecord *f) {
    // With n = 6 the halves are 3 and 3, and the second call writes at x + 3 from where the first
    // left the stream.
    g05lbc(1, n / 2, x, g, s, f);
    g05lbc(7, n - n / 2, x + n / 2, g, s, f);
  });
  seeded_row(bits, codes, "g05lcc", 6, both, [](int n, double *x, int g, int *s, QelErrorRecord *f) {
    g05lcc(1, n / 2, x, g, s, f);
    g05lcc(25, n - n / 2, x + n / 2, g, s, f);
  });
  seeded_row(bits, codes, "g05ldc", 6, both, [](int n, double *x, int g, int *s, QelErrorRecord *f) {
    g05ldc(3, 11, n / 2, x, g, s, f);
    g05ldc(1, 1, n - n / 2, x + n / 2, g, s, f);
  });
  // Beta: both shapes below 1, both above, one each side, shapes equal.
  seeded_row(bits, codes, "g05lec", 8, both, [](int n, double *x, int g, int *s, QelErrorRecord *f) {
    // With n = 8, each quarter is 2 values, written at offsets 0, 2, 4 and 6.
    g05lec(0.5, 0.25, n / 4, x, g, s, f);
    g05lec(2.5, 4.0, n / 4, x + n / 4, g, s, f);
    g05lec(0.75, 3.0, n / 4, x + n / 2, g, s, f);
    g05lec(1.0, 1.0, n / 4, x + 3 * n / 4, g, s, f);
  });
  // Gamma: shape below 1, exactly 1, above 1, large.
  seeded_row(bits, codes, "g05lfc", 8, both, [](int n, double *x, int g, int *s, QelErrorRecord *f) {
    g05lfc(0.125, 2.0, n / 4, x, g, s, f);
    g05lfc(1.0, 0.5, n / 4, x + n / 4, g, s, f);
    g05lfc(2.75, 1.0, n / 4, x + n / 2, g, s, f);
    g05lfc(500.0, 0.01, n / 4, x + 3 * n / 4, g, s, f);
  });
  seeded_row(bits, codes, "g05lgc", 6, both,
             [](int n, double *x, int g, int *s, QelErrorRecord *f) { g05lgc(-3.0, 5.0, n, x, g, s, f); });
  seeded_row(bits, codes, "g05lhc", 6, both,
             [](int n, double *x, int g, int *s, QelErrorRecord *f) { g05lhc(-1.0, 4.0, 0.5, n, x, g, s, f); });
  seeded_row(bits, codes, "g05ljc", 6, both,
             [](int n, double *x, int g, int *s, QelErrorRecord *f) { g05ljc(3.5, n, x, g, s, f); });
  seeded_row(bits, codes, "g05llc", 6, both,
             [](int n, double *x, int g, int *s, QelErrorRecord *f) { g05llc(1.0, 0.5, n, x, g, s, f); });
  seeded_row(bits, codes, "g05lmc", 6, both, [](int n, double *x, int g, int *s, QelErrorRecord *f) {
    g05lmc(0.5, 2.0, n / 2, x, g, s, f);
    g05lmc(3.0, 0.25, n - n / 2, x + n / 2, g, s, f);
  });
  seeded_row(bits, codes, "g05lnc", 6, both,
             [](int n, double *x, int g, int *s, QelErrorRecord *f) { g05lnc(-2.0, 0.75, n, x, g, s, f); });
  // Von Mises: small, moderate and large concentration.
  seeded_row(bits, codes, "g05lpc", 9, both, [](int n, double *x, int g, int *s, QelErrorRecord *f) {
    // With n = 9, each third is 3 values, written at offsets 0, 3 and 6.
    g05lpc(0.0625, n / 3, x, g, s, f);
    g05lpc(2.5, n / 3, x + n / 3, g, s, f);
    g05lpc(200.0, n / 3, x + 2 * n / 3, g, s, f);
  });
  seeded_row(bits, codes, "g05lqc", 8, both, [](int n, double *x, int g, int *s, QelErrorRecord *f) {
    // The three weights sum to 1, and each weight is paired with one entry of a.
    const double a[3] = {0.5, 2.0, 10.0}, wgt[3] = {0.25, 0.5, 0.25};
    g05lqc(3, a, wgt, n, x, g, s, f);
  });
  // Multivariate Normal through its reference vector: set up and draw
  // (mode 0), draw again (mode 2), in both storage orders.
  for (Qel_StorageOrder order : {Qel_RowMajor, Qel_ColMajor}) {
    const double xmu[3] = {1.0, -2.0, 0.5};
    // cov is symmetric, so the row-major and column-major readings give the same matrix; the two
    // rows still differ because they use generators 0 and 9.
    const double cov[9] = {4.0, 1.25, -0.75, 1.25, 2.0, 0.375, -0.75, 0.375, 1.0};
    SeededGenerator s = start(order == Qel_RowMajor ? 0 : 9);
    std::vector<double> r(10), all;
    // r is kept across the three calls, so the two mode-2 calls reuse what the mode-0 call set up.
    // Each row holds 9 values.
    for (int mode : {0, 2, 2}) {
      double x[3] = {};
      codes.call([&](QelErrorRecord *f) { g05lzc(order, mode, 3, xmu, cov, 3, x, s.igen, s.iseed, r.data(), f); });
      all.insert(all.end(), x, x + 3);
    }
    bits.add(order == Qel_RowMajor ? "g05lzc row-major" : "g05lzc column-major", all);
  }
  // Refused parameters draw nothing.
  SeededGenerator s = start(0);
  // x is never added to a row; only the codes of these three calls are recorded.
  double x[2];
  codes.call([&](QelErrorRecord *f) { g05lbc(0, 2, x, s.igen, s.iseed, f); });
  codes.call([&](QelErrorRecord *f) { g05lfc(-1.0, 1.0, 2, x, s.igen, s.iseed, f); });
  codes.call([&](QelErrorRecord *f) { g05lac(0.0, -1.0, 2, x, s.igen, s.iseed, f); });
  bits.add("fail codes", codes.v);
}

// A discrete routine draw(mode, n, x, igen, iseed, r, fail) in each mode:
// set up then draw (0, 1), both at once (2) and, where it has one, the
// direct draw (3).  The row holds, for each generator, the variates of each
// mode and the state the generator ends in, and then the reference vector
// of the set-up.
template <class Draw>
void discrete_modes(SameBits &bits, Codes &codes, const std::string &name, std::size_t r_length, bool direct,
                    Draw draw) {
  constexpr int n = 10;
  std::vector<double> all;
  // r0 is shared by both generators, so the vector appended after the loop is whatever the second
  // generator's set-up left in it.
  std::vector<double> r0(r_length, 0.0);
  for (int igen : {0, 7}) {
    SeededGenerator s = start(igen);
    // The -1 fill makes any entry a call leaves unwritten show up as -1 in the row.
    std::vector<int> x(n, -1);
    codes.call([&](QelErrorRecord *f) { draw(0, n, x.data(), s.igen, s.iseed, r0.data(), f); });
    codes.call([&](QelErrorRecord *f) { draw(1, n, x.data(), s.igen, s.iseed, r0.data(), f); });
    // Only x as left by the mode-1 call is recorded; the mode-0 variates are overwritten before
    // this point.
    all.insert(all.end(), x.begin(), x.end());
    // Mode 2 gets a fresh zeroed vector, and mode 3 receives that same vector.
    std::vector<double> r2(r_length, 0.0);
    codes.call([&](QelErrorRecord *f) { draw(2, n, x.data(), s.igen, s.iseed, r2.data(), f); });
    all.insert(all.end(), x.begin(), x.end());
    if (direct) {
      codes.call([&](QelErrorRecord *f) { draw(3, n, x.data(), s.igen, s.iseed, r2.data(), f); });
      all.insert(all.end(), x.begin(), x.end());
    }
    // With the direct mode, each generator adds 3 × 10 + 4 = 34 values, so the row has 68 values
    // before r0.
    all.insert(all.end(), s.iseed, s.iseed + 4);
  }
  all.insert(all.end(), r0.begin(), r0.end());
  bits.add(name, all);
}

TEST(SameBits, SeededDiscrete) {
  SameBits bits(table::kTable, "discrete");
  Codes codes;
  {
    std::vector<int> all;
    for (int igen : {0, 200}) {
      SeededGenerator s = start(igen);
      std::vector<int> x(10);
      codes.call([&](QelErrorRecord *f) { g05mac(-4, 17, 10, x.data(), s.igen, s.iseed, f); });
      all.insert(all.end(), x.begin(), x.end());
    }
    bits.add("g05mac", all);
  }
  // 42 / 0.25 + 6 = 174 entries.
  discrete_modes(bits, codes, "g05mbc geometric", static_cast<std::size_t>(42.0 / 0.25 + 6.0), true,
                 [](int mode, int n, int *x, int g, int *s, double *r, QelErrorRecord *f) {
                   g05mbc(mode, 0.25, n, x, g, s, r, f);
                 });
  // 40 / 0.25 + 10 = 170 entries.
  discrete_modes(bits, codes, "g05mdc logarithmic", static_cast<std::size_t>(40.0 / (1.0 - 0.75) + 10.0), true,
                 [](int mode, int n, int *x, int g, int *s, double *r, QelErrorRecord *f) {
                   g05mdc(mode, 0.75, n, x, g, s, r, f);
                 });
  // Binomial (sample of 30, p 0.375), negative binomial (5, 0.6), Poisson
  // (small and large mean), hypergeometric (20 of 90, 40 marked).
  discrete_modes(bits, codes, "g05mjc binomial", 22 + 53, true,
                 [](int mode, int n, int *x, int g, int *s, double *r, QelErrorRecord *f) {
                   g05mjc(mode, 30, 0.375, n, x, g, s, r, f);
                 });
  discrete_modes(bits, codes, "g05mcc negative binomial", 160, true,
                 [](int mode, int n, int *x, int g, int *s, double *r, QelErrorRecord *f) {
                   g05mcc(mode, 5, 0.6, n, x, g, s, r, f);
                 });
  discrete_modes(bits, codes, "g05mkc Poisson small", 60, true,
                 [](int mode, int n, int *x, int g, int *s, double *r, QelErrorRecord *f) {
                   g05mkc(mode, 2.5, n, x, g, s, r, f);
                 });
  discrete_modes(bits, codes, "g05mkc Poisson large", 22 + 633, true,
                 [](int mode, int n, int *x, int g, int *s, double *r, QelErrorRecord *f) {
                   g05mkc(mode, 1000.25, n, x, g, s, r, f);
                 });
  discrete_modes(bits, codes, "g05mlc hypergeometric", 70, true,
                 [](int mode, int n, int *x, int g, int *s, double *r, QelErrorRecord *f) {
                   g05mlc(mode, 20, 90, 40, n, x, g, s, r, f);
                 });
  // The cumulative array holds the running sums of probs, so both calls describe one distribution,
  // given as probabilities and as cumulative values, with different arguments -2 and 3.
  const double probs[5] = {0.0625, 0.125, 0.5, 0.25, 0.0625};
  const double cumulative[5] = {0.0625, 0.1875, 0.6875, 0.9375, 1.0};
  // direct is false because these calls have no mode 3.
  discrete_modes(bits, codes, "g05mzc probabilities", 15, false,
                 [&](int mode, int n, int *x, int g, int *s, double *r, QelErrorRecord *f) {
                   g05mzc(mode, probs, 5, -2, Qel_Compute_1, n, x, g, s, r, f);
                 });
  discrete_modes(bits, codes, "g05mzc cumulative", 15, false,
                 [&](int mode, int n, int *x, int g, int *s, double *r, QelErrorRecord *f) {
                   g05mzc(mode, cumulative, 5, 3, Qel_Compute_2, n, x, g, s, r, f);
                 });
  // Poisson variates of varying means (one of them 0).
  {
    // The zero mean is included among the means passed to g05mec.
    const double means[8] = {0.5, 3.0, 0.0, 12.5, 40.0, 1.0, 250.0, 7.75};
    std::vector<int> all;
    for (int igen : {0, 11}) {
      SeededGenerator s = start(igen);
      int x[8] = {};
      codes.call([&](QelErrorRecord *f) { g05mec(8, means, x, s.igen, s.iseed, f); });
      all.insert(all.end(), x, x + 8);
    }
    bits.add("g05mec", all);
  }
  // Multinomial: 4 draws of 25 trials over 4 categories, both orders.
  {
    const double p[4] = {0.125, 0.375, 0.25, 0.25};
    std::vector<int> all;
    // r is kept across both orders and all three modes, so mode 1 reuses the vector the preceding
    // mode-2 call left.
    std::vector<double> r(80, 0.0);
    for (Qel_StorageOrder order : {Qel_RowMajor, Qel_ColMajor}) {
      SeededGenerator s = start(order == Qel_RowMajor ? 0 : 13);
      for (int mode : {2, 1, 3}) {
        std::vector<int> x(16, -1);
        codes.call(
            [&](QelErrorRecord *f) { g05mrc(order, mode, 25, 4, p, 4, x.data(), 4, s.igen, s.iseed, r.data(), f); });
        all.insert(all.end(), x.begin(), x.end());
      }
    }
    // The ints are converted to doubles so that the 96 variates and the 80 entries of r form one
    // 176-value row.
    std::vector<double> row(all.begin(), all.end());
    row.insert(row.end(), r.begin(), r.end());
    bits.add("g05mrc", row);
  }
  // Two-way tables with given margins.
  {
    // Both margins sum to 16.
    const int totr[3] = {5, 7, 4}, totc[4] = {3, 6, 2, 5};
    std::vector<int> all;
    std::vector<double> r(16 + 4, 0.0);
    for (Qel_StorageOrder order : {Qel_RowMajor, Qel_ColMajor}) {
      SeededGenerator s = start(order == Qel_RowMajor ? 0 : 21);
      // The leading dimension is the column count, 4, for row-major and the row count, 3, for
      // column-major; either way x holds 12 entries.
      const int pdx = order == Qel_RowMajor ? 4 : 3;
      for (int mode : {2, 1, 1}) {
        std::vector<int> x(12, -1);
        codes.call([&](QelErrorRecord *f) {
          g05qdc(order, mode, 3, 4, totr, totc, x.data(), pdx, s.igen, s.iseed, r.data(), 20, f);
        });
        all.insert(all.end(), x.begin(), x.end());
      }
    }
    bits.add("g05qdc", all);
  }
  // Parameters refused: p outside [0, 1], a bad mode, a short vector.
  {
    SeededGenerator s = start(0);
    int x[2];
    std::vector<double> r(100, 0.0);
    // The g05mjc call uses p = 1.5.
    codes.call([&](QelErrorRecord *f) { g05mjc(3, 10, 1.5, 2, x, s.igen, s.iseed, r.data(), f); });
    codes.call([&](QelErrorRecord *f) { g05mkc(4, 2.0, 2, x, s.igen, s.iseed, r.data(), f); });
    codes.call([&](QelErrorRecord *f) { g05mlc(1, 20, 90, 40, 2, x, s.igen, s.iseed, r.data(), f); });
  }
  bits.add("fail codes", codes.v);
}

TEST(SameBits, PermutationsAndSamples) {
  SameBits bits(table::kTable, "permutations");
  Codes codes;
  std::vector<int> all;
  for (int igen : {0, 99}) {
    SeededGenerator s = start(igen);
    std::vector<int> index(13);
    for (int i = 0; i < 13; ++i) index[static_cast<std::size_t>(i)] = 100 + i;
    // g05nac reorders the values 100 to 112 in place, and g05nbc then continues the same stream.
    codes.call([&](QelErrorRecord *f) { g05nac(index.data(), 13, s.igen, s.iseed, f); });
    all.insert(all.end(), index.begin(), index.end());
    const int pop[15] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47};
    int sample[6] = {};
    codes.call([&](QelErrorRecord *f) { g05nbc(pop, 15, sample, 6, s.igen, s.iseed, f); });
    all.insert(all.end(), sample, sample + 6);
    // Each generator adds 13 + 6 + 4 = 23 values, so the row holds 46.
    all.insert(all.end(), s.iseed, s.iseed + 4);
  }
  bits.add("g05nac g05nbc", all);
  bits.add("fail codes", codes.v);
}

TEST(SameBits, RandomMatrices) {
  SameBits bits(table::kTable, "matrices");
  Codes codes;
  // Orthogonal matrices from the identity, on each side; a given matrix
  // rotated from the left.
  {
    // One generator serves all three matrices, so each matrix depends on the draws made for the
    // ones before it.
    SeededGenerator s = start(0);
    std::vector<double> a(12, 0.0);
    codes.call([&](QelErrorRecord *f) {
      g05qac(Qel_ColMajor, Qel_LeftSide, Qel_InitializeI, 4, 3, a.data(), 4, s.igen, s.iseed, f);
    });
    bits.add("g05qac left identity", a);
    std::vector<double> b(12, 0.0);
    codes.call([&](QelErrorRecord *f) {
      g05qac(Qel_RowMajor, Qel_RightSide, Qel_InitializeI, 3, 4, b.data(), 4, s.igen, s.iseed, f);
    });
    bits.add("g05qac right identity", b);
    std::vector<double> c = {1.0, 2.0, 3.0, -1.0, 0.5, 0.25, 4.0, -2.0, 0.0};
    codes.call([&](QelErrorRecord *f) {
      g05qac(Qel_ColMajor, Qel_LeftSide, Qel_InputA, 3, 3, c.data(), 3, s.igen, s.iseed, f);
    });
    bits.add("g05qac given", c);
  }
  // Correlation matrices with given eigenvalues.
  {
    SeededGenerator s = start(17);
    // The eigenvalues sum to 4, the order, since a correlation matrix has ones on its diagonal.
    const double d4[4] = {2.0, 1.25, 0.5, 0.25};
    std::vector<double> c(16, 0.0);
    codes.call([&](QelErrorRecord *f) { g05qbc(Qel_ColMajor, 4, d4, c.data(), 4, 1e-10, s.igen, s.iseed, f); });
    bits.add("g05qbc", c);
    const double d3[3] = {1.5, 1.0, 0.5};
    // Row-major with leading dimension 4 gives 12 slots; the fourth entry of each row stays 0.
    std::vector<double> e(12, 0.0);
    codes.call([&](QelErrorRecord *f) { g05qbc(Qel_RowMajor, 3, d3, e.data(), 4, 1e-10, s.igen, s.iseed, f); });
    bits.add("g05qbc row-major", e);
    // These values sum to 3.5 rather than 3; only the call's code is recorded, and e is not added
    // again.
    const double bad[3] = {1.5, 1.0, 1.0};
    codes.call([&](QelErrorRecord *f) { g05qbc(Qel_RowMajor, 3, bad, e.data(), 4, 1e-10, s.igen, s.iseed, f); });
  }
  bits.add("fail codes", codes.v);
}

// The reference-vector length g05pcc assumes.
int varma_length(int k, int p, int q) {
  // For k = 2, p = 1, q = 1: m = 1, v = 3, a = 24 + 18 = 42, b = 8, and the result is 42 + 20 + 22
  // + 4 = 88.
  const int m = p > q ? p : q;
  // For k = 6, p = 1, q = 0 this gives 6 × 36 + 7 × 6 + 4 = 262.
  if (k >= 6) return (5 * m * m + 1) * k * k + (4 * m + 3) * k + 4;
  const int v = p >= 1 ? k * (k + 1) / 2 + k * k * (p - 1) : k * (k + 1) / 2;
  const int a = k * k * (q + 1 + (p + q) * (p + q)) + v * (v + 3), b = k * m * (k * m + 2);
  return (a > b ? a : b) + ((p + q) * (p + q) + 1) * k * k + (4 * (p + q) + 3) * k + 4;
}

TEST(SameBits, SeededSeries) {
  SameBits bits(table::kTable, "series");
  Codes codes;
  // Univariate ARMA(2, 1): set up and generate, then continue.
  for (int igen : {0, 31}) {
    const double phi[2] = {0.625, -0.25}, theta[1] = {0.5};
    SeededGenerator s = start(igen);
    // x holds the 5 values of the first call and the 4 of the second. r is kept, so the mode-1
    // call continues from the mode-2 set-up.
    std::vector<double> r(2 + 1 + 5 + 2), x(9);
    // The -1 fill shows when var is not written. Only var goes into the row, which ends up with 10
    // values; var2 is not recorded.
    double var = -1.0, var2 = -1.0;
    codes.call([&](QelErrorRecord *f) {
      g05pac(2, 3.0, 2, phi, 1, theta, 0.5, &var, 5, x.data(), s.igen, s.iseed, r.data(), f);
    });
    codes.call([&](QelErrorRecord *f) {
      g05pac(1, 3.0, 2, phi, 1, theta, 0.5, &var2, 4, x.data() + 5, s.igen, s.iseed, r.data(), f);
    });
    x.push_back(var);
    bits.add(igen == 0 ? "g05pac basic" : "g05pac Wichmann-Hill", x);
  }
  // Bivariate ARMA(1, 1) by the exact stationary covariance: modes 2, 1
  // and 3, row-major.
  {
    const double xmean[2] = {-2.25, 1.5};
    const double phi[4] = {0.25, 0.5, 0.375, 0.375};
    const double theta[4] = {0.5, -0.375, -0.125, -0.4375};
    const double var[4] = {1.0, 0.0, 0.25, 0.625};
    SeededGenerator s = start(0);
    std::vector<double> r(static_cast<std::size_t>(varma_length(2, 1, 1)), 0.0), all;
    // Each mode writes 2 series × 4 times, so the row holds 24 values.
    for (int mode : {2, 1, 3}) {
      std::vector<double> x(8, 0.0);
      codes.call([&](QelErrorRecord *f) {
        g05pcc(Qel_RowMajor, mode, 2, xmean, 1, phi, 1, theta, var, 2, 4, x.data(), 4, s.igen, s.iseed, r.data(), f);
      });
      all.insert(all.end(), x.begin(), x.end());
    }
    bits.add("g05pcc k2", all);
  }
  // Six series, AR(1), by the iterated covariance, column-major.
  {
    // k = 6 takes the first branch of varma_length.
    constexpr int k = 6;
    std::vector<double> xmean(k), phi(k * k, 0.0), var(k * k, 0.0);
    for (int i = 0; i < k; ++i) {
      // The means run from -1.0 to 1.5 in steps of 0.5.
      xmean[static_cast<std::size_t>(i)] = 0.5 * i - 1.0;
      for (int j = 0; j < k; ++j) {
        const std::size_t ij = static_cast<std::size_t>(i * k + j);
        // Entries are indexed i * k + j; phi has 0.5 on its diagonal and 0.125 on one adjacent
        // diagonal, while var is 1 on its diagonal and 0.25 on both adjacent diagonals.
        phi[ij] = i == j ? 0.5 : (i == j + 1 ? 0.125 : 0.0);
        var[ij] = i == j ? 1.0 : (i - j == 1 || j - i == 1 ? 0.25 : 0.0);
      }
    }
    const double theta[1] = {0.0};
    SeededGenerator s = start(44);
    std::vector<double> r(static_cast<std::size_t>(varma_length(k, 1, 0)), 0.0);
    // Three times for six series give 18 values.
    std::vector<double> x(k * 3, 0.0);
    codes.call([&](QelErrorRecord *f) {
      g05pcc(Qel_ColMajor, 2, k, xmean.data(), 1, phi.data(), 0, theta, var.data(), k, 3, x.data(), k, s.igen, s.iseed,
             r.data(), f);
    });
    bits.add("g05pcc k6", x);
  }
  bits.add("fail codes", codes.v);
}

TEST(SameBits, QuasiRandom) {
  SameBits bits(table::kTable, "quasi");
  Codes codes;
  const struct {
    const char *name;
    Qel_QuasiRandomSequence seq;
    int idim, skip;
  } runs[] = {{"Sobol", Qel_QuasiRandom_Sobol, 5, 0},       {"Sobol skip 1000", Qel_QuasiRandom_Sobol, 40, 1000},
              {"Niederreiter", Qel_QuasiRandom_Nied, 4, 0}, {"Niederreiter skip 77", Qel_QuasiRandom_Nied, 12, 77},
              {"Faure", Qel_QuasiRandom_Faure, 3, 0},       {"Faure 7", Qel_QuasiRandom_Faure, 7, 0}};
  for (const auto &run : runs) {
    // Each run starts from a zeroed state that the Init call fills before any Cont call.
    QelQuasiRandomState gf{};
    std::vector<double> x(static_cast<std::size_t>(run.idim)), all;
    // The point from the Init call is not recorded; the row takes only the six Cont points, 6 ×
    // idim values.
    codes.call([&](QelErrorRecord *f) { g05yac(Qel_QuasiRandom_Init, run.seq, run.skip, run.idim, x.data(), &gf, f); });
    for (int p = 0; p < 6; ++p) {
      codes.call([&](QelErrorRecord *f) { g05yac(Qel_QuasiRandom_Cont, run.seq, 0, run.idim, x.data(), &gf, f); });
      all.insert(all.end(), x.begin(), x.end());
    }
    // The Finish call's output is not added; each run records 8 codes, 48 in all.
    codes.call([&](QelErrorRecord *f) { g05yac(Qel_QuasiRandom_Finish, run.seq, 0, run.idim, x.data(), &gf, f); });
    bits.add(run.name, all);
  }
  bits.add("fail codes", codes.v);
}

}  // namespace QEL_UNITY_ID
}  // namespace
