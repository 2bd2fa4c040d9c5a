// Bad input at the chapter's routines, through the C entry points and
// through the exports as the host calls them: each pointer argument null in
// turn, and extreme values (NaN, infinities, the smallest subnormal, the
// largest double, sizes at the ends of the int range).  Every call must end,
// with its documented code, values in the distribution's range, and the
// generator left where it was when the call is refused.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/qel_foundation.h"
#include "random/qel_random.h"
#include "random/tests/seeded_fixture.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

zu::Library &lib() { return qel::testing::library(); }

constexpr double kInf = INFINITY;
constexpr double kNaN = NAN;
constexpr double kSubnormal = 4.9e-324;
constexpr double kPi = 3.14159265358979323846;

// One argument as the host passes it: an int, a double or a pointer.
struct Arg {
  char kind;
  int i = 0;
  double d = 0.0;
  void *p = nullptr;
};
Arg I(int v) { return Arg{'i', v}; }
Arg D(double v) {
  Arg a{'d'};
  a.d = v;
  return a;
}
Arg P(const void *v) {
  Arg a{'p'};
  a.p = const_cast<void *>(v);
  return a;
}

struct Args {
  std::vector<Arg> v;
  int i(std::size_t k) const { return v.at(k).i; }
  double d(std::size_t k) const { return v.at(k).d; }
  template <class T>
  T *p(std::size_t k) const {
    return static_cast<T *>(v.at(k).p);
  }
};

using Entry = void (*)(const Args &, QelErrorRecord *);

// The entry points that share an argument list.
template <auto F>  // (a, b, n, x, igen, iseed)
void two_reals(const Args &a, QelErrorRecord *f) {
  F(a.d(0), a.d(1), a.i(2), a.p<double>(3), a.i(4), a.p<int>(5), f);
}
template <auto F>  // (a, n, x, igen, iseed)
void one_real(const Args &a, QelErrorRecord *f) {
  F(a.d(0), a.i(1), a.p<double>(2), a.i(3), a.p<int>(4), f);
}
template <auto F>  // (df, n, x, igen, iseed)
void one_count(const Args &a, QelErrorRecord *f) {
  F(a.i(0), a.i(1), a.p<double>(2), a.i(3), a.p<int>(4), f);
}
template <auto F>  // (a, b, n, x), the thread's generator
void thread_shapes(const Args &a, QelErrorRecord *f) {
  F(a.d(0), a.d(1), a.i(2), a.p<double>(3), f);
}
template <auto F>  // (num, p, q, theta, gamma, ht, et, fcall, rvec)
void garch(const Args &a, QelErrorRecord *f) {
  F(a.i(0), a.i(1), a.i(2), a.p<double>(3), a.d(4), a.p<double>(5), a.p<double>(6), a.i(7), a.p<double>(8), f);
}

// The C entry point of each routine with an error record, from the same
// argument list that the export receives (the record last).
const std::map<std::string, Entry> &entries() {
  static const std::map<std::string, Entry> table = {
      {"g05cgc", [](const Args &a, QelErrorRecord *f) { g05cgc(a.p<int>(0), a.p<double>(1), f); }},
      {"g05ehc", [](const Args &a, QelErrorRecord *f) { g05ehc(a.p<int>(0), a.i(1), f); }},
      {"g05ejc", [](const Args &a, QelErrorRecord *f) { g05ejc(a.p<int>(0), a.i(1), a.p<int>(2), a.i(3), f); }},
      {"g05eac",
       [](const Args &a, QelErrorRecord *f) {
         g05eac(a.p<double>(0), a.i(1), a.p<double>(2), a.i(3), a.d(4), a.p<double *>(5), f);
       }},
      {"g05ecc", [](const Args &a, QelErrorRecord *f) { g05ecc(a.d(0), a.p<double *>(1), f); }},
      {"g05edc", [](const Args &a, QelErrorRecord *f) { g05edc(a.i(0), a.d(1), a.p<double *>(2), f); }},
      {"g05exc",
       [](const Args &a, QelErrorRecord *f) { g05exc(a.p<double>(0), a.i(1), a.i(2), a.i(3), a.p<double *>(4), f); }},
      {"g05fec", thread_shapes<&g05fec>},
      {"g05ffc", thread_shapes<&g05ffc>},
      {"g05hac",
       [](const Args &a, QelErrorRecord *f) {
         g05hac(a.i(0), a.i(1), a.i(2), a.p<double>(3), a.p<double>(4), a.d(5), a.d(6), a.i(7), a.p<double>(8),
                a.p<double>(9), f);
       }},
      {"g05hkc", garch<&g05hkc>},
      {"g05hlc", garch<&g05hlc>},
      {"g05hmc", garch<&g05hmc>},
      {"g05kec", [](const Args &a, QelErrorRecord *f) { g05kec(a.d(0), a.i(1), a.p<int>(2), f); }},
      {"g05lac", two_reals<&g05lac>},
      {"g05lkc", two_reals<&g05lkc>},
      {"g05lbc", one_count<&g05lbc>},
      {"g05lcc", one_count<&g05lcc>},
      {"g05ldc",
       [](const Args &a, QelErrorRecord *f) { g05ldc(a.i(0), a.i(1), a.i(2), a.p<double>(3), a.i(4), a.p<int>(5), f); }},
      {"g05lec", two_reals<&g05lec>},
      {"g05lfc", two_reals<&g05lfc>},
      {"g05lgc", two_reals<&g05lgc>},
      {"g05lhc",
       [](const Args &a, QelErrorRecord *f) {
         g05lhc(a.d(0), a.d(1), a.d(2), a.i(3), a.p<double>(4), a.i(5), a.p<int>(6), f);
       }},
      {"g05ljc", one_real<&g05ljc>},
      {"g05llc", two_reals<&g05llc>},
      {"g05lmc", two_reals<&g05lmc>},
      {"g05lnc", two_reals<&g05lnc>},
      {"g05lpc", one_real<&g05lpc>},
      {"g05mac",
       [](const Args &a, QelErrorRecord *f) { g05mac(a.i(0), a.i(1), a.i(2), a.p<int>(3), a.i(4), a.p<int>(5), f); }},
      {"g05mbc",
       [](const Args &a, QelErrorRecord *f) {
         g05mbc(a.i(0), a.d(1), a.i(2), a.p<int>(3), a.i(4), a.p<int>(5), a.p<double>(6), f);
       }},
      {"g05mdc",
       [](const Args &a, QelErrorRecord *f) {
         g05mdc(a.i(0), a.d(1), a.i(2), a.p<int>(3), a.i(4), a.p<int>(5), a.p<double>(6), f);
       }},
      {"g05mec",
       [](const Args &a, QelErrorRecord *f) { g05mec(a.i(0), a.p<double>(1), a.p<int>(2), a.i(3), a.p<int>(4), f); }},
      {"g05mjc",
       [](const Args &a, QelErrorRecord *f) {
         g05mjc(a.i(0), a.i(1), a.d(2), a.i(3), a.p<int>(4), a.i(5), a.p<int>(6), a.p<double>(7), f);
       }},
      {"g05mcc",
       [](const Args &a, QelErrorRecord *f) {
         g05mcc(a.i(0), a.i(1), a.d(2), a.i(3), a.p<int>(4), a.i(5), a.p<int>(6), a.p<double>(7), f);
       }},
      {"g05mkc",
       [](const Args &a, QelErrorRecord *f) {
         g05mkc(a.i(0), a.d(1), a.i(2), a.p<int>(3), a.i(4), a.p<int>(5), a.p<double>(6), f);
       }},
      {"g05mlc",
       [](const Args &a, QelErrorRecord *f) {
         g05mlc(a.i(0), a.i(1), a.i(2), a.i(3), a.i(4), a.p<int>(5), a.i(6), a.p<int>(7), a.p<double>(8), f);
       }},
      {"g05mzc",
       [](const Args &a, QelErrorRecord *f) {
         g05mzc(a.i(0), a.p<double>(1), a.i(2), a.i(3), a.i(4), a.i(5), a.p<int>(6), a.i(7), a.p<int>(8),
                a.p<double>(9), f);
       }},
      {"g05mrc",
       [](const Args &a, QelErrorRecord *f) {
         g05mrc(a.i(0), a.i(1), a.i(2), a.i(3), a.p<double>(4), a.i(5), a.p<int>(6), a.i(7), a.i(8), a.p<int>(9),
                a.p<double>(10), f);
       }},
      {"g05qdc",
       [](const Args &a, QelErrorRecord *f) {
         g05qdc(a.i(0), a.i(1), a.i(2), a.i(3), a.p<int>(4), a.p<int>(5), a.p<int>(6), a.i(7), a.i(8), a.p<int>(9),
                a.p<double>(10), a.i(11), f);
       }},
      {"g05lqc",
       [](const Args &a, QelErrorRecord *f) {
         g05lqc(a.i(0), a.p<double>(1), a.p<double>(2), a.i(3), a.p<double>(4), a.i(5), a.p<int>(6), f);
       }},
      {"g05lzc",
       [](const Args &a, QelErrorRecord *f) {
         g05lzc(a.i(0), a.i(1), a.i(2), a.p<double>(3), a.p<double>(4), a.i(5), a.p<double>(6), a.i(7), a.p<int>(8),
                a.p<double>(9), f);
       }},
      {"g05yac",
       [](const Args &a, QelErrorRecord *f) {
         g05yac(a.i(0), a.i(1), a.i(2), a.i(3), a.p<double>(4), a.p<QelQuasiRandomState>(5), f);
       }},
      {"g05pcc",
       [](const Args &a, QelErrorRecord *f) {
         g05pcc(a.i(0), a.i(1), a.i(2), a.p<double>(3), a.i(4), a.p<double>(5), a.i(6), a.p<double>(7),
                a.p<double>(8), a.i(9), a.i(10), a.p<double>(11), a.i(12), a.i(13), a.p<int>(14), a.p<double>(15), f);
       }},
      {"g05nac", [](const Args &a, QelErrorRecord *f) { g05nac(a.p<int>(0), a.i(1), a.i(2), a.p<int>(3), f); }},
      {"g05nbc",
       [](const Args &a, QelErrorRecord *f) {
         g05nbc(a.p<int>(0), a.i(1), a.p<int>(2), a.i(3), a.i(4), a.p<int>(5), f);
       }},
      {"g05pac",
       [](const Args &a, QelErrorRecord *f) {
         g05pac(a.i(0), a.d(1), a.i(2), a.p<double>(3), a.i(4), a.p<double>(5), a.d(6), a.p<double>(7), a.i(8),
                a.p<double>(9), a.i(10), a.p<int>(11), a.p<double>(12), f);
       }},
      {"g05qac",
       [](const Args &a, QelErrorRecord *f) {
         g05qac(a.i(0), a.i(1), a.i(2), a.i(3), a.i(4), a.p<double>(5), a.i(6), a.i(7), a.p<int>(8), f);
       }},
      {"g05qbc",
       [](const Args &a, QelErrorRecord *f) {
         g05qbc(a.i(0), a.i(1), a.p<double>(2), a.p<double>(3), a.i(4), a.d(5), a.i(6), a.p<int>(7), f);
       }},
  };
  return table;
}

// The export's name and whether it returns an int (the others return
// nothing).
void call_export(const std::string &name, const Args &args, QelErrorRecord *rec) {
  zu::ArgList list;
  for (const Arg &a : args.v) {
    if (a.kind == 'i') {
      list.i32(a.i);
    } else if (a.kind == 'd') {
      list.f64(a.d);
    } else {
      list.ptr(a.p);
    }
  }
  list.ptr(rec);
  const std::string symbol = name + "_zudl";
  if (name == "g05kec") {
    lib().call<int>(symbol.c_str(), list);
  } else {
    lib().call<void>(symbol.c_str(), list);
  }
}

// Storage for the calls' arrays, sized well beyond what the calls need so
// that a call which wrongly goes ahead stays inside it.
struct Storage {
  std::vector<std::vector<double>> reals;
  std::vector<std::vector<int>> ints;
  double *real(std::initializer_list<double> head = {}, std::size_t size = 4096) {
    reals.emplace_back(size, 0.0);
    std::copy(head.begin(), head.end(), reals.back().begin());
    return reals.back().data();
  }
  int *integer(std::initializer_list<int> head = {}, std::size_t size = 4096) {
    ints.emplace_back(size, 0);
    std::copy(head.begin(), head.end(), ints.back().begin());
    return ints.back().data();
  }
};

// ---------------------------------------------------------------------------
// Null audit: a sound call of each routine with an error record, then the
// same call with each of its pointer arguments null in turn.

struct SoundCall {
  const char *routine;
  std::vector<Arg> args;
  std::vector<const char *> pointer_names;  // the pointer arguments' names, in order
  bool allocates = false;                   // success hands a vector to the caller (last pointer)
  int seed_at = -1;                         // position of iseed, if any
};

std::vector<SoundCall> sound_calls(Storage &m, int igen, double **handed, QelQuasiRandomState *gf) {
  int istate[9];
  double xstate[4];
  g05cfc(istate, xstate);
  auto seed = [&]() {
    int *s = m.integer({1762543, 0, 0, 0}, 4);
    int g = igen;
    g05kbc(&g, s);
    return s;
  };
  double *unit = m.real({1.0, 0.0, 0.0, 1.0});
  const int wh = igen;
  std::vector<SoundCall> c = {
      {"g05cgc", {P(m.integer({istate[0], istate[1], istate[2], istate[3], istate[4], istate[5], istate[6], istate[7],
                               istate[8]})),
                  P(m.real({xstate[0], xstate[1], xstate[2], xstate[3]}))},
       {"istate", "xstate"}},
      {"g05ehc", {P(m.integer({1, 2, 3})), I(3)}, {"index"}},
      {"g05ejc", {P(m.integer({1, 2, 3})), I(3), P(m.integer()), I(2)}, {"ia", "iz"}},
      {"g05eac", {P(m.real({0.0, 0.0})), I(2), P(unit), I(2), D(0.0), P(handed)}, {"a", "c", "r"}, true},
      {"g05ecc", {D(2.0), P(handed)}, {"r"}, true},
      {"g05edc", {I(5), D(0.5), P(handed)}, {"r"}, true},
      {"g05exc", {P(m.real({0.5, 0.5})), I(2), I(0), I(Qel_PDF), P(handed)}, {"p", "r"}, true},
      {"g05fec", {D(2.0), D(3.0), I(4), P(m.real())}, {"x"}},
      {"g05ffc", {D(2.0), D(3.0), I(4), P(m.real())}, {"x"}},
      {"g05hac",
       {I(1), I(1), I(1), P(m.real({0.5})), P(m.real({0.25})), D(0.0), D(1.0), I(4), P(m.real()), P(m.real())},
       {"phi", "theta", "w", "ref"}},
      {"g05hkc",
       {I(4), I(1), I(1), P(m.real({0.1, 0.2, 0.3})), D(0.1), P(m.real()), P(m.real()), I(Qel_Garch_Fcall_True),
        P(m.real())},
       {"theta", "ht", "et", "rvec"}},
      {"g05hlc",
       {I(4), I(1), I(1), P(m.real({0.1, 0.2, 0.3})), D(0.1), P(m.real()), P(m.real()), I(Qel_Garch_Fcall_True),
        P(m.real())},
       {"theta", "ht", "et", "rvec"}},
      {"g05hmc",
       {I(4), I(1), I(1), P(m.real({0.1, 0.2, 0.3})), D(0.1), P(m.real()), P(m.real()), I(Qel_Garch_Fcall_True),
        P(m.real())},
       {"theta", "ht", "et", "rvec"}},
      {"g05kec", {D(0.5), I(wh), P(seed())}, {"iseed"}, false, 2},
      {"g05lac", {D(1.0), D(2.0), I(4), P(m.real()), I(wh), P(seed())}, {"x", "iseed"}, false, 5},
      {"g05lkc", {D(1.0), D(2.0), I(4), P(m.real()), I(wh), P(seed())}, {"x", "iseed"}, false, 5},
      {"g05lbc", {I(3), I(4), P(m.real()), I(wh), P(seed())}, {"x", "iseed"}, false, 4},
      {"g05lcc", {I(3), I(4), P(m.real()), I(wh), P(seed())}, {"x", "iseed"}, false, 4},
      {"g05ldc", {I(2), I(3), I(4), P(m.real()), I(wh), P(seed())}, {"x", "iseed"}, false, 5},
      {"g05lec", {D(0.5), D(3.0), I(4), P(m.real()), I(wh), P(seed())}, {"x", "iseed"}, false, 5},
      {"g05lfc", {D(2.0), D(1.5), I(4), P(m.real()), I(wh), P(seed())}, {"x", "iseed"}, false, 5},
      {"g05lgc", {D(-1.0), D(1.0), I(4), P(m.real()), I(wh), P(seed())}, {"x", "iseed"}, false, 5},
      {"g05lhc", {D(0.0), D(2.0), D(0.5), I(4), P(m.real()), I(wh), P(seed())}, {"x", "iseed"}, false, 6},
      {"g05ljc", {D(2.0), I(4), P(m.real()), I(wh), P(seed())}, {"x", "iseed"}, false, 4},
      {"g05llc", {D(0.0), D(1.0), I(4), P(m.real()), I(wh), P(seed())}, {"x", "iseed"}, false, 5},
      {"g05lmc", {D(1.5), D(2.0), I(4), P(m.real()), I(wh), P(seed())}, {"x", "iseed"}, false, 5},
      {"g05lnc", {D(0.0), D(1.0), I(4), P(m.real()), I(wh), P(seed())}, {"x", "iseed"}, false, 5},
      {"g05lpc", {D(2.0), I(4), P(m.real()), I(wh), P(seed())}, {"x", "iseed"}, false, 4},
      {"g05mac", {I(1), I(6), I(4), P(m.integer()), I(wh), P(seed())}, {"x", "iseed"}, false, 5},
      {"g05mbc", {I(2), D(0.5), I(4), P(m.integer()), I(wh), P(seed()), P(m.real())}, {"x", "iseed", "r"}, false, 5},
      {"g05mdc", {I(2), D(0.5), I(4), P(m.integer()), I(wh), P(seed()), P(m.real())}, {"x", "iseed", "r"}, false, 5},
      {"g05mec", {I(2), P(m.real({1.0, 2.0})), P(m.integer()), I(wh), P(seed())}, {"vlamda", "x", "iseed"}, false, 4},
      {"g05mjc", {I(2), I(10), D(0.5), I(4), P(m.integer()), I(wh), P(seed()), P(m.real())}, {"x", "iseed", "r"},
       false, 6},
      {"g05mcc", {I(2), I(10), D(0.5), I(4), P(m.integer()), I(wh), P(seed()), P(m.real())}, {"x", "iseed", "r"},
       false, 6},
      {"g05mkc", {I(2), D(3.0), I(4), P(m.integer()), I(wh), P(seed()), P(m.real())}, {"x", "iseed", "r"}, false, 5},
      {"g05mlc", {I(2), I(5), I(20), I(8), I(4), P(m.integer()), I(wh), P(seed()), P(m.real())},
       {"x", "iseed", "r"}, false, 7},
      {"g05mzc",
       {I(2), P(m.real({0.5, 0.5})), I(2), I(0), I(Qel_Compute_1), I(4), P(m.integer()), I(wh), P(seed()),
        P(m.real())},
       {"p", "x", "iseed", "r"}, false, 8},
      {"g05mrc",
       {I(Qel_ColMajor), I(2), I(10), I(2), P(m.real({0.5, 0.5})), I(3), P(m.integer()), I(3), I(wh), P(seed()),
        P(m.real())},
       {"p", "x", "iseed", "r"}, false, 9},
      {"g05qdc",
       {I(Qel_ColMajor), I(2), I(2), I(2), P(m.integer({1, 2})), P(m.integer({2, 1})), P(m.integer()), I(2), I(wh),
        P(seed()), P(m.real()), I(4096)},
       {"totr", "totc", "x", "iseed", "r"}, false, 9},
      {"g05lqc", {I(2), P(m.real({1.0, 2.0})), P(m.real({0.5, 0.5})), I(4), P(m.real()), I(wh), P(seed())},
       {"a", "wgt", "x", "iseed"}, false, 6},
      {"g05lzc",
       {I(Qel_ColMajor), I(0), I(2), P(m.real({0.0, 0.0})), P(unit), I(2), P(m.real()), I(wh), P(seed()),
        P(m.real())},
       {"xmu", "c", "x", "iseed", "r"}, false, 8},
      {"g05yac", {I(Qel_QuasiRandom_Init), I(Qel_QuasiRandom_Sobol), I(0), I(2), P(m.real()), P(gf)},
       {"quasi", "GF"}},
      {"g05pcc",
       {I(Qel_ColMajor), I(2), I(1), P(m.real({0.0})), I(1), P(m.real({0.5})), I(1), P(m.real({0.25})),
        P(m.real({1.0})), I(1), I(4), P(m.real()), I(1), I(wh), P(seed()), P(m.real())},
       {"xmean", "phi", "theta", "var", "x", "iseed", "r"}, false, 14},
      {"g05nac", {P(m.integer({1, 2, 3})), I(3), I(wh), P(seed())}, {"index", "iseed"}, false, 3},
      {"g05nbc", {P(m.integer({1, 2, 3})), I(3), P(m.integer()), I(2), I(wh), P(seed())},
       {"ipop", "isampl", "iseed"}, false, 5},
      {"g05pac",
       {I(2), D(0.0), I(1), P(m.real({0.5})), I(1), P(m.real({0.25})), D(1.0), P(m.real()), I(4), P(m.real()), I(wh),
        P(seed()), P(m.real())},
       {"phi", "theta", "var", "x", "iseed", "r"}, false, 11},
      {"g05qac",
       {I(Qel_ColMajor), I(Qel_LeftSide), I(Qel_InitializeI), I(2), I(2), P(m.real()), I(2), I(wh), P(seed())},
       {"a", "iseed"}, false, 8},
      {"g05qbc", {I(Qel_ColMajor), I(2), P(m.real({1.0, 1.0})), P(m.real()), I(2), D(1e-10), I(wh), P(seed())},
       {"d", "c", "iseed"}, false, 7},
  };
  return c;
}

std::string bad_param(const char *name) {
  char text[200];
  std::snprintf(text, sizeof text, "QE_BAD_PARAM:\n  On entry, parameter %s had an illegal value.", name);
  return text;
}

// The thread generator's position, to see that a refused call drew nothing.
std::vector<double> thread_position() {
  int istate[9];
  double xstate[4];
  g05cfc(istate, xstate);
  std::vector<double> p(istate, istate + 9);
  p.insert(p.end(), xstate, xstate + 4);
  return p;
}

TEST(RandomBadInput, EveryNullPointerIsNamedFirstAndDrawsNothing) {
  for (const bool hosted : {false, true}) {
    for (const int igen : {0, 1}) {
      Storage m;
      double *handed = nullptr;
      QelQuasiRandomState gf{};
      std::vector<SoundCall> calls = sound_calls(m, igen, &handed, &gf);
      for (const SoundCall &c : calls) {
        SCOPED_TRACE(std::string(c.routine) + (hosted ? " through the host" : "") + " igen " + std::to_string(igen));
        const auto entry = entries().find(c.routine);
        ASSERT_NE(entry, entries().end());
        auto run = [&](const Args &a, QelErrorRecord *rec) {
          if (hosted) {
            call_export(c.routine, a, rec);
          } else {
            entry->second(a, rec);
          }
        };
        // The sound call itself succeeds, so a refusal below is the null's.
        {
          Args a{c.args};
          QelErrorRecord rec{};
          run(a, &rec);
          EXPECT_EQ(rec.code, 0) << rec.message;
          if (c.allocates && handed != nullptr) {
            x04bdc(reinterpret_cast<void **>(&handed));
            handed = nullptr;
          }
        }
        std::size_t pointer = 0;
        for (std::size_t k = 0; k < c.args.size(); ++k) {
          if (c.args[k].kind != 'p') continue;
          ASSERT_LT(pointer, c.pointer_names.size());
          const char *name = c.pointer_names[pointer++];
          SCOPED_TRACE(name);
          Args a{c.args};
          a.v[k].p = nullptr;
          std::vector<int> seed_before;
          if (c.seed_at >= 0) {
            const int *s = static_cast<const int *>(c.args[static_cast<std::size_t>(c.seed_at)].p);
            seed_before.assign(s, s + 4);
          }
          const std::vector<double> position = thread_position();
          QelErrorRecord rec{};
          rec.errnum = -17;
          run(a, &rec);
          EXPECT_EQ(rec.code, QE_BAD_PARAM);
          EXPECT_EQ(rec.message, bad_param(name));
          EXPECT_EQ(rec.errnum, -17);
          EXPECT_EQ(handed, nullptr);
          if (c.seed_at >= 0) {
            const int *s = static_cast<const int *>(c.args[static_cast<std::size_t>(c.seed_at)].p);
            EXPECT_EQ(std::vector<int>(s, s + 4), seed_before);
          }
          if (!hosted) {
EXPECT_EQ(thread_position(), position);
}
        }
        EXPECT_EQ(pointer, c.pointer_names.size());
      }
      if (gf.tag != 0) {
        QelErrorRecord rec{};
        g05yac(Qel_QuasiRandom_Finish, Qel_QuasiRandom_Sobol, 0, 2, m.real(), &gf, &rec);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Extreme values.  Each row is called through the C entry point and through
// the export from the same generator state; both must end with the row's
// code, and the values must pass the row's check.

struct Extreme {
  const char *what;
  const char *routine;
  std::function<std::vector<Arg>(Storage &, int *iseed)> args;
  int code;
  int n;  // values in x to check, at x_at
  std::size_t x_at;
  std::function<void(const std::vector<double> &)> check;  // null: nothing beyond the code
};

// Every value finite and inside [lo, hi].
std::function<void(const std::vector<double> &)> inside(double lo, double hi) {
  return [lo, hi](const std::vector<double> &x) {
    for (double v : x) {
      EXPECT_TRUE(v >= lo && v <= hi) << v << " outside [" << lo << ", " << hi << "]";
    }
  };
}

// Every value equal to `want` to within `rel` relatively (exactly when rel is 0).
std::function<void(const std::vector<double> &)> near(double want, double rel) {
  return [want, rel](const std::vector<double> &x) {
    for (double v : x) {
      if (rel == 0.0 || std::isinf(want)) {
        EXPECT_EQ(v, want);
      } else {
        EXPECT_LE(std::fabs(v - want), rel * std::fabs(want)) << v;
      }
    }
  };
}

// The sample mean within five standard errors of `mean`, for a
// distribution of standard deviation `sd`; every value in [lo, hi].
std::function<void(const std::vector<double> &)> mean_of(double mean, double sd, double lo, double hi) {
  return [=](const std::vector<double> &x) {
    inside(lo, hi)(x);
    double s = 0.0;
    for (double v : x) s += v / static_cast<double>(x.size());
    EXPECT_LE(std::fabs(s - mean), 5.0 * sd / std::sqrt(static_cast<double>(x.size()))) << "mean " << s;
  };
}

constexpr int kBig = 2000;

std::vector<Extreme> extremes() {
  // Variates on the seeded generators: (reals..., n, x, igen, iseed).
  auto seeded = [](std::vector<Arg> head, int n) {
    return [head, n](Storage &m, int *iseed) {
      std::vector<Arg> a = head;
      a.push_back(I(n));
      a.push_back(P(m.real({}, static_cast<std::size_t>(std::max(n, 1)))));
      a.push_back(I(-1));  // igen, filled in by the driver
      a.push_back(P(iseed));
      return a;
    };
  };
  auto thread = [](std::vector<Arg> head, int n) {
    return [head, n](Storage &m, int *) {
      std::vector<Arg> a = head;
      a.push_back(I(n));
      a.push_back(P(m.real({}, static_cast<std::size_t>(std::max(n, 1)))));
      return a;
    };
  };
  const double dmax = DBL_MAX;
  // The mean and standard deviation of the triangular distribution on
  // [a, b] with mode c: (a + b + c)/3 and sqrt((a² + b² + c² - ab - ac - bc)/18),
  // the latter written for a = -1, b = 1e300, c = 0.5 as b/sqrt(18) (the
  // other terms lie far below its rounding), and for (-M, M, 0) as M/sqrt(6).
  return {
      // Gamma: a shape beyond a third of the largest double has a relative
      // spread of a^(-1/2), so every variate is a b to the last bit; an
      // infinite shape gives the limit, +infinity.
      {"g05ffc shape DBL_MAX", "g05ffc", thread({D(dmax), D(1.0)}, 5), 0, 5, 3, near(dmax, 4 * DBL_EPSILON)},
      {"g05ffc shape 1e308, scale 0.5", "g05ffc", thread({D(1e308), D(0.5)}, 5), 0, 5, 3, near(5e307, 4 * DBL_EPSILON)},
      {"g05ffc shape +inf", "g05ffc", thread({D(kInf), D(1.0)}, 5), 0, 5, 3, near(kInf, 0)},
      {"g05ffc shape NaN", "g05ffc", thread({D(kNaN), D(1.0)}, 5), QE_REAL_ARG_LE, 0, 3, nullptr},
      {"g05ffc n INT_MIN", "g05ffc", thread({D(2.0), D(1.0)}, INT_MIN), QE_INT_ARG_LE, 0, 3, nullptr},
      {"g05lfc shape DBL_MAX", "g05lfc", seeded({D(dmax), D(1.0)}, 5), 0, 5, 3, near(dmax, 4 * DBL_EPSILON)},
      {"g05lfc shape 1e308, scale 0.5", "g05lfc", seeded({D(1e308), D(0.5)}, 5), 0, 5, 3,
       near(5e307, 4 * DBL_EPSILON)},
      {"g05lfc shape +inf", "g05lfc", seeded({D(kInf), D(1.0)}, 5), 0, 5, 3, near(kInf, 0)},
      {"g05lfc shape NaN", "g05lfc", seeded({D(kNaN), D(1.0)}, 5), QE_REAL, 0, 3, nullptr},
      {"g05lfc n INT_MIN", "g05lfc", seeded({D(2.0), D(1.0)}, INT_MIN), QE_INT, 0, 3, nullptr},
      // Beta whose parameters sum beyond range: the mean, 1/2 here; with
      // both parameters at the smallest subnormal the mass sits at 0 and 1.
      {"g05lec DBL_MAX, DBL_MAX", "g05lec", seeded({D(dmax), D(dmax)}, 5), 0, 5, 3, near(0.5, 0)},
      {"g05lec subnormal, subnormal", "g05lec", seeded({D(kSubnormal), D(kSubnormal)}, 50), 0, 50, 3,
       inside(0.0, 1.0)},
      {"g05fec DBL_MAX, DBL_MAX", "g05fec", thread({D(dmax), D(dmax)}, 5), 0, 5, 3, near(0.5, 0)},
      {"g05fec subnormal, subnormal", "g05fec", thread({D(kSubnormal), D(kSubnormal)}, 50), 0, 50, 3,
       inside(0.0, 1.0)},
      // von Mises: below 1/DBL_MAX the concentration's limit is the uniform
      // distribution on (-pi, pi): mean 0, standard deviation pi/sqrt(3).
      {"g05lpc vk subnormal", "g05lpc", seeded({D(kSubnormal)}, kBig), 0, kBig, 2,
       mean_of(0.0, kPi / std::sqrt(3.0), -kPi, kPi)},
      {"g05lpc vk +inf", "g05lpc", seeded({D(kInf)}, 5), 0, 5, 2, near(0.0, 0)},
      {"g05lpc vk DBL_MAX", "g05lpc", seeded({D(dmax)}, 5), 0, 5, 2, inside(-1e-150, 1e-150)},
      {"g05lpc vk NaN", "g05lpc", seeded({D(kNaN)}, 5), QE_REAL, 0, 2, nullptr},
      {"g05lpc vk 0", "g05lpc", seeded({D(0.0)}, 5), QE_REAL, 0, 2, nullptr},
      // Triangular and uniform ranges beyond ~1e154 and beyond the double
      // range: every variate in [xmin, xmax].
      {"g05lhc (-1, 1e300, 0.5)", "g05lhc", seeded({D(-1.0), D(1e300), D(0.5)}, kBig), 0, kBig, 4,
       mean_of(1e300 / 3, 1e300 / std::sqrt(18.0), -1.0, 1e300)},
      {"g05lhc (-1e300, 1, -0.5)", "g05lhc", seeded({D(-1e300), D(1.0), D(-0.5)}, 50), 0, 50, 4,
       inside(-1e300, 1.0)},
      {"g05lhc (-DBL_MAX, DBL_MAX, 0)", "g05lhc", seeded({D(-dmax), D(dmax), D(0.0)}, kBig), 0, kBig, 4,
       mean_of(0.0, dmax / std::sqrt(6.0), -dmax, dmax)},
      {"g05lhc (-DBL_MAX, DBL_MAX, DBL_MAX)", "g05lhc", seeded({D(-dmax), D(dmax), D(dmax)}, 50), 0, 50, 4,
       inside(-dmax, dmax)},
      {"g05lhc (0, 1e-320, 5e-321)", "g05lhc", seeded({D(0.0), D(1e-320), D(5e-321)}, 50), 0, 50, 4,
       inside(0.0, 1e-320)},
      {"g05lhc xmed NaN", "g05lhc", seeded({D(0.0), D(1.0), D(kNaN)}, 5), QE_REAL_2, 0, 4, nullptr},
      {"g05lgc (-DBL_MAX, DBL_MAX)", "g05lgc", seeded({D(-dmax), D(dmax)}, kBig), 0, kBig, 3,
       mean_of(0.0, dmax / std::sqrt(3.0), -dmax, dmax)},
      {"g05lgc (-DBL_MAX, 1)", "g05lgc", seeded({D(-dmax), D(1.0)}, 50), 0, 50, 3, inside(-dmax, 1.0)},
      // Sizes: g05pcc's reference vector beyond the int range.
      {"g05pcc q INT_MAX", "g05pcc",
       [](Storage &m, int *iseed) {
         return std::vector<Arg>{I(Qel_ColMajor), I(2), I(1), P(m.real()), I(0), P(m.real()), I(INT_MAX), P(m.real()),
                                 P(m.real({1.0})), I(1), I(1), P(m.real()), I(1), I(-1), P(iseed), P(m.real())};
       },
       QE_ALLOC_FAIL, 0, 0, nullptr},
      {"g05pcc p INT_MAX", "g05pcc",
       [](Storage &m, int *iseed) {
         return std::vector<Arg>{I(Qel_ColMajor), I(2), I(1), P(m.real()), I(INT_MAX), P(m.real()), I(0), P(m.real()),
                                 P(m.real({1.0})), I(1), I(1), P(m.real()), I(1), I(-1), P(iseed), P(m.real())};
       },
       QE_ALLOC_FAIL, 0, 0, nullptr},
      {"g05pcc k INT_MAX", "g05pcc",
       [](Storage &m, int *iseed) {
         return std::vector<Arg>{I(Qel_ColMajor), I(2), I(INT_MAX), P(m.real()), I(1), P(m.real()), I(1), P(m.real()),
                                 P(m.real({1.0})), I(INT_MAX), I(1), P(m.real()), I(INT_MAX), I(-1), P(iseed),
                                 P(m.real())};
       },
       QE_ALLOC_FAIL, 0, 0, nullptr},
      {"g05pcc n INT_MIN", "g05pcc",
       [](Storage &m, int *iseed) {
         return std::vector<Arg>{I(Qel_ColMajor), I(2), I(1), P(m.real()), I(0), P(m.real()), I(0), P(m.real()),
                                 P(m.real({1.0})), I(1), I(INT_MIN), P(m.real()), I(1), I(-1), P(iseed), P(m.real())};
       },
       QE_INT, 0, 0, nullptr},
  };
}

// Where the igen placeholder (-1) sits in an argument list: the int just
// before iseed.
void place_generator(std::vector<Arg> &args, int igen) {
  for (Arg &a : args)
    if (a.kind == 'i' && a.i == -1) a.i = igen;
}

TEST(RandomBadInput, ExtremeValuesEndWithTheirCodeAndValuesInRange) {
  for (const Extreme &e : extremes()) {
    for (const int igen : {0, 1}) {
      for (const bool hosted : {false, true}) {
        SCOPED_TRACE(std::string(e.what) + " igen " + std::to_string(igen) + (hosted ? " through the host" : ""));
        qel::testing::SeededGenerator s = qel::testing::SeededGenerator::either(igen, 1762543, 11);
        const qel::testing::SeededGenerator before = s;
        Storage m;
        Args a{e.args(m, s.iseed)};
        place_generator(a.v, igen);
        g05cbc(5);
        QelErrorRecord rec{};
        rec.errnum = -17;
        if (hosted) {
          call_export(e.routine, a, &rec);
        } else {
          const std::vector<double> position = thread_position();
          entries().at(e.routine)(a, &rec);
          if (e.code != 0) {
EXPECT_EQ(thread_position(), position);
}
        }
        EXPECT_EQ(rec.code, e.code) << rec.message;
        if (e.code != 0) {
EXPECT_TRUE(qel::testing::same_state(s, before));
}
        if (e.code == 0 && e.check) {
          const double *x = static_cast<const double *>(a.v.at(e.x_at).p);
          e.check(std::vector<double>(x, x + e.n));
        }
      }
    }
  }
}

// g05qdc reads the head of r (nrow, ncol, total) only in mode 1 and only as
// far as nr says r reaches; r here is exactly nr long, so a read past it is
// a sanitizer report.
TEST(RandomBadInput, TwoWayTableReadsOnlyTheReferenceVectorItIsGiven) {
  struct Case {
    const char *what;
    int mode;
    int nr;
    double head[3];
    int code;
    const char *message;
  };
  // totr {1, 1, 2}, totc {1, 1, 1, 1}: N = 4, so r needs N + 4 = 8 elements.
  const Case cases[] = {
      {"mode 2, nr 1", 2, 1, {0, 0, 0}, QE_INT,
       "QE_INT:\n    On entry, nr not large enough,\nnr = 1. Minimum length required = 8."},
      {"mode 0, nr 1", 0, 1, {0, 0, 0}, QE_INT,
       "QE_INT:\n    On entry, nr not large enough,\nnr = 1. Minimum length required = 8."},
      {"mode 1, nr 1", 1, 1, {3, 4, 4}, QE_INT,
       "QE_INT:\n    On entry, nr not large enough,\nnr = 1. Minimum length required = 8."},
      {"mode 1, nr 2, another shape", 1, 2, {2, 4, 4}, QE_PREV_CALL,
       "QE_PREV_CALL:\n    nrow or ncol is not the same as when r\nwas set up in a previous call.\nPrevious value of "
       "nrow = 2, nrow = 3.\nPrevious value of ncol = 4, ncol = 4."},
      {"mode 1, nr 2, the same shape", 1, 2, {3, 4, 4}, QE_INT,
       "QE_INT:\n    On entry, nr not large enough,\nnr = 2. Minimum length required = 8."},
  };
  const int totr[3] = {1, 1, 2}, totc[4] = {1, 1, 1, 1};
  for (const Case &c : cases) {
    for (const bool hosted : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (hosted ? " through the host" : ""));
      std::vector<double> r(c.head, c.head + c.nr);
      int x[12];
      std::fill(std::begin(x), std::end(x), -7);
      qel::testing::SeededAt<1, 11, 12, 13, 14> s;
      const qel::testing::SeededGenerator before = s;
      QelErrorRecord rec{};
      if (hosted) {
        zu::ArgList args;
        args.i32(Qel_RowMajor).i32(c.mode).i32(3).i32(4).ptr(totr).ptr(totc).ptr(x).i32(4).i32(s.igen).ptr(s.iseed);
        args.ptr(r.data()).i32(c.nr).ptr(&rec);
        lib().call<void>("g05qdc_zudl", args);
      } else {
        g05qdc(Qel_RowMajor, c.mode, 3, 4, totr, totc, x, 4, s.igen, s.iseed, r.data(), c.nr, &rec);
      }
      EXPECT_EQ(rec.code, c.code);
      EXPECT_STREQ(rec.message, c.message);
      EXPECT_TRUE(qel::testing::same_state(s, before));
      for (int v : x) EXPECT_EQ(v, -7);
    }
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
