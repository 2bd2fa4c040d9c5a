// Argument checks of the checked BLAS interface: one row per check, with
// the argument's number, the code, the rejected value, the exact message
// and the routine name the report carries; the outputs stay untouched.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "linalg/interface/internal.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

// Integer codes for the enumerated arguments; they are the valid defaults of the argument sets
// below, and rows with an illegal value pick numbers just beside them (100, 110, 114, 120, 123,
// 130, 133, 143) or far from them (0, 1002, INT_MIN).
constexpr int RM = 101, CM = 102;
constexpr int NT = 111, TR = 112, CT = 113;
constexpr int UP = 121, LO = 122;
constexpr int NU = 131, UN = 132;
constexpr int LS = 141, RS = 142;

// Expected text for a rejected enumerated value or null pointer; rows pair it with code 70.
std::string bad_param(const std::string &name) {
  return "QE_BAD_PARAM:\n  On entry, parameter " + name + " had an illegal value.";
}
// Expected text for a rejected integer; rows pair it with code 90. For example, bad_int("m", -1,
// "m >= 0") gives "QE_INT:\n  On entry, m = -1.\n  Constraint: m >= 0.".
std::string bad_int(const std::string &name, long value, const std::string &constraint) {
  return "QE_INT:\n  On entry, " + name + " = " + std::to_string(value) +
         ".\n  Constraint: " + constraint + ".";
}

// Buffers every call reads and writes: large enough for every valid
// argument set below.  The outputs must not change on a failure.
struct Buffers {
  // Inputs d and z are filled with 0.5 or {0.5,-0.5}; outputs out and zout get the values 7.25 and
  // {7.25,1.5}, which buffers_untouched checks for, so any write by a rejected call shows up.
  std::vector<double> d = std::vector<double>(256, 0.5);
  std::vector<double> out = std::vector<double>(256, 7.25);
  std::vector<QelComplex> z = std::vector<QelComplex>(64, QelComplex{0.5, -0.5});
  std::vector<QelComplex> zout = std::vector<QelComplex>(64, QelComplex{7.25, 1.5});
};
// A single function-local static is built on first use and shared by every row and test, so a
// stray write in one case is still visible to every later check of buffers_untouched.
Buffers &buffers() {
  static Buffers b;
  return b;
}
// These pointers are the defaults of the argument structs; zgemv and ztrsv compare a pointer
// against them to tell an untouched default from a row's override.
const double *in() { return buffers().d.data(); }
double *out() { return buffers().out.data(); }
const QelComplex *zin() { return buffers().z.data(); }
QelComplex *zout() { return buffers().zout.data(); }

// What the handler saw.
std::string g_routine;
// Both are reset before each row, so a count other than 1 means the handler ran twice or not at
// all for one failure.
int g_handler_calls = 0;
// Signature of the record's handler; only the third argument, the routine name, is kept.
void capture(const char *, int, const char *routine) {
  g_routine = routine;
  ++g_handler_calls;
}

// One expected failure: a prebuilt call plus everything the record and handler must hold after it.
struct Row {
  std::string label;
  std::function<void(QelErrorRecord *)> call;
  const char *routine;
  // Minus the 1-based position of the rejected argument in the routine's call; in every row,
  // scalars such as alpha and beta count too, so dgemv's a at position 6 is -6 and its y is -11.
  int bad_arg;
  int code;
  // The rejected value as reported; null pointer rows expect 0.
  int bad_value;
  std::string message;
};

// Argument sets of each routine: valid defaults, overridden per row.
struct Gemv {
  // m = 3, n = 2, pda = 3 pass every check, so a row that changes one field makes exactly that
  // argument fail, unless the row says otherwise.
  int order = CM, trans = NT, m = 3, n = 2;
  const void *a = in();
  int pda = 3;
  const void *x = in();
  int incx = 1;
  void *y = out();
  int incy = 1;
};
struct Trv {
  int order = CM, uplo = UP, trans = NT, diag = NU, n = 3;
  const void *t = in();
  int pdt = 3;
  void *x = out();
  int incx = 1;
};
struct Ger {
  int order = CM, conj = 192, m = 3, n = 2;
  const double *x = in();
  int incx = 1;
  const double *y = in();
  int incy = 1;
  double *a = out();
  int pda = 3;
};
struct Sym {
  int order = CM, uplo = UP, n = 3;
  const double *a = in();
  int pda = 3;
  const double *x = in();
  int incx = 1;
  const double *y = in();
  int incy = 1;
  double *w = out();
};
struct Axpby {
  int n = 3;
  const double *x = in();
  int incx = 1;
  double *y = out();
  int incy = 1;
};
struct Syrk {
  int order = CM, uplo = UP, trans = NT, n = 3, k = 2;
  const double *a = in();
  int pda = 3;
  const double *b = in();
  int pdb = 3;
  double *c = out();
  int pdc = 3;
};
struct Gemm {
  int order = CM, transa = NT, transb = NT, m = 3, n = 2, k = 4;
  const double *a = in();
  int pda = 3;
  const double *b = in();
  int pdb = 4;
  double *c = out();
  int pdc = 3;
};
struct Trm {
  int order = CM, side = LS, uplo = UP, transt = NT, diag = NU, m = 3, n = 2;
  const double *t = in();
  int pdt = 3;
  double *b = out();
  int pdb = 3;
};

using Call = std::function<void(QelErrorRecord *)>;

// Each factory takes its struct by value and captures it in the lambda, so the row keeps its own
// argument set and can be run later with any record.
Call dgemv(Gemv g) {
  return [g](QelErrorRecord *f) {
    qel::qel_dgemv(g.order, g.trans, g.m, g.n, 1.0, static_cast<const double *>(g.a), g.pda,
                   static_cast<const double *>(g.x), g.incx, 0.5, static_cast<double *>(g.y),
                   g.incy, f);
  };
}
// The defaults point at double buffers; if a field still holds such a default, it is swapped for
// the complex buffer, while a row's nullptr is kept as nullptr so the null check is still
// exercised.
Call zgemv(Gemv g) {
  if (g.a == in()) g.a = zin();
  if (g.x == in()) g.x = zin();
  if (g.y == out()) g.y = zout();
  return [g](QelErrorRecord *f) {
    qel::qel_zgemv(g.order, g.trans, g.m, g.n, QelComplex{1, 0},
                   static_cast<const QelComplex *>(g.a), g.pda,
                   static_cast<const QelComplex *>(g.x), g.incx, QelComplex{0.5, 0},
                   static_cast<QelComplex *>(g.y), g.incy, f);
  };
}
// dtrsv, dtrmv and ztrsv take the same argument list, so one Trv set and one table of rows serve
// all three.
Call dtrsv(Trv t) {
  return [t](QelErrorRecord *f) {
    qel::qel_dtrsv(t.order, t.uplo, t.trans, t.diag, t.n, 2.0, static_cast<const double *>(t.t),
                   t.pdt, static_cast<double *>(t.x), t.incx, f);
  };
}
Call dtrmv(Trv t) {
  return [t](QelErrorRecord *f) {
    qel::qel_dtrmv(t.order, t.uplo, t.trans, t.diag, t.n, 2.0, static_cast<const double *>(t.t),
                   t.pdt, static_cast<double *>(t.x), t.incx, f);
  };
}
Call ztrsv(Trv t) {
  if (t.t == in()) t.t = zin();
  if (t.x == out()) t.x = zout();
  return [t](QelErrorRecord *f) {
    qel::qel_ztrsv(t.order, t.uplo, t.trans, t.diag, t.n, QelComplex{2, 0},
                   static_cast<const QelComplex *>(t.t), t.pdt, static_cast<QelComplex *>(t.x),
                   t.incx, f);
  };
}
// The packed routines take no pdt, so Trv's pdt is ignored and x moves up to position 8 and incx
// to 9.
Call dtpsv(Trv t) {
  return [t](QelErrorRecord *f) {
    qel::qel_dtpsv(t.order, t.uplo, t.trans, t.diag, t.n, 2.0, static_cast<const double *>(t.t),
                   static_cast<double *>(t.x), t.incx, f);
  };
}
Call dtpmv(Trv t) {
  return [t](QelErrorRecord *f) {
    qel::qel_dtpmv(t.order, t.uplo, t.trans, t.diag, t.n, 2.0, static_cast<const double *>(t.t),
                   static_cast<double *>(t.x), t.incx, f);
  };
}
Call dger(Ger g) {
  return [g](QelErrorRecord *f) {
    qel::qel_dger(g.order, g.conj, g.m, g.n, 1.0, g.x, g.incx, g.y, g.incy, 0.5, g.a, g.pda, f);
  };
}
// Sym serves five routines with different argument lists; w is passed as y for dsymv and dspmv, as
// a for dsyr2 and as ap for dspr and dspr2, so the message names differ from the field names.
Call dsymv(Sym s) {
  return [s](QelErrorRecord *f) {
    qel::qel_dsymv(s.order, s.uplo, s.n, 1.0, s.a, s.pda, s.x, s.incx, 0.5, s.w, s.incy, f);
  };
}
Call dspmv(Sym s) {
  return [s](QelErrorRecord *f) {
    qel::qel_dspmv(s.order, s.uplo, s.n, 1.0, s.a, s.x, s.incx, 0.5, s.w, s.incy, f);
  };
}
// dsyr2 gets pda as its leading dimension and ignores Sym's a pointer.
Call dsyr2(Sym s) {
  return [s](QelErrorRecord *f) {
    qel::qel_dsyr2(s.order, s.uplo, s.n, 1.0, s.x, s.incx, s.y, s.incy, 0.5, s.w, s.pda, f);
  };
}
// dspr takes no y vector, so Sym's y and incy are unused here.
Call dspr(Sym s) {
  return [s](QelErrorRecord *f) {
    qel::qel_dspr(s.order, s.uplo, s.n, 1.0, s.x, s.incx, 0.5, s.w, f);
  };
}
Call dspr2(Sym s) {
  return [s](QelErrorRecord *f) {
    qel::qel_dspr2(s.order, s.uplo, s.n, 1.0, s.x, s.incx, s.y, s.incy, 0.5, s.w, f);
  };
}
Call daxpby(Axpby a) {
  return [a](QelErrorRecord *f) { qel::qel_daxpby(a.n, 2.0, a.x, a.incx, 0.5, a.y, a.incy, f); };
}
Call dsyrk(Syrk s) {
  return [s](QelErrorRecord *f) {
    qel::qel_dsyrk(s.order, s.uplo, s.trans, s.n, s.k, 1.0, s.a, s.pda, 0.5, s.c, s.pdc, f);
  };
}
Call dsyr2k(Syrk s) {
  return [s](QelErrorRecord *f) {
    qel::qel_dsyr2k(s.order, s.uplo, s.trans, s.n, s.k, 1.0, s.a, s.pda, s.b, s.pdb, 0.5, s.c,
                    s.pdc, f);
  };
}
Call dgemm(Gemm g) {
  return [g](QelErrorRecord *f) {
    qel::qel_dgemm(g.order, g.transa, g.transb, g.m, g.n, g.k, 1.0, g.a, g.pda, g.b, g.pdb, 0.5,
                   g.c, g.pdc, f);
  };
}
Call dtrsm(Trm t) {
  return [t](QelErrorRecord *f) {
    qel::qel_dtrsm(t.order, t.side, t.uplo, t.transt, t.diag, t.m, t.n, 2.0, t.t, t.pdt, t.b,
                   t.pdb, f);
  };
}
Call dtrmm(Trm t) {
  return [t](QelErrorRecord *f) {
    qel::qel_dtrmm(t.order, t.side, t.uplo, t.transt, t.diag, t.m, t.n, 2.0, t.t, t.pdt, t.b,
                   t.pdb, f);
  };
}

// Builds all rows in one list: dgemv and zgemv first, then the shared tables for the triangular
// and packed routines, the other level-2 routines and daxpby, the level-3 routines, and the
// dtrsm/dtrmm table last.
std::vector<Row> rows() {
  const char *GEMV = "qel_dgemv (f16pac)";
  const char *ZGEMV = "qel_zgemv (f16sac)";
  // "order and trans illegal" expects only order (-1), so the first failing argument in call order
  // is the one reported; "a null, empty" expects a null a to be rejected even with m = n = 0; "pda
  // 0 with m 0" expects pda to be at least 1 when m is 0.
  std::vector<Row> r = {
      // ---- qel_dgemv
      {"dgemv order 0", dgemv({.order = 0}), GEMV, -1, 70, 0, bad_param("order")},
      {"dgemv order -9999", dgemv({.order = -9999}), GEMV, -1, 70, -9999, bad_param("order")},
      {"dgemv order and trans illegal", dgemv({.order = 103, .trans = 5}), GEMV, -1, 70, 103,
       bad_param("order")},
      {"dgemv trans 114", dgemv({.trans = 114}), GEMV, -2, 70, 114, bad_param("trans")},
      {"dgemv trans INT_MIN", dgemv({.trans = INT_MIN}), GEMV, -2, 70, INT_MIN,
       bad_param("trans")},
      {"dgemv m", dgemv({.m = -1}), GEMV, -3, 90, -1, bad_int("m", -1, "m >= 0")},
      {"dgemv n", dgemv({.n = -4}), GEMV, -4, 90, -4, bad_int("n", -4, "n >= 0")},
      {"dgemv a null", dgemv({.a = nullptr}), GEMV, -6, 70, 0, bad_param("a")},
      {"dgemv a null, empty", dgemv({.m = 0, .n = 0, .a = nullptr}), GEMV, -6, 70, 0,
       bad_param("a")},
      {"dgemv pda col", dgemv({.pda = 2}), GEMV, -7, 90, 2, bad_int("pda", 2, "pda >= MAX(1,m)")},
      {"dgemv pda 0 with m 0", dgemv({.m = 0, .pda = 0}), GEMV, -7, 90, 0,
       bad_int("pda", 0, "pda >= MAX(1,m)")},
      {"dgemv pda row", dgemv({.order = RM, .m = 3, .n = 5, .pda = 4}), GEMV, -7, 90, 4,
       bad_int("pda", 4, "pda >= MAX(1,n)")},
      {"dgemv x null", dgemv({.x = nullptr}), GEMV, -8, 70, 0, bad_param("x")},
      {"dgemv incx", dgemv({.incx = 0}), GEMV, -9, 90, 0, bad_int("incx", 0, "incx != 0")},
      {"dgemv y null", dgemv({.y = nullptr}), GEMV, -11, 70, 0, bad_param("y")},
      {"dgemv incy", dgemv({.incy = 0}), GEMV, -12, 90, 0, bad_int("incy", 0, "incy != 0")},
      // ---- qel_zgemv
      {"zgemv order", zgemv({.order = INT_MAX}), ZGEMV, -1, 70, INT_MAX, bad_param("order")},
      {"zgemv trans", zgemv({.trans = 121}), ZGEMV, -2, 70, 121, bad_param("trans")},
      {"zgemv m", zgemv({.m = -2}), ZGEMV, -3, 90, -2, bad_int("m", -2, "m >= 0")},
      {"zgemv n", zgemv({.n = -3}), ZGEMV, -4, 90, -3, bad_int("n", -3, "n >= 0")},
      {"zgemv a null", zgemv({.a = nullptr}), ZGEMV, -6, 70, 0, bad_param("a")},
      {"zgemv pda col", zgemv({.pda = 1}), ZGEMV, -7, 90, 1, bad_int("pda", 1, "pda >= MAX(1,m)")},
      {"zgemv pda row", zgemv({.order = RM, .trans = CT, .pda = 1}), ZGEMV, -7, 90, 1,
       bad_int("pda", 1, "pda >= MAX(1,n)")},
      {"zgemv x null", zgemv({.x = nullptr}), ZGEMV, -8, 70, 0, bad_param("x")},
      {"zgemv incx", zgemv({.incx = 0}), ZGEMV, -9, 90, 0, bad_int("incx", 0, "incx != 0")},
      {"zgemv y null", zgemv({.y = nullptr}), ZGEMV, -11, 70, 0, bad_param("y")},
      {"zgemv incy", zgemv({.incy = 0}), ZGEMV, -12, 90, 0, bad_int("incy", 0, "incy != 0")},
  };

  // ---- the full triangular vector routines share their checks.
  struct {
    // The factory for each routine with its expected routine name, so the same list of rows is
    // built once per routine.
    Call (*make)(Trv);
    const char *routine;
  } full[] = {{dtrsv, "qel_dtrsv (f16pjc)"}, {dtrmv, "qel_dtrmv (f16pfc)"},
              {ztrsv, "qel_ztrsv (f16sjc)"}};
  for (auto &f : full) {
    // Characters 4 to 8 of the routine name give the label prefix: "qel_dtrsv (f16pjc)" becomes
    // "dtrsv ", so the rows read "dtrsv order", "dtrsv uplo" and so on.
    const std::string p = std::string(f.routine).substr(4, 5) + " ";
    // With n = 3 and pdt = 2, the "pdt col" and "pdt row" rows expect the same constraint against
    // n for both order codes, unlike dgemv, where the dimension depends on order.
    std::vector<Row> add = {
        {p + "order", f.make({.order = -1}), f.routine, -1, 70, -1, bad_param("order")},
        {p + "uplo", f.make({.uplo = 123}), f.routine, -2, 70, 123, bad_param("uplo")},
        {p + "uplo unprefixed", f.make({.uplo = 1004}), f.routine, -2, 70, 1004,
         bad_param("uplo")},
        {p + "trans", f.make({.trans = 1002}), f.routine, -3, 70, 1002, bad_param("trans")},
        {p + "diag 130", f.make({.diag = 130}), f.routine, -4, 70, 130, bad_param("diag")},
        {p + "diag 133", f.make({.diag = 133}), f.routine, -4, 70, 133, bad_param("diag")},
        {p + "n", f.make({.n = -1}), f.routine, -5, 90, -1, bad_int("n", -1, "n >= 0")},
        {p + "t null", f.make({.t = nullptr}), f.routine, -7, 70, 0, bad_param("t")},
        {p + "pdt col", f.make({.pdt = 2}), f.routine, -8, 90, 2,
         bad_int("pdt", 2, "pdt >= MAX(1, n)")},
        {p + "pdt row", f.make({.order = RM, .pdt = 2}), f.routine, -8, 90, 2,
         bad_int("pdt", 2, "pdt >= MAX(1, n)")},
        {p + "pdt 0 with n 0", f.make({.n = 0, .pdt = 0}), f.routine, -8, 90, 0,
         bad_int("pdt", 0, "pdt >= MAX(1, n)")},
        {p + "x null", f.make({.x = nullptr}), f.routine, -9, 70, 0, bad_param("x")},
        {p + "incx", f.make({.incx = 0}), f.routine, -10, 90, 0, bad_int("incx", 0, "incx != 0")},
    };
    // The rows for each routine are appended in turn, so the rows of dtrsv, dtrmv and ztrsv follow
    // each other in table order.
    r.insert(r.end(), add.begin(), add.end());
  }
  struct {
    Call (*make)(Trv);
    const char *routine;
  } packed[] = {{dtpsv, "qel_dtpsv (f16plc)"}, {dtpmv, "qel_dtpmv (f16phc)"}};
  // Rows for the packed routines: with no pdt, the null check of tp expects -7 and x expects -8.
  for (auto &f : packed) {
    const std::string p = std::string(f.routine).substr(4, 5) + " ";
    std::vector<Row> add = {
        {p + "order", f.make({.order = 100}), f.routine, -1, 70, 100, bad_param("order")},
        {p + "uplo", f.make({.uplo = 120}), f.routine, -2, 70, 120, bad_param("uplo")},
        {p + "trans", f.make({.trans = 110}), f.routine, -3, 70, 110, bad_param("trans")},
        {p + "diag", f.make({.diag = 130}), f.routine, -4, 70, 130, bad_param("diag")},
        {p + "n", f.make({.n = -7}), f.routine, -5, 90, -7, bad_int("n", -7, "n >= 0")},
        {p + "tp null", f.make({.t = nullptr}), f.routine, -7, 70, 0, bad_param("tp")},
        {p + "x null", f.make({.x = nullptr}), f.routine, -8, 70, 0, bad_param("x")},
        {p + "incx", f.make({.incx = 0}), f.routine, -9, 90, 0, bad_int("incx", 0, "incx != 0")},
    };
    r.insert(r.end(), add.begin(), add.end());
  }

  const char *GER = "qel_dger (f16pmc)";
  const char *SYMV = "qel_dsymv (f16pcc)";
  const char *SPMV = "qel_dspmv (f16pec)";
  const char *SYR2 = "qel_dsyr2 (f16prc)";
  const char *SPR = "qel_dspr (f16pqc)";
  const char *SPR2 = "qel_dspr2 (f16psc)";
  const char *AXPBY = "qel_daxpby (f16ecc)";
  // The dgemv-style "pda row" case of dger sets m = 2, n = 3 and pda = 2, which passes against m
  // but fails against n. The dsymv and dspmv rows nulling w expect the name y, and the dsyr2 row
  // expects a, since w is passed in those places.
  std::vector<Row> more = {
      // ---- qel_dger
      {"dger order", dger({.order = 0}), GER, -1, 70, 0, bad_param("order")},
      {"dger conj", dger({.conj = 193}), GER, -2, 70, 193, bad_param("conj")},
      {"dger conj -9999", dger({.conj = -9999}), GER, -2, 70, -9999, bad_param("conj")},
      {"dger m", dger({.m = -1}), GER, -3, 90, -1, bad_int("m", -1, "m >= 0")},
      {"dger n", dger({.n = -1}), GER, -4, 90, -1, bad_int("n", -1, "n >= 0")},
      {"dger x null", dger({.x = nullptr}), GER, -6, 70, 0, bad_param("x")},
      {"dger incx", dger({.incx = 0}), GER, -7, 90, 0, bad_int("incx", 0, "incx != 0")},
      {"dger y null", dger({.y = nullptr}), GER, -8, 70, 0, bad_param("y")},
      {"dger incy", dger({.incy = 0}), GER, -9, 90, 0, bad_int("incy", 0, "incy != 0")},
      {"dger a null", dger({.a = nullptr}), GER, -11, 70, 0, bad_param("a")},
      {"dger pda col", dger({.pda = 2}), GER, -12, 90, 2, bad_int("pda", 2, "pda >= MAX(1,m)")},
      {"dger pda row", dger({.order = RM, .m = 2, .n = 3, .pda = 2}), GER, -12, 90, 2,
       bad_int("pda", 2, "pda >= MAX(1,n)")},
      // ---- qel_dsymv
      {"dsymv order", dsymv({.order = 1}), SYMV, -1, 70, 1, bad_param("order")},
      {"dsymv uplo", dsymv({.uplo = 0}), SYMV, -2, 70, 0, bad_param("uplo")},
      {"dsymv n", dsymv({.n = -1}), SYMV, -3, 90, -1, bad_int("n", -1, "n >= 0")},
      {"dsymv a null", dsymv({.a = nullptr}), SYMV, -5, 70, 0, bad_param("a")},
      {"dsymv pda", dsymv({.order = RM, .pda = 2}), SYMV, -6, 90, 2,
       bad_int("pda", 2, "pda >= MAX(1, n)")},
      {"dsymv x null", dsymv({.x = nullptr}), SYMV, -7, 70, 0, bad_param("x")},
      {"dsymv incx", dsymv({.incx = 0}), SYMV, -8, 90, 0, bad_int("incx", 0, "incx != 0")},
      {"dsymv y null", dsymv({.w = nullptr}), SYMV, -10, 70, 0, bad_param("y")},
      {"dsymv incy", dsymv({.incy = 0}), SYMV, -11, 90, 0, bad_int("incy", 0, "incy != 0")},
      // ---- qel_dspmv
      {"dspmv order", dspmv({.order = 2}), SPMV, -1, 70, 2, bad_param("order")},
      {"dspmv uplo", dspmv({.uplo = 1005}), SPMV, -2, 70, 1005, bad_param("uplo")},
      {"dspmv n", dspmv({.n = -1}), SPMV, -3, 90, -1, bad_int("n", -1, "n >= 0")},
      {"dspmv ap null", dspmv({.a = nullptr}), SPMV, -5, 70, 0, bad_param("ap")},
      {"dspmv x null", dspmv({.x = nullptr}), SPMV, -6, 70, 0, bad_param("x")},
      {"dspmv incx", dspmv({.incx = 0}), SPMV, -7, 90, 0, bad_int("incx", 0, "incx != 0")},
      {"dspmv y null", dspmv({.w = nullptr}), SPMV, -9, 70, 0, bad_param("y")},
      {"dspmv incy", dspmv({.incy = 0}), SPMV, -10, 90, 0, bad_int("incy", 0, "incy != 0")},
      // ---- qel_dsyr2
      {"dsyr2 order", dsyr2({.order = 0}), SYR2, -1, 70, 0, bad_param("order")},
      {"dsyr2 uplo", dsyr2({.uplo = 111}), SYR2, -2, 70, 111, bad_param("uplo")},
      {"dsyr2 n", dsyr2({.n = -1}), SYR2, -3, 90, -1, bad_int("n", -1, "n >= 0")},
      {"dsyr2 x null", dsyr2({.x = nullptr}), SYR2, -5, 70, 0, bad_param("x")},
      {"dsyr2 incx", dsyr2({.incx = 0}), SYR2, -6, 90, 0, bad_int("incx", 0, "incx != 0")},
      {"dsyr2 y null", dsyr2({.y = nullptr}), SYR2, -7, 70, 0, bad_param("y")},
      {"dsyr2 incy", dsyr2({.incy = 0}), SYR2, -8, 90, 0, bad_int("incy", 0, "incy != 0")},
      {"dsyr2 a null", dsyr2({.w = nullptr}), SYR2, -10, 70, 0, bad_param("a")},
      {"dsyr2 pda", dsyr2({.pda = 1}), SYR2, -11, 90, 1, bad_int("pda", 1, "pda >= MAX(1, n)")},
      // ---- qel_dspr
      {"dspr order", dspr({.order = 0}), SPR, -1, 70, 0, bad_param("order")},
      {"dspr uplo", dspr({.uplo = 0}), SPR, -2, 70, 0, bad_param("uplo")},
      {"dspr n", dspr({.n = -1}), SPR, -3, 90, -1, bad_int("n", -1, "n >= 0")},
      {"dspr x null", dspr({.x = nullptr}), SPR, -5, 70, 0, bad_param("x")},
      {"dspr incx", dspr({.incx = 0}), SPR, -6, 90, 0, bad_int("incx", 0, "incx != 0")},
      {"dspr ap null", dspr({.w = nullptr}), SPR, -8, 70, 0, bad_param("ap")},
      // ---- qel_dspr2
      {"dspr2 order", dspr2({.order = 0}), SPR2, -1, 70, 0, bad_param("order")},
      {"dspr2 uplo", dspr2({.uplo = 0}), SPR2, -2, 70, 0, bad_param("uplo")},
      {"dspr2 n", dspr2({.n = -1}), SPR2, -3, 90, -1, bad_int("n", -1, "n >= 0")},
      {"dspr2 x null", dspr2({.x = nullptr}), SPR2, -5, 70, 0, bad_param("x")},
      {"dspr2 incx", dspr2({.incx = 0}), SPR2, -6, 90, 0, bad_int("incx", 0, "incx != 0")},
      {"dspr2 y null", dspr2({.y = nullptr}), SPR2, -7, 70, 0, bad_param("y")},
      {"dspr2 incy", dspr2({.incy = 0}), SPR2, -8, 90, 0, bad_int("incy", 0, "incy != 0")},
      {"dspr2 ap null", dspr2({.w = nullptr}), SPR2, -10, 70, 0, bad_param("ap")},
      // ---- qel_daxpby
      {"daxpby n", daxpby({.n = -1}), AXPBY, -1, 90, -1, bad_int("n", -1, "n >= 0")},
      {"daxpby x null", daxpby({.x = nullptr}), AXPBY, -3, 70, 0, bad_param("x")},
      {"daxpby incx", daxpby({.incx = 0}), AXPBY, -4, 90, 0, bad_int("incx", 0, "incx != 0")},
      {"daxpby y null", daxpby({.y = nullptr}), AXPBY, -6, 70, 0, bad_param("y")},
      {"daxpby incy", daxpby({.incy = 0}), AXPBY, -7, 90, 0, bad_int("incy", 0, "incy != 0")},
  };
  // These rows join the list after the triangular tables and before the level-3 rows.
  r.insert(r.end(), more.begin(), more.end());

  const char *SYRK = "qel_dsyrk (f16ypc)";
  const char *SYR2K = "qel_dsyr2k (f16yrc)";
  const char *GEMM = "qel_dgemm (f16yac)";
  // Worked cases from n = 3, k = 2 (dsyrk) and m = 3, n = 2, k = 4 (dgemm): the pda bound for
  // dsyrk is n with NT and k with TR under CM, and k with NT and n with TR or CT under RM. For
  // dgemm "pda row N", pda = 3 < k = 4, while pdb = 2 and pdc = 2 are set so that only pda is out
  // of range.
  std::vector<Row> level3 = {
      // ---- qel_dsyrk (n = 3, k = 2 by default)
      {"dsyrk order", dsyrk({.order = 0}), SYRK, -1, 70, 0, bad_param("order")},
      {"dsyrk uplo", dsyrk({.uplo = 0}), SYRK, -2, 70, 0, bad_param("uplo")},
      {"dsyrk trans", dsyrk({.trans = 0}), SYRK, -3, 70, 0, bad_param("trans")},
      {"dsyrk n", dsyrk({.n = -1}), SYRK, -4, 90, -1, bad_int("n", -1, "n >= 0")},
      {"dsyrk k", dsyrk({.k = -1}), SYRK, -5, 90, -1, bad_int("k", -1, "k >= 0")},
      {"dsyrk a null", dsyrk({.a = nullptr}), SYRK, -7, 70, 0, bad_param("a")},
      {"dsyrk pda col N", dsyrk({.pda = 2}), SYRK, -8, 90, 2, bad_int("pda", 2, "pda >= MAX(1,n)")},
      {"dsyrk pda col T", dsyrk({.trans = TR, .pda = 1}), SYRK, -8, 90, 1,
       bad_int("pda", 1, "pda >= MAX(1,k)")},
      {"dsyrk pda row T n 4 k 2", dsyrk({.order = RM, .trans = TR, .n = 4, .k = 2, .pda = 3, .pdc = 4}),
       SYRK, -8, 90, 3, bad_int("pda", 3, "pda >= MAX(1,n)")},
      {"dsyrk pda row C", dsyrk({.order = RM, .trans = CT, .pda = 2}), SYRK, -8, 90, 2,
       bad_int("pda", 2, "pda >= MAX(1,n)")},
      {"dsyrk pda row N", dsyrk({.order = RM, .trans = NT, .pda = 1}), SYRK, -8, 90, 1,
       bad_int("pda", 1, "pda >= MAX(1,k)")},
      {"dsyrk c null", dsyrk({.c = nullptr}), SYRK, -10, 70, 0, bad_param("c")},
      {"dsyrk pdc", dsyrk({.pdc = 2}), SYRK, -11, 90, 2, bad_int("pdc", 2, "pdc >= MAX(1, n)")},
      // ---- qel_dsyr2k
      {"dsyr2k order", dsyr2k({.order = 0}), SYR2K, -1, 70, 0, bad_param("order")},
      {"dsyr2k uplo", dsyr2k({.uplo = 0}), SYR2K, -2, 70, 0, bad_param("uplo")},
      {"dsyr2k trans", dsyr2k({.trans = 0}), SYR2K, -3, 70, 0, bad_param("trans")},
      {"dsyr2k n", dsyr2k({.n = -1}), SYR2K, -4, 90, -1, bad_int("n", -1, "n >= 0")},
      {"dsyr2k k", dsyr2k({.k = -1}), SYR2K, -5, 90, -1, bad_int("k", -1, "k >= 0")},
      {"dsyr2k a null", dsyr2k({.a = nullptr}), SYR2K, -7, 70, 0, bad_param("a")},
      {"dsyr2k pda", dsyr2k({.pda = 2}), SYR2K, -8, 90, 2, bad_int("pda", 2, "pda >= MAX(1,n)")},
      {"dsyr2k pda row", dsyr2k({.order = RM, .pda = 1}), SYR2K, -8, 90, 1,
       bad_int("pda", 1, "pda >= MAX(1,k)")},
      {"dsyr2k b null", dsyr2k({.b = nullptr}), SYR2K, -9, 70, 0, bad_param("b")},
      {"dsyr2k pdb", dsyr2k({.pdb = 2}), SYR2K, -10, 90, 2, bad_int("pdb", 2, "pdb >= MAX(1,n)")},
      {"dsyr2k pdb T", dsyr2k({.trans = TR, .pda = 2, .pdb = 1}), SYR2K, -10, 90, 1,
       bad_int("pdb", 1, "pdb >= MAX(1,k)")},
      {"dsyr2k c null", dsyr2k({.c = nullptr}), SYR2K, -12, 70, 0, bad_param("c")},
      {"dsyr2k pdc", dsyr2k({.pdc = 0}), SYR2K, -13, 90, 0, bad_int("pdc", 0, "pdc >= MAX(1, n)")},
      // ---- qel_dgemm (m = 3, n = 2, k = 4 by default)
      {"dgemm order", dgemm({.order = 0}), GEMM, -1, 70, 0, bad_param("order")},
      {"dgemm transa", dgemm({.transa = 0}), GEMM, -2, 70, 0, bad_param("transa")},
      {"dgemm transb", dgemm({.transb = 1001}), GEMM, -3, 70, 1001, bad_param("transb")},
      {"dgemm m", dgemm({.m = -1}), GEMM, -4, 90, -1, bad_int("m", -1, "m >= 0")},
      {"dgemm n", dgemm({.n = -1}), GEMM, -5, 90, -1, bad_int("n", -1, "n >= 0")},
      {"dgemm k", dgemm({.k = -1}), GEMM, -6, 90, -1, bad_int("k", -1, "k >= 0")},
      {"dgemm a null", dgemm({.a = nullptr}), GEMM, -8, 70, 0, bad_param("a")},
      {"dgemm pda col N", dgemm({.pda = 2}), GEMM, -9, 90, 2, bad_int("pda", 2, "pda >= MAX(1,m)")},
      {"dgemm pda col T", dgemm({.transa = TR, .pda = 3}), GEMM, -9, 90, 3,
       bad_int("pda", 3, "pda >= MAX(1,k)")},
      {"dgemm pda row N", dgemm({.order = RM, .pda = 3, .pdb = 2, .pdc = 2}), GEMM, -9, 90, 3,
       bad_int("pda", 3, "pda >= MAX(1,k)")},
      {"dgemm pda row C", dgemm({.order = RM, .transa = CT, .pda = 2}), GEMM, -9, 90, 2,
       bad_int("pda", 2, "pda >= MAX(1,m)")},
      {"dgemm b null", dgemm({.b = nullptr}), GEMM, -10, 70, 0, bad_param("b")},
      {"dgemm pdb col N", dgemm({.pdb = 3}), GEMM, -11, 90, 3, bad_int("pdb", 3, "pdb >= MAX(1,k)")},
      {"dgemm pdb col T", dgemm({.transb = TR, .pdb = 1}), GEMM, -11, 90, 1,
       bad_int("pdb", 1, "pdb >= MAX(1,n)")},
      {"dgemm pdb row N", dgemm({.order = RM, .pda = 4, .pdb = 1}), GEMM, -11, 90, 1,
       bad_int("pdb", 1, "pdb >= MAX(1,n)")},
      {"dgemm pdb row T", dgemm({.order = RM, .transb = TR, .pda = 4, .pdb = 3}), GEMM, -11, 90, 3,
       bad_int("pdb", 3, "pdb >= MAX(1,k)")},
      {"dgemm c null", dgemm({.c = nullptr}), GEMM, -13, 70, 0, bad_param("c")},
      {"dgemm pdc col", dgemm({.pdc = 2}), GEMM, -14, 90, 2, bad_int("pdc", 2, "pdc >= MAX(1,m)")},
      {"dgemm pdc row", dgemm({.order = RM, .pda = 4, .pdb = 2, .pdc = 1}), GEMM, -14, 90, 1,
       bad_int("pdc", 1, "pdc >= MAX(1,n)")},
  };
  // The level-3 rows are appended after all the level-2 rows.
  r.insert(r.end(), level3.begin(), level3.end());

  struct {
    Call (*make)(Trm);
    const char *routine;
  } trm[] = {{dtrsm, "qel_dtrsm (f16yjc)"}, {dtrmm, "qel_dtrmm (f16yfc)"}};
  // dtrsm and dtrmm share rows built from m = 3, n = 2: with LS the pdt bound is m (2 < 3) for
  // both order codes, with RS it is n (1 < 2). The pdb bound is m under CM and n under RM, so "pdt
  // left row" sets pdb = 2 to keep pdb valid.
  for (auto &f : trm) {
    const std::string p = std::string(f.routine).substr(4, 5) + " ";
    std::vector<Row> add = {
        {p + "order", f.make({.order = 0}), f.routine, -1, 70, 0, bad_param("order")},
        {p + "side 143", f.make({.side = 143}), f.routine, -2, 70, 143, bad_param("side")},
        {p + "side 1008", f.make({.side = 1008}), f.routine, -2, 70, 1008, bad_param("side")},
        {p + "uplo", f.make({.uplo = 0}), f.routine, -3, 70, 0, bad_param("uplo")},
        {p + "transt", f.make({.transt = 0}), f.routine, -4, 70, 0, bad_param("transt")},
        {p + "diag", f.make({.diag = 130}), f.routine, -5, 70, 130, bad_param("diag")},
        {p + "m", f.make({.m = -1}), f.routine, -6, 90, -1, bad_int("m", -1, "m >= 0")},
        {p + "n", f.make({.n = -1}), f.routine, -7, 90, -1, bad_int("n", -1, "n >= 0")},
        {p + "t null", f.make({.t = nullptr}), f.routine, -9, 70, 0, bad_param("t")},
        {p + "pdt left", f.make({.pdt = 2}), f.routine, -10, 90, 2,
         bad_int("pdt", 2, "pdt >= MAX(1,m)")},
        {p + "pdt left row", f.make({.order = RM, .pdt = 2, .pdb = 2}), f.routine, -10, 90, 2,
         bad_int("pdt", 2, "pdt >= MAX(1,m)")},
        {p + "pdt right", f.make({.side = RS, .pdt = 1}), f.routine, -10, 90, 1,
         bad_int("pdt", 1, "pdt >= MAX(1,n)")},
        {p + "b null", f.make({.b = nullptr}), f.routine, -11, 70, 0, bad_param("b")},
        {p + "pdb col", f.make({.pdb = 2}), f.routine, -12, 90, 2,
         bad_int("pdb", 2, "pdb >= MAX(1,m)")},
        {p + "pdb row", f.make({.order = RM, .pdb = 1}), f.routine, -12, 90, 1,
         bad_int("pdb", 1, "pdb >= MAX(1,n)")},
    };
    r.insert(r.end(), add.begin(), add.end());
  }
  return r;
}

// Only the output buffers are compared with their fill values; inputs are never checked.
bool buffers_untouched() {
  for (double v : buffers().out)
    if (v != 7.25) return false;
  for (const QelComplex &v : buffers().zout)
    if (v.re != 7.25 || v.im != 1.5) return false;
  return true;
}

// Runs every row in one test, with SCOPED_TRACE naming the failing row.
TEST(CheckedBlasArgs, EveryCheckReportsItsArgument) {
  for (const Row &row : rows()) {
    SCOPED_TRACE(row.label);
    // Fields are preset to values no row expects (errnum 99, bad_arg and bad_value 42), so each
    // EXPECT proves that the routine wrote the field rather than left it.
    QelErrorRecord rec{};
    rec.errnum = 99;
    rec.bad_arg = 42;
    rec.bad_value = 42;
    rec.handler = capture;
    // Cleared per row so that a routine name or a call count cannot carry over from the previous
    // row.
    g_routine.clear();
    g_handler_calls = 0;
    row.call(&rec);
    EXPECT_EQ(rec.code, row.code);
    EXPECT_EQ(rec.bad_arg, row.bad_arg);
    EXPECT_EQ(rec.bad_value, row.bad_value);
    // A failed check is expected to leave errnum at 0, whatever value was set on entry.
    EXPECT_EQ(rec.errnum, 0);
    EXPECT_EQ(std::string(rec.message), row.message);
    EXPECT_EQ(g_routine, row.routine);
    EXPECT_EQ(g_handler_calls, 1);
    // The buffers are shared across rows, so this fails for the row that wrote and for every row
    // after it.
    EXPECT_TRUE(buffers_untouched());
  }
}

TEST(CheckedBlasArgs, MessagesAsWrittenOut) {
  // Two messages spelled out in full.
  QelErrorRecord rec{};
  // pda = 2 is below m = 3 with every other argument valid, which yields the QE_INT form.
  qel::qel_dgemv(CM, NT, 3, 2, 1.0, in(), 2, in(), 1, 0.0, out(), 1, &rec);
  EXPECT_STREQ(rec.message, "QE_INT:\n  On entry, pda = 2.\n  Constraint: pda >= MAX(1,m).");
  // The same record is reused; with pda now valid, trans = 7 is the only bad argument, and the
  // message is replaced by the QE_BAD_PARAM form.
  qel::qel_dgemv(CM, 7, 3, 2, 1.0, in(), 3, in(), 1, 0.0, out(), 1, &rec);
  EXPECT_STREQ(rec.message, "QE_BAD_PARAM:\n  On entry, parameter trans had an illegal value.");
}

TEST(CheckedBlasArgs, PrintFlagPrintsTheReport) {
  QelErrorRecord rec{};
  rec.print = 1;
  // Captures what is written to standard error while err is alive, so the printed report can be
  // compared as text.
  qel::testing::Capture err(STDERR_FILENO);
  // side = 143 is illegal; every other argument is valid for m = n = 2 with pdt = pdb = 2.
  qel::qel_dtrsm(CM, 143, UP, NT, NU, 2, 2, 1.0, in(), 2, out(), 2, &rec);
  // The printed form is a header line with the routine name, then the record's message, then a
  // newline.
  EXPECT_EQ(err.text(),
            "Error detected by QEL routine qel_dtrsm (f16yjc):\n"
            "QE_BAD_PARAM:\n  On entry, parameter side had an illegal value.\n");
  EXPECT_EQ(rec.bad_arg, -2);
  EXPECT_EQ(rec.bad_value, 143);
  EXPECT_EQ(rec.print, 1);
}

// Shows that a successful call resets code, bad_arg, bad_value and errnum, keeps the previous
// message and does not call the handler.
TEST(CheckedBlasArgs, SuccessDoesNotReport) {
  QelErrorRecord rec{};
  rec.handler = capture;
  g_handler_calls = 0;
  // A failure first, then a good call: code, bad_arg and bad_value return
  // to 0 while the message of the failure stays.
  qel::qel_dgemv(CM, NT, 3, 2, 1.0, in(), 3, in(), 0, 0.0, out(), 1, &rec);
  // ASSERT stops the test here if the first call did not fail as planned, since the later checks
  // depend on that failure.
  ASSERT_EQ(rec.code, 90);
  ASSERT_EQ(g_handler_calls, 1);
  std::vector<double> y(3, 1.0);
  // Set to a nonzero value so that the expected 0 afterwards shows the successful call cleared it.
  rec.errnum = 5;
  qel::qel_dgemv(CM, NT, 3, 2, 1.0, in(), 3, in(), 1, 0.0, y.data(), 1, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(rec.bad_arg, 0);
  EXPECT_EQ(rec.bad_value, 0);
  EXPECT_EQ(rec.errnum, 0);
  EXPECT_EQ(g_handler_calls, 1);
  EXPECT_EQ(std::string(rec.message), bad_int("incx", 0, "incx != 0"));
  EXPECT_DOUBLE_EQ(y[0], 0.5);  // two products 0.5 * 0.5
  // A null record is fine on success.
  qel::qel_daxpby(3, 1.0, in(), 1, 0.0, y.data(), 1, nullptr);
  EXPECT_DOUBLE_EQ(y[2], 0.5);
}

// Without a record to fill, a failed check is expected to print the report and end the process;
// EXPECT_DEATH runs the call in a child process and matches its standard error against the
// pattern.
TEST(CheckedBlasArgsDeathTest, NullRecordEndsTheProcess) {
  // pda = 1 fails against m = 2; in the pattern the parentheses are escaped and "..." matches any
  // three characters before "Program Aborted".
  EXPECT_DEATH(qel::qel_dgemm(CM, NT, NT, 2, 2, 2, 1.0, in(), 1, in(), 2, 0.0, out(), 2, nullptr),
               "Error detected by QEL routine qel_dgemm \\(f16yac\\):\nQE_INT:\n  On entry, pda = "
               "1.\n  Constraint: pda >= MAX\\(1,m\\).\n...Program Aborted");
}

TEST(CheckedBlasArgs, AllocationFailureOfTheConjugateCopy) {
  // m so large that the work array cannot be sized: reported as an
  // allocation failure with bad_arg 0, y untouched.  The matrix is never
  // read, as the product is not started.
  QelErrorRecord rec{};
  // Preset to a nonzero value so that the expected 0 shows the allocation failure clears it rather
  // than leaving it.
  rec.bad_arg = 3;
  std::vector<QelComplex> y(2, QelComplex{3.0, 4.0});
  // m = INT_MAX with n = 2 and pda = 2 passes every argument check (pda is held to n here), so the
  // only failure left is the allocation.
  qel::qel_zgemv(RM, CT, INT_MAX, 2, QelComplex{1, 0}, zin(), 2, zin(), 1, QelComplex{0, 0},
                 y.data(), 1, &rec);
  EXPECT_EQ(rec.code, 73);
  EXPECT_EQ(rec.bad_arg, 0);
  EXPECT_EQ(rec.bad_value, 0);
  EXPECT_STREQ(rec.message, "QE_ALLOC_FAIL:\n  Memory allocation failed.");
  EXPECT_EQ(y[0].re, 3.0);
  EXPECT_EQ(y[1].im, 4.0);
}

TEST(CheckedBlasArgs, EmptyOperandsReturnAfterTheChecks) {
  // No beta step over the rows or columns of an empty matrix: with m rows
  // of stride INT_MAX and no columns, stepping from row to row would leave
  // the address space long before the loop ended.
  QelErrorRecord rec{};
  double a[1] = {3.0};
  const double x[1] = {1.0};
  // m = INT_MAX and pda = INT_MAX pass the checks since pda >= MAX(1,n) = 1; with n = 0 the call
  // must return with code 0 and leave a[0] at 3.0.
  qel::qel_dger(RM, 192, INT_MAX, 0, 1.0, x, 1, x, 1, 2.0, a, INT_MAX, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(a[0], 3.0);
  // The transposed shape: m = 0 and n = INT_MAX with pda = 1, which meets MAX(1,m) = 1; a[0] must
  // again stay 3.0.
  qel::qel_dger(CM, 191, 0, INT_MAX, 1.0, x, 1, x, 1, 0.0, a, 1, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(a[0], 3.0);

  // No conjugate copy of the m elements of x for an empty product.
  QelComplex y[1] = {{3.0, 4.0}};
  const QelComplex zx[1] = {{1.0, 1.0}};
  // m = INT_MAX with n = 0: pda = 1 meets MAX(1,n) = 1, and y, holding n = 0 elements, must keep
  // its value.
  qel::qel_zgemv(RM, CT, INT_MAX, 0, QelComplex{1, 0}, zin(), 1, zx, 1, QelComplex{0, 0}, y, 1,
                 &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(y[0].re, 3.0);
  EXPECT_EQ(y[0].im, 4.0);
}

TEST(CheckedBlasArgs, AllocationFailureOfAVectorCopy) {
  // A vector whose elements lie beyond the BLAS's 32-bit indices goes to
  // the BLAS as a contiguous copy; for 3e8 elements that copy cannot be
  // had.  The failure is reported before anything is read or written.
  const int n = 300000000;
  QelErrorRecord rec{};
  rec.bad_arg = 5;
  // pdt = n meets MAX(1,n); only the stride incx = 8 over n elements leads to the failing copy.
  qel::qel_dtrsv(CM, UP, NT, NU, n, 1.0, in(), n, out(), 8, &rec);
  EXPECT_EQ(rec.code, 73);
  EXPECT_EQ(rec.bad_arg, 0);
  EXPECT_STREQ(rec.message, "QE_ALLOC_FAIL:\n  Memory allocation failed.");
  // The same record is reused: dger with m = n and incx = 8 fails with the same code, and pda = n
  // meets MAX(1,m).
  qel::qel_dger(CM, 192, n, 1, 1.0, in(), 8, in(), 1, 0.0, out(), n, &rec);
  EXPECT_EQ(rec.code, 73);
  // Neither failed call may write to the shared output buffer.
  EXPECT_TRUE(buffers_untouched());
}

}  // namespace QEL_UNITY_ID
}  // namespace
