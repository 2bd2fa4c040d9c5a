// Bad input at the special functions' exports: each pointer argument null in
// turn, arguments without a modulus, orders of the smallest subnormal, NaN
// and infinite reals, ln Gamma beyond the double range, and the extremes of
// the one-argument functions.  Each
// row is called through the C entry point and through its export in the
// stand-in host, and ends in bounded time with the documented code or value.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "specfun/qel_specfun.h"
#include "specfun/tests/bad_input_reference.h"
#include "testing.h"
#include "testing/accuracy.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::illegal_parameter;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kSubnormal = 4.9406564584124654e-324;  // the smallest
constexpr QelComplex kZ = {1.5, 0.7};

const zu::Library &lib() { return qel::testing::library(); }

// ---------------------------------------------------------------------------
// Null pointers.  A routine with pointer arguments, as its C call and as its
// export's argument list, both built from one set of pointers; every row
// has a valid call when no pointer is null.

constexpr int kMaxPointers = 3;
using Pointers = void *[kMaxPointers];

struct PointerRoutine {
  const char *routine;
  std::vector<const char *> names;  // the pointer arguments, in order
  std::function<void(void *const *, QelErrorRecord *)> call;
  std::function<void(zu::ArgList &, void *const *, QelErrorRecord *)> args;
};

template <class T>
T *as(void *p) {
  return static_cast<T *>(p);
}

// The sequences of one complex argument (Y, J, K): fnu, z, n, scal, cy, nz;
// their export's argument list.
using SequenceFn = void (*)(double, QelComplex, int, Qel_ResultScale, QelComplex *, int *, QelErrorRecord *);

void sequence_args(zu::ArgList &a, double fnu, QelComplex z, int n, Qel_ResultScale scal, const void *cy,
                   const void *nz, QelErrorRecord *r) {
  a.f64(fnu).cplx(z.re, z.im).i32(n).i32(scal).ptr(cy).ptr(nz).ptr(r);
}

template <SequenceFn F>
PointerRoutine sequence_pointers(const char *name, Qel_ResultScale scal) {
  return {name,
          {"cy", "nz"},
          [scal](void *const *p, QelErrorRecord *r) { F(0.3, kZ, 3, scal, as<QelComplex>(p[0]), as<int>(p[1]), r); },
          [scal](zu::ArgList &a, void *const *p, QelErrorRecord *r) {
            sequence_args(a, 0.3, kZ, 3, scal, p[0], p[1], r);
          }};
}

const std::vector<PointerRoutine> &pointer_routines() {
  static const std::vector<PointerRoutine> rows = {
      {"s14bac", {"p", "q"},
       [](void *const *p, QelErrorRecord *r) { s14bac(2.5, 1.0, 1e-10, as<double>(p[0]), as<double>(p[1]), r); },
       [](zu::ArgList &a, void *const *p, QelErrorRecord *r) { a.f64(2.5).f64(1.0).f64(1e-10).ptr(p[0]).ptr(p[1]).ptr(r); }},
      {"s14adc", {"ans"},
       [](void *const *p, QelErrorRecord *r) { s14adc(2.0, 0, 3, as<double>(p[0]), r); },
       [](zu::ArgList &a, void *const *p, QelErrorRecord *r) { a.f64(2.0).i32(0).i32(3).ptr(p[0]).ptr(r); }},
      {"s17alc", {"x"},
       [](void *const *p, QelErrorRecord *r) { s17alc(1.0, 3, 1, 1e-12, as<double>(p[0]), r); },
       [](zu::ArgList &a, void *const *p, QelErrorRecord *r) { a.f64(1.0).i32(3).i32(1).f64(1e-12).ptr(p[0]).ptr(r); }},
      {"s21cac", {"sn", "cn", "dn"},
       [](void *const *p, QelErrorRecord *r) {
         s21cac(0.3, 0.5, as<double>(p[0]), as<double>(p[1]), as<double>(p[2]), r);
       },
       [](zu::ArgList &a, void *const *p, QelErrorRecord *r) { a.f64(0.3).f64(0.5).ptr(p[0]).ptr(p[1]).ptr(p[2]).ptr(r); }},
      {"s22aac", {"p"},
       [](void *const *p, QelErrorRecord *r) { s22aac(1, 0.5, 1, 3, as<double>(p[0]), r); },
       [](zu::ArgList &a, void *const *p, QelErrorRecord *r) { a.i32(1).f64(0.5).i32(1).i32(3).ptr(p[0]).ptr(r); }},
      sequence_pointers<s17dcc>("s17dcc", Qel_UnscaleRes),
      sequence_pointers<s17dec>("s17dec", Qel_UnscaleRes),
      {"s17dlc", {"cy", "nz"},
       [](void *const *p, QelErrorRecord *r) {
         s17dlc(2, 0.3, kZ, 3, Qel_UnscaleRes, as<QelComplex>(p[0]), as<int>(p[1]), r);
       },
       [](zu::ArgList &a, void *const *p, QelErrorRecord *r) {
         a.i32(2).f64(0.3).cplx(kZ.re, kZ.im).i32(3).i32(Qel_UnscaleRes).ptr(p[0]).ptr(p[1]).ptr(r);
       }},
      sequence_pointers<s18dcc>("s18dcc", Qel_ScaleRes),
      {"s17dgc", {"ai", "nz"},
       [](void *const *p, QelErrorRecord *r) {
         s17dgc(Qel_Deriv, kZ, Qel_UnscaleRes, as<QelComplex>(p[0]), as<int>(p[1]), r);
       },
       [](zu::ArgList &a, void *const *p, QelErrorRecord *r) {
         a.i32(Qel_Deriv).cplx(kZ.re, kZ.im).i32(Qel_UnscaleRes).ptr(p[0]).ptr(p[1]).ptr(r);
       }},
      {"s17dhc", {"bi"},
       [](void *const *p, QelErrorRecord *r) { s17dhc(Qel_Function, kZ, Qel_ScaleRes, as<QelComplex>(p[0]), r); },
       [](zu::ArgList &a, void *const *p, QelErrorRecord *r) {
         a.i32(Qel_Function).cplx(kZ.re, kZ.im).i32(Qel_ScaleRes).ptr(p[0]).ptr(r);
       }},
      {"s18gkc", {"b"},
       [](void *const *p, QelErrorRecord *r) { s18gkc(kZ, 0.5, 2, as<QelComplex>(p[0]), r); },
       [](zu::ArgList &a, void *const *p, QelErrorRecord *r) { a.cplx(kZ.re, kZ.im).f64(0.5).i32(2).ptr(p[0]).ptr(r); }},
  };
  return rows;
}

// Room for every output of the rows, marked so that a write shows.
struct Outputs {
  static constexpr unsigned char kMark = 0x5A;
  alignas(16) unsigned char block[kMaxPointers][256];
  Outputs() { std::memset(block, kMark, sizeof block); }
  bool kept(int k) const {
    for (unsigned char b : block[k])
      if (b != kMark) return false;
    return true;
  }
};

// The row's call with pointer `null` (or none, -1) null, through the C
// entry point or the export.
QelErrorRecord call_with_null(const PointerRoutine &r, int null, bool exported, Outputs &out) {
  Pointers p = {};
  for (int k = 0; k < static_cast<int>(r.names.size()); ++k) p[k] = k == null ? nullptr : out.block[k];
  QelErrorRecord rec{};
  rec.code = 55;  // stale
  if (exported) {
    zu::ArgList args;
    r.args(args, p, &rec);
    lib().call<void>((std::string(r.routine) + "_zudl").c_str(), args);
    EXPECT_EQ(args.read(), static_cast<int>(args.size())) << r.routine;
  } else {
    r.call(p, &rec);
  }
  return rec;
}

TEST(SpecfunBadInput, EachNullPointerIsRefusedByNameBeforeAnythingElse) {
  for (const PointerRoutine &r : pointer_routines()) {
    for (bool exported : {false, true}) {
      SCOPED_TRACE(std::string(r.routine) + (exported ? " through its export" : ""));
      {
        Outputs out;
        const QelErrorRecord rec = call_with_null(r, -1, exported, out);
        EXPECT_EQ(rec.code, 0) << rec.message;  // the valid call the rows start from
      }
      for (int null = 0; null < static_cast<int>(r.names.size()); ++null) {
        SCOPED_TRACE(r.names[null]);
        Outputs out;
        const QelErrorRecord rec = call_with_null(r, null, exported, out);
        EXPECT_EQ(rec.code, QE_BAD_PARAM);
        EXPECT_EQ(std::string(rec.message), illegal_parameter(r.names[null]));
        for (int k = 0; k < static_cast<int>(r.names.size()); ++k) EXPECT_TRUE(out.kept(k)) << r.names[k];
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Complex arguments without a modulus (a NaN part, or both parts infinite):
// the Bessel and Airy routines refuse them with their termination failure
// and compute nothing.  (z = (inf, inf) once reached the Airy function's
// Miller recurrence and converted NaN to an integer there; the H and K
// sequences reported NaN as a success.)

struct ComplexRoutine {
  const char *routine;
  std::function<void(QelComplex, QelComplex *, int *, QelErrorRecord *)> call;
  std::function<void(zu::ArgList &, QelComplex, QelComplex *, int *, QelErrorRecord *)> args;
};

template <SequenceFn F>
ComplexRoutine sequence_at(const char *name) {
  return {name, [](QelComplex z, QelComplex *cy, int *nz, QelErrorRecord *r) { F(0.3, z, 2, Qel_UnscaleRes, cy, nz, r); },
          [](zu::ArgList &a, QelComplex z, QelComplex *cy, int *nz, QelErrorRecord *r) {
            sequence_args(a, 0.3, z, 2, Qel_UnscaleRes, cy, nz, r);
          }};
}

TEST(SpecfunBadInput, ArgumentsWithoutAModulusEndInTheTerminationFailure) {
  const ComplexRoutine routines[] = {
      sequence_at<s17dcc>("s17dcc"),
      sequence_at<s17dec>("s17dec"),
      {"s17dlc", [](QelComplex z, QelComplex *cy, int *nz, QelErrorRecord *r) { s17dlc(1, 0.3, z, 2, Qel_UnscaleRes, cy, nz, r); },
       [](zu::ArgList &a, QelComplex z, QelComplex *cy, int *nz, QelErrorRecord *r) {
         a.i32(1).f64(0.3).cplx(z.re, z.im).i32(2).i32(Qel_UnscaleRes).ptr(cy).ptr(nz).ptr(r);
       }},
      sequence_at<s18dcc>("s18dcc"),
      {"s17dgc", [](QelComplex z, QelComplex *cy, int *nz, QelErrorRecord *r) { s17dgc(Qel_Function, z, Qel_UnscaleRes, cy, nz, r); },
       [](zu::ArgList &a, QelComplex z, QelComplex *cy, int *nz, QelErrorRecord *r) {
         a.i32(Qel_Function).cplx(z.re, z.im).i32(Qel_UnscaleRes).ptr(cy).ptr(nz).ptr(r);
       }},
      {"s17dhc", [](QelComplex z, QelComplex *cy, int *, QelErrorRecord *r) { s17dhc(Qel_Deriv, z, Qel_ScaleRes, cy, r); },
       [](zu::ArgList &a, QelComplex z, QelComplex *cy, int *, QelErrorRecord *r) {
         a.i32(Qel_Deriv).cplx(z.re, z.im).i32(Qel_ScaleRes).ptr(cy).ptr(r);
       }},
  };
  const QelComplex arguments[] = {{kInf, kInf}, {-kInf, -kInf}, {kInf, -kInf}, {-kInf, kInf}, {kNaN, 0.0},
                                  {0.0, kNaN},  {kNaN, kInf}};
  for (const ComplexRoutine &r : routines) {
    for (const QelComplex z : arguments) {
      for (bool exported : {false, true}) {
        SCOPED_TRACE(std::string(r.routine) + (exported ? "_zudl" : "") + " at (" + std::to_string(z.re) + ", " +
                     std::to_string(z.im) + ")");
        QelComplex cy[2] = {};
        int nz = -7;
        QelErrorRecord rec{};
        if (exported) {
          zu::ArgList args;
          r.args(args, z, cy, &nz, &rec);
          lib().call<void>((std::string(r.routine) + "_zudl").c_str(), args);
        } else {
          r.call(z, cy, &nz, &rec);
        }
        EXPECT_EQ(rec.code, QE_TERMINATION_FAILURE);
        EXPECT_EQ(std::string(rec.message).rfind("QE_TERMINATION_FAILURE:\n", 0), 0u) << rec.message;
        if (std::strcmp(r.routine, "s17dhc") != 0) {
          EXPECT_EQ(nz, 0);
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// An order of the smallest subnormal (or just above it) gives the values at
// order 0, against mpmath: the K series once divided by the order and gave
// NaN as a success.  Each part is measured against the member's modulus.

struct SequenceRoutine {
  const char *routine;
  int kind;  // the table's kind: 1 Y, 2 H(1), 3 H(2), 4 K
  std::function<void(double, QelComplex *, QelErrorRecord *)> call;
  std::function<void(zu::ArgList &, double, QelComplex *, QelErrorRecord *)> args;
};

int g_nz;  // nz of the rows below

template <SequenceFn F>
SequenceRoutine order_row(const char *name, int kind) {
  return {name, kind,
          [](double fnu, QelComplex *cy, QelErrorRecord *r) { F(fnu, kZ, 3, Qel_UnscaleRes, cy, &g_nz, r); },
          [](zu::ArgList &a, double fnu, QelComplex *cy, QelErrorRecord *r) {
            sequence_args(a, fnu, kZ, 3, Qel_UnscaleRes, cy, &g_nz, r);
          }};
}

SequenceRoutine hankel_row(int m) {
  return {"s17dlc", m + 1,
          [m](double fnu, QelComplex *cy, QelErrorRecord *r) { s17dlc(m, fnu, kZ, 3, Qel_UnscaleRes, cy, &g_nz, r); },
          [m](zu::ArgList &a, double fnu, QelComplex *cy, QelErrorRecord *r) {
            a.i32(m).f64(fnu).cplx(kZ.re, kZ.im).i32(3).i32(Qel_UnscaleRes).ptr(cy).ptr(&g_nz).ptr(r);
          }};
}

TEST(SpecfunBadInput, SubnormalOrdersGiveTheValuesAtOrderZero) {
  int &nz = g_nz;
  static std::vector<QelComplex> cwrk(3);
  static int ifail;
  const SequenceRoutine routines[] = {
      order_row<s17dcc>("s17dcc", 1),
      hankel_row(1),
      hankel_row(2),
      order_row<s18dcc>("s18dcc", 4),
      // The by-value Y worker's export, with its own failure value.
      {"s17dcf_f", 1, nullptr,
       [](zu::ArgList &a, double fnu, QelComplex *cy, QelErrorRecord *) {
         ifail = 1;
         a.f64(fnu).cplx(kZ.re, kZ.im).i32(3).str("U").ptr(cy).ptr(&g_nz).ptr(cwrk.data()).ptr(&ifail).i32(1);
       }},
  };
  const auto cases = qel::accuracy::cases_of(qel::reference::bad_input::kRegions, "bessel_order_zero");
  ASSERT_EQ(cases.size(), 24u);
  for (const SequenceRoutine &r : routines) {
    for (double fnu : {kSubnormal, 1e-310, 2.2250738585072014e-308}) {
      for (bool exported : {false, true}) {
        if (!exported && !r.call) continue;
        SCOPED_TRACE(std::string(r.routine) + (exported ? "_zudl" : "") + " kind " + std::to_string(r.kind) +
                     " fnu " + std::to_string(fnu));
        QelComplex cy[3] = {};
        QelErrorRecord rec{};
        if (exported) {
          zu::ArgList args;
          r.args(args, fnu, cy, &rec);
          lib().call<void>((std::string(r.routine) + "_zudl").c_str(), args);
        } else {
          r.call(fnu, cy, &rec);
        }
        if (r.call) {
          EXPECT_EQ(rec.code, 0) << rec.message;
        } else {
          EXPECT_EQ(ifail, 0);
        }
        EXPECT_EQ(nz, 0);
        for (const auto &c : cases) {
          if (static_cast<int>(c.arg[2]) / 10 != r.kind) continue;
          const int m = static_cast<int>(c.arg[2]) % 10;
          const double got = c.arg[3] == 0.0 ? cy[m].re : cy[m].im;
          // The sequences' accuracy at order 0 (a few units of the modulus).
          EXPECT_LE(qel::accuracy::error_of(got, c), 8.0) << "member " << m << " part " << c.arg[3] << ": " << got
                                                          << " against " << c.hi;
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Zeros of Bessel functions at extreme orders, accuracies and counts.

struct ZerosRow {
  double a;
  int n, mode;
  double rel;
  int code;           // 0, or the failure's code
  const char *name;   // the argument the failure names
  double first = 0.0; // the first zero on success (relative 4 eps)
  double second = 0.0;
};

TEST(SpecfunBadInput, BesselZerosAtExtremeArguments) {
  // The first zero of J'_a tends to 0 as sqrt(2a (a+1)/(a+2)), the root of
  // the first two terms of the power series of J'_a; the neglected terms are
  // O(a^2) relative, nothing for the orders below 1e-300.  The values at
  // a = 1e-10 and 1e-5 are mpmath's besseljzero(a, 1, derivative=1); the
  // second zero at those tiny orders is J'_0's, 3.8317059702075125; the first
  // zero of J_0 is 2.404825557695773.
  const double tiny_first = std::sqrt(2.0) * std::sqrt(kSubnormal);
  const double small_first = std::sqrt(2.0) * std::sqrt(2.2250738585072014e-308);
  const ZerosRow rows[] = {
      {1e-10, 2, 3, 1e-12, 0, nullptr, 1.4142135624261280574e-05, 3.8317059703683977},
      {1e-5, 2, 3, 1e-12, 0, nullptr, 0.0044721527254593323262, 3.8317220587255433},
      {kSubnormal, 2, 3, 1e-12, 0, nullptr, tiny_first, 3.8317059702075125},
      {2.2250738585072014e-308, 2, 3, 1e-12, 0, nullptr, small_first, 3.8317059702075125},
      {-0.0, 2, 3, 1e-12, 0, nullptr, 0.0, 3.8317059702075125},
      {0.0, 2, 1, kSubnormal, 0, nullptr, 2.404825557695773, 5.520078110286311},
      {0.0, 2, 1, DBL_MAX, 0, nullptr, 2.404825557695773, 5.520078110286311},  // one correction each
      {0.0, 2, 1, kInf, 0, nullptr, 2.404825557695773, 5.520078110286311},
      {kNaN, 2, 3, 1e-12, QE_REAL, "a"},
      {kInf, 2, 3, 1e-12, QE_REAL, "a"},
      {DBL_MAX, 2, 3, 1e-12, QE_REAL, "a"},
      {-kSubnormal, 2, 3, 1e-12, QE_REAL, "a"},
      {0.5, INT_MIN, 1, 1e-12, QE_INT, "n"},
      {0.5, 2, INT_MIN, 1e-12, QE_INT, "mode"},
      {0.5, 2, INT_MAX, 1e-12, QE_INT, "mode"},
      {0.5, 2, 1, kNaN, QE_REAL, "rel"},
      {0.5, 2, 1, -kSubnormal, QE_REAL, "rel"},
  };
  for (const ZerosRow &row : rows) {
    for (bool exported : {false, true}) {
      SCOPED_TRACE(testing::Message() << "a " << row.a << " n " << row.n << " mode " << row.mode << " rel " << row.rel
                                      << (exported ? " through the export" : ""));
      double x[2] = {-1.0, -1.0};
      QelErrorRecord rec{};
      if (exported) {
        zu::ArgList args;
        args.f64(row.a).i32(row.n).i32(row.mode).f64(row.rel).ptr(x).ptr(&rec);
        lib().call<void>("s17alc_zudl", args);
      } else {
        s17alc(row.a, row.n, row.mode, row.rel, x, &rec);
      }
      EXPECT_EQ(rec.code, row.code) << rec.message;
      if (row.code != 0) {
        EXPECT_NE(std::string(rec.message).find(std::string("On entry, ") + row.name + " = "), std::string::npos)
            << rec.message;
        EXPECT_EQ(x[0], -1.0);
        EXPECT_EQ(x[1], -1.0);
        continue;
      }
      const double tol = row.rel > 1e-3 ? 1e-12 : 4 * DBL_EPSILON;  // one correction: about 1e-13
      EXPECT_NEAR(x[0], row.first, tol * row.first);
      EXPECT_NEAR(x[1], row.second, tol * row.second);
    }
  }
}

// ---------------------------------------------------------------------------
// Jacobian elliptic functions: a NaN u fails the abs(u) check (it once gave
// NaN values as a success), as an infinite or huge u does; with a tiny u a
// NaN or infinite m fails the abs(m) check.  The outputs are 0 after a
// failure.

struct JacobiRow {
  double u, m;
  int code;
  const char *message_head;  // the start of the message, or null on success
  double sn = 0.0, cn = 0.0, dn = 0.0;
};

TEST(SpecfunBadInput, JacobianEllipticAtExtremeArguments) {
  const char *u_large = "QE_REAL_2:\n    On entry, abs(u) is too large: abs(u) = ";
  const char *m_large = "QE_REAL_2:\n    On entry, abs(m) is too large when used in conjunction with the supplied\n"
                        "    argument u: abs(m) = ";
  const JacobiRow rows[] = {
      {kNaN, 0.3, QE_REAL_2, u_large},
      {kInf, 0.3, QE_REAL_2, u_large},
      {-kInf, 0.3, QE_REAL_2, u_large},
      {DBL_MAX, 0.3, QE_REAL_2, u_large},
      {kNaN, kNaN, QE_REAL_2, u_large},
      {1e-300, kNaN, QE_REAL_2, m_large},
      {1e-300, kInf, QE_REAL_2, m_large},
      {1e-300, -DBL_MAX, QE_REAL_2, m_large},
      // sn(u) = u, cn = dn = 1 for |u| below 1/BIG, whatever a finite m.
      {kSubnormal, 0.3, 0, nullptr, kSubnormal, 1.0, 1.0},
      {-0.0, 1e100, 0, nullptr, -0.0, 1.0, 1.0},
  };
  for (const JacobiRow &row : rows) {
    for (bool exported : {false, true}) {
      SCOPED_TRACE(testing::Message() << "u " << row.u << " m " << row.m << (exported ? " through the export" : ""));
      double sn = -9.0, cn = -9.0, dn = -9.0;
      QelErrorRecord rec{};
      rec.code = 3;
      if (exported) {
        zu::ArgList args;
        args.f64(row.u).f64(row.m).ptr(&sn).ptr(&cn).ptr(&dn).ptr(&rec);
        lib().call<void>("s21cac_zudl", args);
      } else {
        s21cac(row.u, row.m, &sn, &cn, &dn, &rec);
      }
      EXPECT_EQ(rec.code, row.code) << rec.message;
      if (row.message_head != nullptr) {
        EXPECT_EQ(std::string(rec.message).rfind(row.message_head, 0), 0u) << rec.message;
      }
      EXPECT_EQ(sn, row.sn);
      EXPECT_EQ(std::signbit(sn), std::signbit(row.sn));
      EXPECT_EQ(cn, row.cn);
      EXPECT_EQ(dn, row.dn);
    }
  }
}

// ---------------------------------------------------------------------------
// A function of one complex argument with a record (s14agc, s15ddc), through
// its C entry point or its export.

using ComplexFn = QelComplex (*)(QelComplex, QelErrorRecord *);

QelComplex complex_value(ComplexFn fn, const char *routine, QelComplex z, bool exported, QelErrorRecord *rec) {
  SCOPED_TRACE(testing::Message() << routine << " at (" << z.re << ", " << z.im << ")"
                                  << (exported ? " through the export" : ""));
  if (!exported) return fn(z, rec);
  QelComplex v{-1.0, -1.0};
  zu::ArgList args;
  args.cplx(z.re, z.im).ptr(rec);
  lib().call_complex((std::string(routine) + "_zudl").c_str(), &v, args);
  return v;
}

// ---------------------------------------------------------------------------
// exp(-z^2) erfc(-iz) at an infinite argument in the upper half plane: its
// limit 0 (w(z) behaves as i/(sqrt(pi) z) there; the continued fraction gave
// NaN as a success for both parts infinite); in the lower half plane it
// grows like 2 exp(-z^2), which the routine refuses as an overflow.

TEST(SpecfunBadInput, FaddeevaFunctionAtInfiniteArguments) {
  const struct {
    QelComplex z;
    int code;
  } rows[] = {
      {{kInf, kInf}, 0},  {{-kInf, kInf}, 0}, {{0.0, kInf}, 0}, {{kInf, 0.0}, 0}, {{-kInf, 2.0}, 0},
      {{DBL_MAX, DBL_MAX}, 0}, {{kInf, -kInf}, QE_RESULT_NO_PRECISION}, {{-kInf, -kInf}, QE_RESULT_NO_PRECISION},
  };
  for (const auto &row : rows) {
    for (bool exported : {false, true}) {
      SCOPED_TRACE(testing::Message() << "z (" << row.z.re << ", " << row.z.im << ")"
                                      << (exported ? " through the export" : ""));
      QelErrorRecord rec{};
      const QelComplex w = complex_value(s15ddc, "s15ddc", row.z, exported, &rec);
      EXPECT_EQ(rec.code, row.code) << rec.message;
      if (row.code == 0) {
        EXPECT_EQ(w.re, 0.0);
        EXPECT_EQ(w.im, 0.0);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// ln Gamma(z) where a part of the value, or a term that forms it, lies beyond
// the double range (the reflection subtracted two infinities and gave NaN
// as a success at (-1, DBL_MAX); pi |y| overflowed before the value did),
// and at infinite arguments.  A finite part is mpmath's loggamma, measured
// against the largest term that forms it; a part beyond the double range
// is the infinity of its sign (mpmath: e.g. -2.8238e308 + 1.2742e311 i at
// (-1, DBL_MAX), printed by the table's generator).  At an infinite
// argument each part is its limit: x finite, |y| -> inf: Re ~ -pi |y|/2
// -> -inf, Im ~ y ln|y| -> sign(y) inf; x -> +inf: Re ~ x ln x -> +inf, Im
// ~ y ln x -> sign(y) inf (0 on the axis); x -> -inf with y != 0 fixed:
// Re ~ -|x| ln|x| -> -inf (|sin(pi z)| stays bounded), Im ~ pi x sign(y) ->
// -sign(y) inf.  With both parts infinite, the part whose limit depends on
// the direction is NaN (Re at (+inf, +-inf), Im at (-inf, +-inf)), as is
// the value at a NaN part; (-inf, 0) is a pole.

struct LogGammaPart {
  bool from_table;
  double value;  // when not from the table
};
constexpr LogGammaPart kMpmath{true, 0.0};
constexpr LogGammaPart is(double v) { return {false, v}; }

struct LogGammaRow {
  QelComplex z;
  LogGammaPart re, im;
  int code = 0;
};

TEST(SpecfunBadInput, LogGammaBeyondTheDoubleRangeAndAtInfinity) {
  const double x1010 = 0x1p1010, below = 0x1p1010 - 0x1p957;  // the largest double below 2^1010
  const LogGammaRow rows[] = {
      {{-1.0, DBL_MAX}, is(-kInf), is(kInf)},
      {{-1.0, -DBL_MAX}, is(-kInf), is(-kInf)},
      {{-1.0, 1e308}, kMpmath, is(kInf)},
      {{-1.0, -1e308}, kMpmath, is(-kInf)},
      {{-0.5, 1e308}, kMpmath, is(kInf)},
      {{-1.0, 6e307}, kMpmath, is(kInf)},
      {{2e305, 1.5e308}, kMpmath, is(kInf)},
      {{3e305, -1e308}, kMpmath, is(-kInf)},
      {{-1e305, 1.0}, kMpmath, kMpmath},
      {{-1e305, 1e-300}, kMpmath, kMpmath},
      {{1e305, 1e305}, kMpmath, kMpmath},
      {{-1e305, 1e305}, kMpmath, kMpmath},
      {{-1e306, 1e303}, is(-kInf), kMpmath},
      {{DBL_MAX, 1.0}, is(kInf), kMpmath},
      {{DBL_MAX, 0.0}, is(kInf), kMpmath},
      {{-DBL_MAX, DBL_MAX}, is(-kInf), is(kInf)},
      {{-DBL_MAX, 1e300}, is(-kInf), is(-kInf)},
      {{1e306, DBL_MAX}, is(kInf), is(kInf)},
      {{kSubnormal, DBL_MAX}, is(-kInf), is(kInf)},
      // On either side of where the evaluation changes its form.
      {{-x1010, 3.5}, kMpmath, kMpmath},
      {{x1010, 3.5}, kMpmath, kMpmath},
      {{-below, 3.5}, kMpmath, kMpmath},
      {{below, 3.5}, kMpmath, kMpmath},
      {{0.25, x1010}, kMpmath, kMpmath},
      {{0.25, below}, kMpmath, kMpmath},
      // Infinite arguments.
      {{0.0, kInf}, is(-kInf), is(kInf)},
      {{0.0, -kInf}, is(-kInf), is(-kInf)},
      {{-3.0, kInf}, is(-kInf), is(kInf)},
      {{DBL_MAX, -kInf}, is(-kInf), is(-kInf)},
      {{-DBL_MAX, kInf}, is(-kInf), is(kInf)},
      {{kInf, 0.0}, is(kInf), is(0.0)},
      {{kInf, 1.0}, is(kInf), is(kInf)},
      {{kInf, -kSubnormal}, is(kInf), is(-kInf)},
      {{kInf, -DBL_MAX}, is(kInf), is(-kInf)},
      {{-kInf, 1.0}, is(-kInf), is(-kInf)},
      {{-kInf, -1e-300}, is(-kInf), is(kInf)},
      {{kInf, kInf}, is(kNaN), is(kInf)},
      {{kInf, -kInf}, is(kNaN), is(-kInf)},
      {{-kInf, kInf}, is(-kInf), is(kNaN)},
      {{-kInf, -kInf}, is(-kInf), is(kNaN)},
      {{kNaN, kInf}, is(kNaN), is(kNaN)},
      {{kInf, kNaN}, is(kNaN), is(kNaN)},
      {{-kInf, 0.0}, is(0.0), is(0.0), 725},  // a pole: the result stays 0
  };
  const auto cases = qel::accuracy::cases_of(qel::reference::bad_input::kRegions, "lgamma_huge");
  auto check = [&cases](const LogGammaRow &row, int part, double got) {
    const LogGammaPart &want = part == 0 ? row.re : row.im;
    if (!want.from_table) {
      if (std::isnan(want.value)) {
        EXPECT_TRUE(std::isnan(got)) << "part " << part << ": " << got;
      } else {
        EXPECT_EQ(got, want.value) << "part " << part;
      }
      return;
    }
    for (const auto &c : cases) {
      if (c.arg[0] == row.z.re && c.arg[1] == row.z.im && c.arg[2] == part) {
        // A few roundings of the terms (the normwise bound of the large
        // arguments' region).
        EXPECT_LE(qel::accuracy::error_of(got, c), 4.0) << "part " << part << ": " << got << " against " << c.hi;
        return;
      }
    }
    ADD_FAILURE() << "no reference for part " << part;
  };
  for (const LogGammaRow &row : rows) {
    for (bool exported : {false, true}) {
      SCOPED_TRACE(testing::Message() << "z (" << row.z.re << ", " << row.z.im << ")"
                                      << (exported ? " through the export" : ""));
      QelErrorRecord rec{};
      rec.code = 9;
      const QelComplex v = complex_value(s14agc, "s14agc", row.z, exported, &rec);
      EXPECT_EQ(rec.code, row.code) << rec.message;
      check(row, 0, v.re);
      check(row, 1, v.im);
    }
  }
}

// ---------------------------------------------------------------------------
// The one-argument functions at the extremes of the double format, through
// their exports: each call ends, and a success never hands back NaN for an
// argument that is not NaN.

struct OneArgumentExport {
  const char *name;
  bool with_record;
};

TEST(SpecfunBadInput, OneArgumentFunctionsNeverReportNaNAsSuccess) {
  const OneArgumentExport exports[] = {
      {"s10aac_zudl", false}, {"s11abc_zudl", false}, {"s15abc_zudl", false}, {"s15acc_zudl", false},
      {"s15adc_zudl", false}, {"s15aec_zudl", false}, {"s15afc_zudl", false}, {"s18cec_zudl", false},
      {"s18cfc_zudl", false}, {"s13adc_zudl", false}, {"s20acc_zudl", false}, {"s20adc_zudl", false},
      {"s01bac_zudl", true},  {"s07aac_zudl", true},  {"s10abc_zudl", true},  {"s10acc_zudl", true},
      {"s11aac_zudl", true},  {"s11acc_zudl", true},  {"s14aac_zudl", true},  {"s14abc_zudl", true},
      {"s14acc_zudl", true},  {"s17acc_zudl", true},  {"s17adc_zudl", true},  {"s17aec_zudl", true},
      {"s17afc_zudl", true},  {"s17agc_zudl", true},  {"s17ahc_zudl", true},  {"s17ajc_zudl", true},
      {"s17akc_zudl", true},  {"s18acc_zudl", true},  {"s18adc_zudl", true},  {"s18aec_zudl", true},
      {"s18afc_zudl", true},  {"s18ccc_zudl", true},  {"s18cdc_zudl", true},  {"s13aac_zudl", true},
      {"s13acc_zudl", true},  {"s19aac_zudl", true},  {"s19abc_zudl", true},  {"s19acc_zudl", true},
      {"s19adc_zudl", true},
  };
  const double extremes[] = {kNaN,        kInf, -kInf,    0.0,  -0.0,     kSubnormal, -kSubnormal,
                             2.2250738585072014e-308, -2.2250738585072014e-308, DBL_MAX, -DBL_MAX, 1e300, -1e300};
  for (const OneArgumentExport &e : exports) {
    for (const double x : extremes) {
      QelErrorRecord rec{};
      rec.code = 77;
      zu::ArgList args;
      args.f64(x);
      if (e.with_record) args.ptr(&rec);
      const double v = lib().call<double>(e.name, args);
      const bool success = !e.with_record || rec.code == 0;
      if (success && !std::isnan(x)) {
        EXPECT_FALSE(std::isnan(v)) << e.name << " at " << x;
      }
      if (e.with_record) {
        EXPECT_NE(rec.code, 77) << e.name << " at " << x << ": the record was not written";
      }
    }
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
