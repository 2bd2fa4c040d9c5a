// Bad input at the public routines of the frequency tables, the Normal
// scores, the discrete probabilities and the non-central distributions, and
// a null pointer in turn for every pointer argument of every routine of the
// chapter that has an error record.  Each call goes both to the C entry
// point and through its export, as the host calls it, and ends quickly with
// the documented code or value.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "basicstats/qel_basicstats.h"
#include "basicstats/tests/normal_scores_reference.h"
#include "foundation/error_codes.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kDenormMin = 4.9406564584124654e-324;
constexpr const char *kSuccess = "QE_NOERROR:\n  No error.";

// ---- One call, at the C entry point or through the export

void push(zu::ArgList &l, int v) { l.i32(v); }
void push(zu::ArgList &l, double v) { l.f64(v); }
template <class T>
void push(zu::ArgList &l, T *v) {
  l.ptr(v);
}

// Calls Fn(args..., rec) directly, or its export `<routine>_zudl` with the
// same arguments; a double result is returned, 0 for a routine without one.
template <auto Fn, class... A>
double call(const char *routine, bool via_export, QelErrorRecord *rec, A... args) {
  using R = std::invoke_result_t<decltype(Fn), A..., QelErrorRecord *>;
  if (!via_export) {
    if constexpr (std::is_void_v<R>) {
      Fn(args..., rec);
      return 0.0;
    } else {
      return Fn(args..., rec);
    }
  }
  zu::ArgList list;
  (push(list, args), ...);
  list.ptr(rec);
  const std::string name = std::string(routine) + "_zudl";
  if constexpr (std::is_void_v<R>) {
    qel::testing::library().call<void>(name.c_str(), list);
    return 0.0;
  } else {
    return qel::testing::library().call<R>(name.c_str(), list);
  }
}

// The argument itself, or null when it is the pointer argument `which`
// (pointers counted from 0 in argument order).
template <class T>
T nulled(T v, int &k, int which) {
  if constexpr (std::is_pointer_v<T>) {
    return k++ == which ? nullptr : v;
  } else {
    return v;
  }
}

// ---- Null pointers

// A routine with a valid call and the names of its pointer arguments in
// order (nullptr: an argument that may be null).  `run(which, via_export)`
// makes the call with pointer `which` null (-1: none) and returns the record.
struct NullRow {
  const char *routine;
  std::vector<const char *> pointers;
  std::function<QelErrorRecord(int, bool)> run;
  int pointer_count;  // pointer arguments of the call, the record left out
  bool exported = true;
};

// A routine that the library does not export: its C entry point alone.
NullRow unexported(NullRow row) {
  row.exported = false;
  return row;
}

template <auto Fn, class... A>
NullRow null_row(const char *routine, std::vector<const char *> pointers, A... args) {
  return {routine, std::move(pointers), [=](int which, bool via_export) {
            int k = 0;
            // Braces evaluate left to right, so pointers are counted in order.
            std::tuple<A...> t{nulled(args, k, which)...};
            QelErrorRecord rec{};
            std::apply([&](auto... a) { call<Fn>(routine, via_export, &rec, a...); }, t);
            return rec;
          },
          (0 + ... + static_cast<int>(std::is_pointer_v<A>))};
}

// Outputs and arrays of the valid calls, each its own.
struct Buffers {
  double d[16][400] = {};
  int i[4][16] = {};
};

TEST(CountsScoresBadInput, EveryNullPointerIsNamed) {
  static Buffers b;
  static const double kSample[10] = {0.5, 1.25, 1.25, 2.0, 3.5, 4.0, 6.5, 9.0, 11.0, 15.0};
  static const double kBounds[4] = {0.0, 1.0, 2.0, 4.0};
  static const int kFreq[3] = {3, 5, 2};
  static const double kSig[4] = {1.0, 0.3, 0.3, 1.0};
  static const double kEye[4] = {1.0, 0.0, 0.0, 1.0};
  static const double kA2[4] = {2.0, 0.5, 0.5, 1.0};
  static const double kMu[2] = {0.2, -0.1};
  static const double kLo[2] = {-1.0, -1.0}, kHi[2] = {1.0, 2.0};
  static const double kWeights[2] = {1.0, 2.0}, kNonc[2] = {0.5, 1.0};
  static const int kMult[2] = {1, 2};
  static const double kLam[3] = {0.5, 1.0, 2.0};
  auto d = [](int j) { return b.d[j]; };
  auto i = [](int j) { return b.i[j]; };
  const NullRow rows[] = {
      null_row<&g01aac>("g01aac",
                        {"x", nullptr, "valid_count", "xmean", "xsd", "xskew", "xkurt", "smallest", "largest",
                         "weight_total"},
                        8, kSample, static_cast<const double *>(nullptr), i(0), d(0), d(1), d(2), d(3), d(4), d(5),
                        d(6)),
      null_row<&g01alc>("g01alc", {"x", "summary"}, 8, kSample, d(0)),
      null_row<&g01eec>("g01eec", {"p", "q", "pdf"}, 0.3, 2.0, 3.0, 0.0, d(0), d(1), d(2)),
      null_row<&g01bjc>("g01bjc", {"prob_le", "prob_gt", "prob_eq"}, 10, 0.35, 4, d(0), d(1), d(2)),
      null_row<&g01bkc>("g01bkc", {"prob_le", "prob_gt", "prob_eq"}, 2.5, 3, d(0), d(1), d(2)),
      null_row<&g01blc>("g01blc", {"prob_le", "prob_gt", "prob_eq"}, 10, 4, 5, 2, d(0), d(1), d(2)),
      null_row<&g01dac>("g01dac", {"pp", "errest"}, 10, d(0), 1e-6, d(1)),
      unexported(null_row<&g01dbc>("g01dbc", {"pp"}, 10, d(0))),
      null_row<&g01dcc>("g01dcc", {"vec"}, 5, -1.1629644736405196, -0.49501897045774221, 4.0, d(0)),
      null_row<&g01ddc>("g01ddc", {"x", "a", "w", "pw"}, 10, kSample, 1, d(0), d(1), d(2)),
      null_row<&g01dhc>("g01dhc", {"x", "r"}, Qel_RankScores, Qel_AverageTies, 10, kSample, d(0)),
      null_row<&g01adc>("g01adc", {"x", "ifreq", "xmean", "xsd", "xskew", "xkurt", "n"}, 4, kBounds, kFreq, d(0),
                        d(1), d(2), d(3), i(0)),
      null_row<&g01aec>("g01aec", {"x", "cint", "ifreq", "smallest", "largest"}, 10, kSample, 4,
                        Qel_ClassBoundaryComp, d(0), i(0), d(1), d(2)),
      null_row<&g01hbc>("g01hbc", {"a", "b", "mean", "sig"}, Qel_Central, 2, kLo, kHi, kMu, kSig, 2, 1e-6, 1000),
      null_row<&g01jcc>("g01jcc", {"a", "mult", "rlamda", "p", "pdf"}, kWeights, kMult, kNonc, 2, 3.0, d(0), d(1),
                        1e-8, 50),
      null_row<&g01jdc>("g01jdc", {"rlam", "prob"}, Qel_LCCDefault, 3, kLam, 0.0, 2.0, d(0)),
      null_row<&g01nac>("g01nac", {"a", "emu", "sigma", "rkum", "rmom"}, Qel_ColMajor, Qel_ComputeMoments,
                        Qel_MeanInclude, 2, kA2, 2, kMu, kEye, 2, 4, d(0), d(1)),
      null_row<&g01nbc>("g01nbc", {"a", "b", "c", "ela", "emu", "sigma", "lmax", "rmom", "abserr"}, Qel_ColMajor,
                        Qel_RatioMoments, Qel_MeanZero, 2, kA2, 2, kEye, 2, kEye, 2, kMu, kMu, kEye, 2, 1, 2, i(0),
                        d(0), d(1), 1e-6),
      null_row<&g01epc>("g01epc", {"pdl", "pdu"}, 20, 2, 1.5, d(0), d(1)),
      null_row<&g01zuc>("g01zuc", {"xl", "xu", "comm_arr"}, 1.0, 0.5, 0, d(0), d(1), d(2)),
  };
  for (const bool via_export : {false, true}) {
    for (const NullRow &row : rows) {
      if (via_export && !row.exported) continue;
      SCOPED_TRACE(std::string(row.routine) + (via_export ? " through its export" : ""));
      ASSERT_EQ(static_cast<int>(row.pointers.size()), row.pointer_count);
      // The valid call is valid.
      const QelErrorRecord ok = row.run(-1, via_export);
      ASSERT_EQ(ok.code, 0) << ok.message;
      for (int which = 0; which < static_cast<int>(row.pointers.size()); ++which) {
        const char *name = row.pointers[which];
        if (name == nullptr) continue;
        SCOPED_TRACE(name);
        const QelErrorRecord rec = row.run(which, via_export);
        EXPECT_EQ(rec.code, QE_BAD_PARAM);
        EXPECT_EQ(std::string(rec.message),
                  std::string("QE_BAD_PARAM:\n  On entry, parameter ") + name + " had an illegal value.");
      }
    }
  }
}

// ---- Extreme arguments

// What a row expects: the code and, where it says so, the results.
struct Row {
  const char *what;
  std::function<void(bool via_export)> check;
};

void run_rows(const std::vector<Row> &rows) {
  for (const bool via_export : {false, true}) {
    for (const Row &row : rows) {
      SCOPED_TRACE(std::string(row.what) + (via_export ? " through the export" : ""));
      row.check(via_export);
    }
  }
}

// The binomial, Poisson and hypergeometric probabilities: le, gt and eq,
// with their code.
struct Probabilities {
  int code = -1;
  double le = -7.0, gt = -7.0, eq = -7.0;
};

Probabilities binomial(bool x, int n, double p, int k) {
  Probabilities r;
  QelErrorRecord rec{};
  call<&g01bjc>("g01bjc", x, &rec, n, p, k, &r.le, &r.gt, &r.eq);
  r.code = rec.code;
  return r;
}

Probabilities poisson(bool x, double lambda, int k) {
  Probabilities r;
  QelErrorRecord rec{};
  call<&g01bkc>("g01bkc", x, &rec, lambda, k, &r.le, &r.gt, &r.eq);
  r.code = rec.code;
  return r;
}

Probabilities hypergeometric(bool x, int n, int l, int m, int k) {
  Probabilities r;
  QelErrorRecord rec{};
  call<&g01blc>("g01blc", x, &rec, n, l, m, k, &r.le, &r.gt, &r.eq);
  r.code = rec.code;
  return r;
}

void expect_refused(const Probabilities &r, int code) {
  EXPECT_EQ(r.code, code);
  EXPECT_EQ(r.le, -7.0);
  EXPECT_EQ(r.gt, -7.0);
  EXPECT_EQ(r.eq, -7.0);
}

TEST(CountsScoresBadInput, DiscreteProbabilities) {
  auto refused = [](const char *what, std::function<Probabilities(bool)> f, int code) {
    return Row{what, [=](bool x) { expect_refused(f(x), code); }};
  };
  std::vector<Row> rows = {
      refused("binomial n = INT_MIN", [](bool x) { return binomial(x, INT_MIN, 0.5, 0); }, QE_INT_ARG_LT),
      refused("binomial p NaN", [](bool x) { return binomial(x, 10, kNaN, 1); }, QE_REAL_ARG_LE),
      refused("binomial p -0", [](bool x) { return binomial(x, 10, -0.0, 1); }, QE_REAL_ARG_LE),
      refused("binomial p +inf", [](bool x) { return binomial(x, 10, kInf, 1); }, QE_REAL_ARG_GE),
      refused("binomial k = INT_MAX", [](bool x) { return binomial(x, 10, 0.5, INT_MAX); }, QE_2_INT_ARG_GT),
      // The variance n p (1 - p) is about 5.4e8.
      refused("binomial n = k = INT_MAX", [](bool x) { return binomial(x, INT_MAX, 0.5, INT_MAX); },
              QE_VARIANCE_TOO_LARGE),
      refused("Poisson mean NaN", [](bool x) { return poisson(x, kNaN, 1); }, QE_REAL_ARG_LE),
      refused("Poisson mean +inf", [](bool x) { return poisson(x, kInf, 1); }, QE_REAL_ARG_GT),
      refused("Poisson mean DBL_MAX", [](bool x) { return poisson(x, DBL_MAX, 1); }, QE_REAL_ARG_GT),
      refused("Poisson k = INT_MIN", [](bool x) { return poisson(x, 1.0, INT_MIN); }, QE_INT_ARG_LT),
      refused("hypergeometric n = INT_MIN", [](bool x) { return hypergeometric(x, INT_MIN, 0, 0, 0); },
              QE_INT_ARG_LT),
      refused("hypergeometric l = INT_MAX > n", [](bool x) { return hypergeometric(x, 10, INT_MAX, 1, 0); },
              QE_2_INT_ARG_GT),
      // l m (n - l)(n - m) / (n^2 (n - 1)) is about 1.3e8.
      refused(
          "hypergeometric n = INT_MAX", [](bool x) { return hypergeometric(x, INT_MAX, 1 << 30, 1 << 30, 1 << 29); },
          QE_VARIANCE_TOO_LARGE),
      // The smallest mean: P(X = 0) = exp(-lambda) = 1, P(X > 0) = lambda.
      {"Poisson mean 4.9e-324",
       [](bool x) {
         const Probabilities r = poisson(x, kDenormMin, 0);
         EXPECT_EQ(r.code, 0);
         EXPECT_EQ(r.le, 1.0);
         EXPECT_EQ(r.eq, 1.0);
         EXPECT_EQ(r.gt, kDenormMin);
       }},
      // A count far above any mean the routine admits: the whole mass.
      {"Poisson k = INT_MAX",
       [](bool x) {
         const Probabilities r = poisson(x, 1.0e6, INT_MAX);
         EXPECT_EQ(r.code, 0);
         EXPECT_EQ(r.le, 1.0);
         EXPECT_EQ(r.gt, 0.0);
         EXPECT_EQ(r.eq, 0.0);
       }},
      // The smallest p: P(X = 0) = (1 - p)^n = 1, P(X > 0) = n p.
      {"binomial p = 4.9e-324",
       [](bool x) {
         const Probabilities r = binomial(x, 10, kDenormMin, 0);
         EXPECT_EQ(r.code, 0);
         EXPECT_EQ(r.le, 1.0);
         EXPECT_EQ(r.eq, 1.0);
         EXPECT_EQ(r.gt, 10 * kDenormMin);
       }},
      // The largest population: P(X = 0) = prod_{j<1000} (n - 1000 - j)/(n - j)
      // = 0.99953444689923446425 (mpmath, 40 digits).  The relative bounds
      // of the hypergeometric reference test: 1e-13 for the point
      // probability, 2e-9 for the tails.
      {"hypergeometric n = INT_MAX",
       [](bool x) {
         const Probabilities r = hypergeometric(x, INT_MAX, 1000, 1000, 0);
         EXPECT_EQ(r.code, 0);
         EXPECT_NEAR(r.eq, 0.99953444689923446425, 1e-13);
         EXPECT_NEAR(r.le, 0.99953444689923446425, 2e-9);
         EXPECT_NEAR(r.gt, 0.00046555310076553575253, 2e-9 * 0.00046555310076553575253);
       }},
      // n p below the smallest normal mean: P(X > 0) = n p = 2.147483647e-291
      // (to a relative 1e-291).
      {"binomial n = INT_MAX, p = 1e-300",
       [](bool x) {
         const Probabilities r = binomial(x, INT_MAX, 1e-300, 0);
         EXPECT_EQ(r.code, 0);
         EXPECT_EQ(r.le, 1.0);
         EXPECT_EQ(r.eq, 1.0);
         EXPECT_NEAR(r.gt, 2.147483647e-291, 1e-305);
       }},
      // k = n: P(X = n) = p^n, here 0.5^20.
      {"binomial k = n",
       [](bool x) {
         const Probabilities r = binomial(x, 20, 0.5, 20);
         EXPECT_EQ(r.code, 0);
         EXPECT_EQ(r.le, 1.0);
         EXPECT_EQ(r.gt, 0.0);
         EXPECT_NEAR(r.eq, std::ldexp(1.0, -20), 1e-15 * std::ldexp(1.0, -20));
       }},
  };
  run_rows(rows);
}

// A successful call on a record that still holds the code and message of
// an earlier failure ends with code 0 and the success message.
TEST(CountsScoresBadInput, SuccessClearsAnEarlierCode) {
  auto stale = [] {
    QelErrorRecord rec{};
    rec.code = 5;
    std::strcpy(rec.message, "left by an earlier call");
    return rec;
  };
  double le = 0, gt = 0, eq = 0;
  const std::vector<std::pair<const char *, std::function<void(bool, QelErrorRecord *)>>> calls = {
      {"g01bjc", [&](bool x, QelErrorRecord *r) { call<&g01bjc>("g01bjc", x, r, 10, 0.35, 4, &le, &gt, &eq); }},
      {"g01bkc", [&](bool x, QelErrorRecord *r) { call<&g01bkc>("g01bkc", x, r, 2.5, 3, &le, &gt, &eq); }},
      {"g01blc", [&](bool x, QelErrorRecord *r) { call<&g01blc>("g01blc", x, r, 10, 4, 5, 2, &le, &gt, &eq); }},
      {"g01gbc", [&](bool x, QelErrorRecord *r) { call<&g01gbc>("g01gbc", x, r, 1.0, 5.0, 0.5, 0.0, 100); }},
      {"g01gcc", [&](bool x, QelErrorRecord *r) { call<&g01gcc>("g01gcc", x, r, 1.0, 3.0, 0.5, 0.0, 100); }},
      {"g01gdc", [&](bool x, QelErrorRecord *r) { call<&g01gdc>("g01gdc", x, r, 1.0, 2.0, 3.0, 0.5, 0.0, 100); }},
      {"g01gec", [&](bool x, QelErrorRecord *r) { call<&g01gec>("g01gec", x, r, 0.5, 2.0, 2.0, 0.5, 0.0, 100); }},
  };
  for (const bool via_export : {false, true}) {
    for (const auto &[routine, f] : calls) {
      SCOPED_TRACE(std::string(routine) + (via_export ? " through the export" : ""));
      QelErrorRecord rec = stale();
      f(via_export, &rec);
      EXPECT_EQ(rec.code, 0);
      EXPECT_STREQ(rec.message, kSuccess);
    }
  }
}

// Grouped moments: the totals an int cannot hold and the boundaries.
struct Moments {
  int code = -1, errnum = -1;
  double mean = -7, sd = -7, skew = -7, kurt = -7;
  int n = -7;
};

Moments grouped(bool x, int k, const double *bounds, const int *freq) {
  Moments m;
  QelErrorRecord rec{};
  call<&g01adc>("g01adc", x, &rec, k, bounds, freq, &m.mean, &m.sd, &m.skew, &m.kurt, &m.n);
  m.code = rec.code;
  m.errnum = rec.errnum;
  return m;
}

TEST(CountsScoresBadInput, GroupedMoments) {
  static const double kBounds[6] = {0.0, 1.5, 3.0, 4.5, 6.0, 7.5};
  static const int kAllMax[5] = {INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX};
  static const int kOneOver[2] = {INT_MAX, 1};
  static const int kExactlyMax[2] = {INT_MAX - 1, 1};
  static const int kFreq[5] = {1, 2, 3, 2, 1};
  static const double kNaNBound[5] = {0.0, 1.5, kNaN, 4.5, 6.0};
  auto refused_total = [](const char *what, int k, const int *freq) {
    return Row{what, [=](bool x) {
                 const Moments m = grouped(x, k, kBounds, freq);
                 EXPECT_EQ(m.code, QE_FREQ_CONS);
                 EXPECT_EQ(m.errnum, 3);
                 EXPECT_EQ(m.mean, -7);
                 EXPECT_EQ(m.n, -7);
               }};
  };
  const std::vector<Row> rows = {
      // Five classes of INT_MAX: a total of about 1.07e10.
      refused_total("every frequency INT_MAX", 6, kAllMax),
      refused_total("a total of INT_MAX + 1", 3, kOneOver),
      {"a total of exactly INT_MAX",
       [](bool x) {
         const Moments m = grouped(x, 3, kBounds, kExactlyMax);
         EXPECT_EQ(m.code, 0);
         EXPECT_EQ(m.n, INT_MAX);
         // Midpoints 0.75 and 2.25: the mean is 0.75 + 1.5 / INT_MAX.
         EXPECT_NEAR(m.mean, 0.75 + 1.5 / INT_MAX, 1e-15);
       }},
      {"k = INT_MIN",
       [](bool x) {
         const Moments m = grouped(x, INT_MIN, kBounds, kFreq);
         EXPECT_EQ(m.code, QE_INT);
         EXPECT_EQ(m.mean, -7);
       }},
      // A NaN boundary passes the ordering check (the check is strict) and
      // every moment that depends on it is NaN.
      {"a NaN boundary",
       [](bool x) {
         static const int kFour[4] = {1, 2, 2, 1};
         const Moments m = grouped(x, 5, kNaNBound, kFour);
         EXPECT_EQ(m.code, 0);
         EXPECT_EQ(m.n, 6);
         EXPECT_TRUE(std::isnan(m.mean));
         EXPECT_TRUE(std::isnan(m.sd));
         EXPECT_TRUE(std::isnan(m.skew));
         EXPECT_TRUE(std::isnan(m.kurt));
       }},
  };
  run_rows(rows);
}

// Normal scores and their covariances at extreme sizes and tolerances.
TEST(CountsScoresBadInput, NormalScores) {
  // mpmath's expected order statistics of ten (normal_scores_reference.h).
  auto expect_scores_of_ten = [](const double *pp, double bound) {
    for (const auto &c : kNormalScoreCases) {
      if (c.n != 10) continue;
      EXPECT_NEAR(pp[c.i - 1], c.expected, bound) << c.i;
      EXPECT_NEAR(pp[10 - c.i], -c.expected, bound) << c.i;
    }
  };
  std::vector<Row> rows;
  for (const double etol : {0x1p53, 1e300, DBL_MAX, kInf}) {
    rows.push_back({"etol at or above 2^53", [=](bool x) {
                      double pp[10], errest = -7;
                      for (double &v : pp) v = kNaN;
                      QelErrorRecord rec{};
                      call<&g01dac>("g01dac", x, &rec, 10, pp, etol, &errest);
                      EXPECT_EQ(rec.code, 0) << etol;
                      EXPECT_GE(errest, 0.0);
                      EXPECT_LE(errest, etol);
                      // One pass of Simpson's rule on the first step (h =
                      // 0.02) is good to about 1.4e-9 at n = 10.
                      expect_scores_of_ten(pp, 3e-9);
                    }});
  }
  // Sizes at the ends of the int range: n < 1 fails its check; for n =
  // INT_MAX the workspace of 3 (n/2) doubles of g01dac does not fit the
  // allocator's size, and the n(n + 1)/2 doubles of g01dcc are more bytes
  // than any array can hold.  Nothing is written.
  struct Size {
    const char *what;
    bool covariances;
    int n, code;
  };
  for (const Size &c : {Size{"g01dac n = INT_MIN", false, INT_MIN, QE_INT},
                        Size{"g01dac n = INT_MAX", false, INT_MAX, QE_ALLOC_FAIL},
                        Size{"g01dcc n = INT_MIN", true, INT_MIN, QE_INT},
                        Size{"g01dcc n = INT_MAX", true, INT_MAX, QE_ALLOC_FAIL}}) {
    rows.push_back({c.what, [=](bool x) {
                      double out[4] = {-7, -7, -7, -7}, errest = -7;
                      QelErrorRecord rec{};
                      if (c.covariances)
                        call<&g01dcc>("g01dcc", x, &rec, c.n, -1.0, -0.5, 1.0, out);
                      else
                        call<&g01dac>("g01dac", x, &rec, c.n, out, 1e-6, &errest);
                      EXPECT_EQ(rec.code, c.code);
                      EXPECT_EQ(out[0], -7);
                      EXPECT_EQ(errest, -7);
                    }});
  }
  run_rows(rows);
}

// Sizes at the ends of the int range and NaN boundaries in the other
// routines of counts, scores and ranks: each is refused by its check.
TEST(CountsScoresBadInput, SizesOfScoresRanksAndTables) {
  static const double kSample[4] = {1.0, 2.0, 3.0, 4.0};
  auto code_of = [](std::function<void(bool, QelErrorRecord *)> f, int code) {
    return std::function<void(bool)>([=](bool x) {
      QelErrorRecord rec{};
      f(x, &rec);
      EXPECT_EQ(rec.code, code) << rec.message;
    });
  };
  double out[8], lo = 0, hi = 0;
  int freq[4];
  auto dhc = [&](bool x, QelErrorRecord *r) {
    call<&g01dhc>("g01dhc", x, r, Qel_RankScores, Qel_AverageTies, INT_MIN, kSample, out);
  };
  auto aec = [&](int n, int num_class, Qel_ClassBoundary kind, double *cint) {
    return [=, &freq, &lo, &hi](bool x, QelErrorRecord *r) {
      call<&g01aec>("g01aec", x, r, n, kSample, num_class, kind, cint, freq, &lo, &hi);
    };
  };
  double nan_cuts[3] = {1.0, kNaN, 3.0};
  const std::vector<Row> rows = {
      {"g01ddc n = INT_MIN",
       code_of([&](bool x, QelErrorRecord *r) { call<&g01ddc>("g01ddc", x, r, INT_MIN, kSample, 1, out, &lo, &hi); },
               QE_INT_ARG_LT)},
      {"g01ddc n = INT_MAX",
       code_of([&](bool x, QelErrorRecord *r) { call<&g01ddc>("g01ddc", x, r, INT_MAX, kSample, 1, out, &lo, &hi); },
               QE_INT_ARG_GT)},
      {"g01dhc n = INT_MIN", code_of(dhc, QE_INT_ARG_LT)},
      {"g01aec n = INT_MIN", code_of(aec(INT_MIN, 4, Qel_ClassBoundaryComp, out), QE_INT_ARG_LT)},
      {"g01aec num_class = INT_MIN", code_of(aec(4, INT_MIN, Qel_ClassBoundaryComp, out), QE_INT_ARG_LT)},
      {"g01aec a NaN boundary", code_of(aec(4, 4, Qel_ClassBoundaryUser, nan_cuts), QE_NOT_STRICTLY_INCREASING)},
  };
  run_rows(rows);
}

}  // namespace QEL_UNITY_ID
}  // namespace
