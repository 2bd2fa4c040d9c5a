// The chapter's exports, called through the stand-in host as the
// interpreter calls them: every argument read in order and at its size,
// the script's error handler called once per call through the file's
// trampoline (success and failure), the record routines passing their one
// word on, and the chapter's export set.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "platform/testing/script_handler.h"
#include "testing.h"
#include "timeseries/qel_g13.h"

namespace {

zu::Library &lib() { return qel::testing::library(); }

// Calls the export of routine `name` with the arguments `fill` gives and a
// record holding the script's handler, which must see `code` once; every
// one of the `count` arguments is read and the list is ended once.
template <class Fill>
void call_through_script(const char *name, int count, int code, Fill fill) {
  qel::testing::report_through_script<QelErrorRecord>(code, name, [&](QelErrorRecord *rec) {
    zu::ArgList args;
    fill(args, rec);
    lib().call<void>((std::string(name) + "_zudl").c_str(), args);
    EXPECT_EQ(args.read(), count);
    EXPECT_EQ(args.ended(), 1);
  });
}

const double kX[10] = {1, 4, 9, 16, 25, 36, 49, 64, 81, 100};
const double kV[12] = {0.3, -1.1, 0.4, 0.9, -0.2, -0.7, 1.3, -0.5, 0.1, 0.6, -1.4, 0.8};

struct Outputs {
  double xd[10] = {}, mean = 0, var = 0, r[9] = {}, stat = 0, pacf[3] = {}, pevar[3] = {}, arcoef[3] = {};
  double y[5] = {}, gmean[5] = {}, rcm[16] = {}, chi = 0, siglev = 0;
  int nxd = 0, nvalid = 0, idf = 0;
  QelArimaOrders orders{1, 0, 0, 0, 0, 0, 0};
  double par[1] = {0.4};
  QelTransfOrdersArray transfv{};
};

struct ExportCase {
  const char *name;
  int count;  // arguments read
  int code;   // reported through the script's handler
  std::function<void(zu::ArgList &, Outputs &, QelErrorRecord *)> args;
};

// One call per export, with the script's handler: it is called once, with
// the routine's code and name, and the record holds it again afterwards.
TEST(G13Exports, ReportThroughTheScript) {
  const double r[3] = {0.5, 0.25, 0.125};
  const ExportCase cases[] = {
      {"g13aac", 8, 0,
       [](zu::ArgList &a, Outputs &o, QelErrorRecord *rec) {
         a.ptr(kX).i32(10).i32(1).i32(1).i32(4).ptr(o.xd).ptr(&o.nxd).ptr(rec);
       }},
      {"g13aac", 8, QE_INT_4,
       [](zu::ArgList &a, Outputs &o, QelErrorRecord *rec) {
         a.ptr(kX).i32(5).i32(1).i32(1).i32(4).ptr(o.xd).ptr(&o.nxd).ptr(rec);
       }},
      {"g13abc", 8, 0,
       [](zu::ArgList &a, Outputs &o, QelErrorRecord *rec) {
         a.ptr(kX).i32(10).i32(9).ptr(&o.mean).ptr(&o.var).ptr(o.r).ptr(&o.stat).ptr(rec);
       }},
      {"g13acc", 8, 0,
       [r](zu::ArgList &a, Outputs &o, QelErrorRecord *rec) {
         a.ptr(r).i32(3).i32(3).ptr(o.pacf).ptr(o.pevar).ptr(o.arcoef).ptr(&o.nvalid).ptr(rec);
       }},
      {"g13auc", 7, 0,
       [](zu::ArgList &a, Outputs &o, QelErrorRecord *rec) {
         a.i32(10).ptr(kX).i32(2).i32(Qel_UseSD).ptr(o.y).ptr(o.gmean).ptr(rec);
       }},
      {"g13asc", 13, 0,
       [](zu::ArgList &a, Outputs &o, QelErrorRecord *rec) {
         a.ptr(&o.orders).i32(12).ptr(kV).i32(4).ptr(o.par).i32(1).ptr(o.r).ptr(o.rcm).i32(4).ptr(&o.chi)
             .ptr(&o.idf).ptr(&o.siglev).ptr(rec);
       }},
      {"g13byc", 3, 0, [](zu::ArgList &a, Outputs &o, QelErrorRecord *rec) { a.i32(3).ptr(&o.transfv).ptr(rec); }},
      {"g13byc", 3, QE_INT_ARG_LT,
       [](zu::ArgList &a, Outputs &o, QelErrorRecord *rec) { a.i32(0).ptr(&o.transfv).ptr(rec); }},
  };
  for (const ExportCase &c : cases) {
    SCOPED_TRACE(c.name);
    Outputs o;
    call_through_script(c.name, c.count, c.code, [&](zu::ArgList &args, QelErrorRecord *rec) { c.args(args, o, rec); });
    if (c.code == 0 && std::string(c.name) == "g13aac") {
      EXPECT_EQ(o.nxd, 5);
      EXPECT_EQ(o.xd[4], 8.0);
    }
    if (c.code == 0 && std::string(c.name) == "g13asc") {
      EXPECT_EQ(o.idf, 3);
      EXPECT_GT(o.chi, 0.0);
    }
    if (c.code == 0 && std::string(c.name) == "g13acc") {
      EXPECT_EQ(o.nvalid, 3);
      EXPECT_DOUBLE_EQ(o.pacf[0], 0.5);
    }
    if (o.transfv.b != nullptr) g13bzc(&o.transfv);
  }
}

// A record without a handler stays without one; a null record is passed on.
TEST(G13Exports, RecordWithoutHandler) {
  Outputs o;
  QelErrorRecord rec{};
  zu::ArgList args;
  args.ptr(kX).i32(10).i32(2).i32(0).i32(0).ptr(o.xd).ptr(&o.nxd).ptr(&rec);
  lib().call<void>("g13aac_zudl", args);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(rec.handler, nullptr);
  EXPECT_EQ(o.nxd, 8);
  zu::ArgList null_record;
  null_record.ptr(kX).i32(10).i32(3).ptr(&o.mean).ptr(&o.var).ptr(o.r).ptr(&o.stat).ptr(nullptr);
  lib().call<void>("g13abc_zudl", null_record);
  EXPECT_EQ(null_record.read(), 8);
  EXPECT_DOUBLE_EQ(o.mean, 38.5);
}

// The record routines take one word: initialise, make, release.
TEST(G13Exports, RecordRoutines) {
  QelTsaOptions options{};
  zu::ArgList init;
  init.ptr(&options);
  lib().call<void>("g13bxc_zudl", init);
  EXPECT_EQ(init.read(), 1);
  EXPECT_EQ(options.marker1, -11111);
  EXPECT_EQ(options.marker2, -23456);
  options.res = options.res_saved = static_cast<double *>(x04bbc(8 * static_cast<int>(sizeof(double))));
  zu::ArgList release;
  release.ptr(&options);
  lib().call<void>("g13xzc_zudl", release);
  EXPECT_EQ(release.read(), 1);
  EXPECT_EQ(options.res, nullptr);
  EXPECT_EQ(options.res_saved, nullptr);

  QelTransfOrdersArray transfv{};
  QelErrorRecord rec{};
  zu::ArgList make;
  make.i32(2).ptr(&transfv).ptr(&rec);
  lib().call<void>("g13byc_zudl", make);
  ASSERT_NE(transfv.b, nullptr);
  zu::ArgList free_orders;
  free_orders.ptr(&transfv);
  lib().call<void>("g13bzc_zudl", free_orders);
  EXPECT_EQ(free_orders.read(), 1);
  EXPECT_EQ(transfv.b, nullptr);
  EXPECT_EQ(transfv.r, nullptr);
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
}

// The square root Kalman filters and the Hessenberg reductions: every
// argument read (the tolerance as a double), results written through the
// script's pointers, and the code reported through the script's handler.
TEST(G13Exports, KalmanFiltersAndHessenbergForms) {
  struct State {
    double s[4] = {1, 0, 0.5, 1}, t[4] = {1, 0.5, 0, 1}, x[2] = {0.3, -0.2}, k[2] = {}, h[1] = {};
    double a[4] = {0.5, 0.2, 0.1, 0.4}, c2[2] = {1, 0.5}, u[4] = {1, 0, 0, 1};
  };
  static const double a[4] = {0.5, 0.2, 0.1, 0.4}, b[2] = {1, 0.5}, q[1] = {1}, c[2] = {1, 0.5}, r[1] = {1},
                      zero[2] = {0, 0}, y[1] = {0.7}, w[1] = {0};
  struct Case {
    const char *name;
    int count, code;
    std::function<void(zu::ArgList &, State &, QelErrorRecord *)> args;
  };
  const Case cases[] = {
      {"g13eac", 21, 0,
       [](zu::ArgList &l, State &o, QelErrorRecord *rec) {
         l.i32(2).i32(1).i32(1).ptr(o.s).i32(2).ptr(a).i32(2).ptr(b).i32(1).ptr(q).i32(1).ptr(c).i32(2).ptr(r).i32(1)
             .ptr(o.k).i32(1).ptr(o.h).i32(1).f64(1e-10).ptr(rec);
       }},
      {"g13ebc", 21, QE_MAT_SINGULAR,
       [](zu::ArgList &l, State &o, QelErrorRecord *rec) {
         l.i32(2).i32(1).i32(1).ptr(o.s).i32(2).ptr(a).i32(2).ptr(b).i32(1).ptr(q).i32(1).ptr(zero).i32(2).ptr(zero)
             .i32(1).ptr(o.k).i32(1).ptr(o.h).i32(1).f64(0.0).ptr(rec);
       }},
      {"g13ecc", 21, 0,
       [](zu::ArgList &l, State &o, QelErrorRecord *rec) {
         l.i32(2).i32(1).i32(1).i32(Qel_ab_sep).ptr(o.t).i32(2).ptr(a).i32(2).ptr(b).i32(1).ptr(r).i32(1).ptr(c)
             .i32(2).ptr(q).i32(1).ptr(o.x).ptr(y).ptr(w).f64(0.0).ptr(rec);
       }},
      {"g13edc", 20, QE_INT_ARG_LT,
       [](zu::ArgList &l, State &o, QelErrorRecord *rec) {
         l.i32(2).i32(0).i32(1).ptr(o.t).i32(2).ptr(a).i32(2).ptr(b).i32(1).ptr(r).i32(1).ptr(c).i32(2).ptr(q)
             .i32(1).ptr(o.x).ptr(y).ptr(w).f64(0.0).ptr(rec);
       }},
      {"g13ewc", 10, 0,
       [](zu::ArgList &l, State &o, QelErrorRecord *rec) {
         l.i32(2).i32(1).i32(Qel_LH_Observer).ptr(o.a).i32(2).ptr(o.c2).i32(2).ptr(o.u).i32(2).ptr(rec);
       }},
      {"g13exc", 10, QE_BAD_PARAM,
       [](zu::ArgList &l, State &o, QelErrorRecord *rec) {
         l.i32(2).i32(1).i32(Qel_LH_Observer).ptr(o.a).i32(2).ptr(o.c2).i32(1).ptr(o.u).i32(2).ptr(rec);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    State o;
    call_through_script(c.name, c.count, c.code, [&](zu::ArgList &args, QelErrorRecord *rec) { c.args(args, o, rec); });
    const std::string name = c.name;
    if (name == "g13eac") {
      // h^2 = (c S)(c S)' + r^2 with c S = (1.25, 0.5) and r = 1.
      const double cs0 = 1.0 * 1.0 + 0.5 * 0.5, cs1 = 0.5 * 1.0;
      EXPECT_NEAR(o.h[0] * o.h[0], cs0 * cs0 + cs1 * cs1 + 1.0, 1e-14);
    }
    if (name == "g13ecc") {
      EXPECT_NE(o.x[0], 0.3);
    }
    if (name == "g13ewc") {
      EXPECT_EQ(o.c2[1], 0.0);
    }
    if (name == "g13exc") {
      EXPECT_EQ(o.a[0], 0.5);
    }
  }
}

TEST(G13Exports, ChapterExportSet) {
  std::set<std::string> exported;
  for (const std::string &name : qel::testing::exported_symbols(QEL_LIBRARY_PATH))
    if (name.rfind("g13", 0) == 0) exported.insert(name);
  EXPECT_EQ(exported, (std::set<std::string>{"g13aac_zudl", "g13abc_zudl", "g13acc_zudl", "g13asc_zudl",
                                             "g13auc_zudl", "g13bxc_zudl", "g13byc_zudl", "g13bzc_zudl",
                                             "g13xzc_zudl",
                                             // Square root Kalman filters and Hessenberg forms.
                                             "g13eac_zudl", "g13ebc_zudl", "g13ecc_zudl", "g13edc_zudl",
                                             "g13ewc_zudl", "g13exc_zudl"}));
}

}  // namespace
