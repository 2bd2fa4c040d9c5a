// The chapter's exports, called through the stand-in host as the
// interpreter calls them: every argument read in order and at its size,
// the script's error handler called once per call through the file's
// trampoline (success and failure), the record routines passing their one
// word on, and the chapter's export set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "testing.h"
#include "testing/script_handler.h"
#include "timeseries/qel_g13.h"

namespace {
namespace QEL_UNITY_ID {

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
  // Vector series.
  double p[2] = {}, v0 = 0, v[2] = {}, d[2] = {}, db[1] = {}, w[2] = {}, wb[2] = {}, wd[10] = {};
  double wmean[1] = {}, r0[1] = {}, rl[2] = {}, parlag[2] = {}, x2[2] = {}, pv[2] = {}, se[2] = {}, qq[2] = {};
  double loglhd[2] = {}, rr[2] = {}, ri[2] = {}, rmod[2] = {};
  int nvp = 0, nd = 0, maxlag = 0;
  // Filtering: 1/(1 - 0.5 B) by both filters.
  QelArimaOrders arimaf{0, 0, 1, 0, 0, 0, 0};
  QelTransfOrders transf{0, 0, 0, 0, 0, 0, 1};
  double fpar[2] = {0.5, 1.0};
  double tpar[2] = {1.0, 0.5};
  double fb[10] = {}, tb[10] = {};
};

const double kC0[1] = {4.0};
const double kC[2] = {2.0, 0.5};
const int kTr[1] = {0};
const int kId[1] = {1};
const double kDelta[1] = {1.0};
const double kR0[1] = {1.5};
const double kRLag[2] = {0.5, 0.25};
const double kPhi[2] = {1.2, -0.8};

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
      {"g13dbc", 14, 0,
       [](zu::ArgList &a, Outputs &o, QelErrorRecord *rec) {
         a.ptr(kC0).ptr(kC).i32(1).i32(2).i32(2).ptr(o.p).ptr(&o.v0).ptr(o.v).ptr(o.d).ptr(o.db).ptr(o.w).ptr(o.wb)
             .ptr(&o.nvp).ptr(rec);
       }},
      {"g13dlc", 9, 0,
       [](zu::ArgList &a, Outputs &o, QelErrorRecord *rec) {
         a.i32(1).i32(10).ptr(kX).ptr(kTr).ptr(kId).ptr(kDelta).ptr(o.wd).ptr(&o.nd).ptr(rec);
       }},
      {"g13dmc", 9, 0,
       [](zu::ArgList &a, Outputs &o, QelErrorRecord *rec) {
         a.i32(Qel_AutoCorr).i32(1).i32(10).i32(2).ptr(kX).ptr(o.wmean).ptr(o.r0).ptr(o.rl).ptr(rec);
       }},
      {"g13dnc", 10, 0,
       [](zu::ArgList &a, Outputs &o, QelErrorRecord *rec) {
         a.i32(1).i32(50).i32(2).ptr(kR0).ptr(kRLag).ptr(&o.maxlag).ptr(o.parlag).ptr(o.x2).ptr(o.pv).ptr(rec);
       }},
      {"g13dpc", 12, 0,
       [](zu::ArgList &a, Outputs &o, QelErrorRecord *rec) {
         a.i32(1).i32(12).ptr(kV).i32(2).ptr(&o.maxlag).ptr(o.parlag).ptr(o.se).ptr(o.qq).ptr(o.x2).ptr(o.pv)
             .ptr(o.loglhd).ptr(rec);
       }},
      {"g13dxc", 7, 0,
       [](zu::ArgList &a, Outputs &o, QelErrorRecord *rec) {
         a.i32(1).i32(2).ptr(kPhi).ptr(o.rr).ptr(o.ri).ptr(o.rmod).ptr(rec);
       }},
      {"g13dxc", 7, QE_INT,
       [](zu::ArgList &a, Outputs &o, QelErrorRecord *rec) {
         a.i32(1).i32(0).ptr(kPhi).ptr(o.rr).ptr(o.ri).ptr(o.rmod).ptr(rec);
       }},
      {"g13bac", 10, 0,
       [](zu::ArgList &a, Outputs &o, QelErrorRecord *rec) {
         a.ptr(kX).i32(10).ptr(&o.arimaf).ptr(nullptr).ptr(o.fpar).i32(1).f64(0.0).ptr(o.fb).i32(10).ptr(rec);
       }},
      {"g13bac", 10, QE_ARRAY_SIZE,
       [](zu::ArgList &a, Outputs &o, QelErrorRecord *rec) {
         a.ptr(kX).i32(10).ptr(&o.arimaf).ptr(&o.orders).ptr(o.fpar).i32(2).f64(1.5).ptr(o.fb).i32(10).ptr(rec);
       }},
      {"g13bbc", 10, 0,
       [](zu::ArgList &a, Outputs &o, QelErrorRecord *rec) {
         a.ptr(kX).i32(10).ptr(&o.transf).ptr(nullptr).ptr(o.tpar).i32(2).f64(0.0).ptr(o.tb).i32(10).ptr(rec);
       }},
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
    if (c.code == 0 && std::string(c.name) == "g13dbc") {
      EXPECT_EQ(o.nvp, 2);
      EXPECT_DOUBLE_EQ(o.p[0], 0.25);
    }
    if (c.code == 0 && std::string(c.name) == "g13dlc") {
      EXPECT_EQ(o.nd, 9);
      EXPECT_EQ(o.wd[8], 19.0);
    }
    if (c.code == 0 && std::string(c.name) == "g13dmc") {
      EXPECT_EQ(o.wmean[0], 38.5);
    }
    if (c.code == 0 && std::string(c.name) == "g13dnc") {
      EXPECT_EQ(o.maxlag, 2);
      EXPECT_EQ(o.parlag[0], 0.5);
    }
    if (c.code == 0 && std::string(c.name) == "g13dpc") {
      EXPECT_EQ(o.maxlag, 2);
    }
    if (c.code == 0 && std::string(c.name) == "g13dxc") {
      // lambda^2 - 1.2 lambda + 0.8: a complex pair of modulus sqrt(0.8).
      EXPECT_NEAR(o.rmod[0], std::sqrt(0.8), 1e-14);
      EXPECT_NEAR(o.rmod[1], std::sqrt(0.8), 1e-14);
      EXPECT_EQ(o.ri[0], -o.ri[1]);
    }
    if (c.code == 0 && std::string(c.name) == "g13bac") {
      double a = 0.0;
      for (int i = 0; i < 10; ++i) {
        a = kX[i] + 0.5 * a;
        EXPECT_DOUBLE_EQ(o.fb[i], a);
      }
    }
    if (c.code == 0 && std::string(c.name) == "g13bbc") {
      double z = 0.0;
      for (int i = 0; i < 10; ++i) z = kX[i] + 0.5 * z;
      EXPECT_DOUBLE_EQ(o.tb[9], z);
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

// The GARCH exports pass their record on unchanged: a native handler in it
// is called by the routine itself, once, and stays in the record.
std::vector<std::pair<int, std::string>> native_reports;
void native_handler(const char *, int code, const char *routine) { native_reports.emplace_back(code, routine); }

// The forecasts: ten arguments read (gamma as a double among the words),
// the forecasts written through the script's pointer, success and a
// refusal reported to the record's own handler.
TEST(G13Exports, GarchForecasts) {
  const double param[3] = {0.1, 0.2, 0.6}, h[2] = {1.0, 2.0}, e[2] = {0.5, -1.0};
  for (const char *name : {"g13fbc", "g13fdc", "g13ffc"}) {
    for (const int nt : {2, 0}) {
      SCOPED_TRACE(::testing::Message() << name << " nt " << nt);
      native_reports.clear();
      QelErrorRecord rec{};
      rec.handler = native_handler;
      double fc[2] = {-1.0, -1.0};
      zu::ArgList a;
      a.i32(2).i32(nt).i32(1).i32(1).ptr(param).f64(0.25).ptr(fc).ptr(h).ptr(e).ptr(&rec);
      lib().call<void>((std::string(name) + "_zudl").c_str(), a);
      EXPECT_EQ(a.read(), 10);
      EXPECT_EQ(a.ended(), 1);
      EXPECT_EQ(rec.handler, native_handler);
      const int code = nt == 2 ? 0 : QE_INT_ARG_LT;
      EXPECT_EQ(rec.code, code);
      ASSERT_EQ(native_reports.size(), 1u);
      EXPECT_EQ(native_reports[0], std::make_pair(code, std::string(name)));
      if (code == 0) {
        // e(T) = -1 with gamma 0.25: (e + gamma)^2 = 0.5625, (|e| + gamma e)^2
        // = 0.5625 and (a1 + gamma) e^2 = 0.45 / 0.2 = 2.25 times a1 e^2.
        const double term = std::string(name) == "g13ffc" ? 0.45 : 0.2 * 0.5625;
        EXPECT_NEAR(fc[0], 0.1 + term + 0.6 * 2.0, 1e-15);
        EXPECT_NEAR(fc[1], 0.1 + 0.8 * fc[0], 1e-15);
      } else {
        EXPECT_EQ(fc[0], -1.0);
      }
    }
  }
  // A null record: success returns quietly.
  double fc[1] = {};
  zu::ArgList a;
  a.i32(2).i32(1).i32(1).i32(1).ptr(param).f64(0.0).ptr(fc).ptr(h).ptr(e).ptr(nullptr);
  lib().call<void>("g13fbc_zudl", a);
  EXPECT_NEAR(fc[0], 0.1 + 0.2 * 1.0 + 0.6 * 2.0, 1e-15);
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
}

// The estimators: 23 (g13fac) or 22 arguments read, the tolerance as a
// double among the words; the model evaluated at the given parameters
// (max_iter 0) and a refusal reported to the record's own handler.
TEST(G13Exports, GarchEstimators) {
  static const double y[8] = {0.3, -0.5, 0.8, -0.2, 0.6, -0.9, 0.1, 0.4};
  for (const char *name : {"g13fac", "g13fcc", "g13fec"}) {
    const bool type1 = std::string(name) == "g13fac";
    for (const int q : {1, 0}) {
      SCOPED_TRACE(::testing::Message() << name << " q " << q);
      native_reports.clear();
      QelErrorRecord rec{};
      rec.handler = native_handler;
      // ARCH(1) with gamma 0 and no mean: a0, a1, (gamma).
      double param[3] = {0.2, 0.5, 0.0}, se[3] = {}, score[3] = {}, cov[9] = {}, h0 = 0.25, resid[8] = {},
             condvar[8] = {}, loglik = -7.0;
      const int npar = type1 ? 2 : 3;
      zu::ArgList a;
      a.ptr(y).ptr(nullptr).i32(0).i32(8).i32(0).i32(q).i32(0).i32(0);
      if (type1) a.i32(0);
      a.ptr(param).ptr(se).ptr(score).ptr(cov).i32(npar).ptr(&h0).ptr(resid).ptr(condvar).ptr(&loglik)
          .i32(Qel_Garch_Stationary_True).i32(Qel_Garch_Est_Initial_False).i32(0).f64(1e-8).ptr(&rec);
      lib().call<void>((std::string(name) + "_zudl").c_str(), a);
      EXPECT_EQ(a.read(), type1 ? 23 : 22);
      EXPECT_EQ(a.ended(), 1);
      EXPECT_EQ(rec.handler, native_handler);
      const int code = q == 1 ? 0 : QE_INT_ARG_LT;
      EXPECT_EQ(rec.code, code) << rec.message;
      ASSERT_EQ(native_reports.size(), 1u);
      EXPECT_EQ(native_reports[0], std::make_pair(code, std::string(name)));
      if (code == 0) {
        // h(1) = a0 + a1 h0, h(t) = a0 + a1 y(t-1)^2.
        EXPECT_NEAR(condvar[0], 0.2 + 0.5 * 0.25, 1e-15);
        double ll = 0.0;
        for (int t = 0; t < 8; ++t) {
          const double h = t == 0 ? 0.325 : 0.2 + 0.5 * y[t - 1] * y[t - 1];
          EXPECT_NEAR(condvar[t], h, 1e-15);
          ll -= 0.5 * (std::log(h) + y[t] * y[t] / h);
        }
        EXPECT_NEAR(loglik, ll, 1e-14);
        EXPECT_EQ(resid[7], 0.4);
      } else {
        EXPECT_EQ(loglik, -7.0);
      }
    }
  }
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
}

TEST(G13Exports, ChapterExportSet) {
  std::set<std::string> exported;
  for (const std::string &name : qel::testing::exported_symbols(QEL_LIBRARY_PATH))
    if (name.rfind("g13", 0) == 0) exported.insert(name);
  EXPECT_EQ(exported, (std::set<std::string>{"g13aac_zudl", "g13abc_zudl", "g13acc_zudl", "g13asc_zudl",
                                             "g13auc_zudl", "g13bac_zudl", "g13bbc_zudl", "g13bxc_zudl",
                                             "g13byc_zudl", "g13bzc_zudl",
                                             "g13xzc_zudl",
                                             // Univariate spectra.
                                             "g13cac_zudl", "g13cbc_zudl",
                                             // Cross spectra and bivariate statistics.
                                             "g13ccc_zudl", "g13cdc_zudl", "g13cec_zudl", "g13cfc_zudl",
                                             "g13cgc_zudl",
                                             // Square root Kalman filters and Hessenberg forms.
                                             "g13eac_zudl", "g13ebc_zudl", "g13ecc_zudl", "g13edc_zudl",
                                             "g13ewc_zudl", "g13exc_zudl",
                                             // Vector series.
                                             "g13dbc_zudl", "g13dlc_zudl", "g13dmc_zudl", "g13dnc_zudl",
                                             "g13dpc_zudl", "g13dxc_zudl",
                                             // Multi-input models.
                                             "g13bec_zudl", "g13bjc_zudl",
                                             // GARCH-type models.
                                             "g13fac_zudl", "g13fbc_zudl", "g13fcc_zudl", "g13fdc_zudl",
                                             "g13fec_zudl", "g13ffc_zudl"}));
  EXPECT_EQ(exported.size(), 38u);
}

// The univariate spectrum exports: every argument read at its size (the
// doubles px and pw among the words), success and a failure reported
// through the script, and the estimates that g13cbc allocates handed back.
TEST(G13Exports, UnivariateSpectra) {
  for (const int nx : {10, 0}) {
    SCOPED_TRACE(nx);
    double c[3] = {}, xg[24] = {}, stats[4] = {};
    std::copy(kX, kX + 10, xg);
    int ng = 0;
    qel::testing::report_through_script<QelErrorRecord>(nx == 10 ? 0 : QE_INT, "g13cac", [&](QelErrorRecord *rec) {
      zu::ArgList a;
      a.i32(nx).i32(1).f64(0.2).i32(3).i32(3).i32(0).i32(3).ptr(c).i32(24).i32(6).i32(Qel_Unlogged).i32(24).ptr(xg)
          .ptr(&ng).ptr(stats).ptr(rec);
      lib().call<void>("g13cac_zudl", a);
      EXPECT_EQ(a.read(), 16);
      EXPECT_EQ(a.ended(), 1);
    });
    if (nx == 10) {
      EXPECT_EQ(ng, 4);
      // The mean removed and one value tapered by 1/2 at each end: the sum
      // of squares 6619.125 over 10.
      EXPECT_NEAR(c[0], 661.9125, 1e-13 * 661.9125);
    }
  }
  for (const double px : {0.0, -1.0}) {
    SCOPED_TRACE(px);
    double *g = nullptr, stats[4] = {};
    int ng = 0;
    qel::testing::report_through_script<QelErrorRecord>(px == 0.0 ? 0 : QE_REAL_ARG_LT, "g13cbc", [&](QelErrorRecord *rec) {
      zu::ArgList a;
      a.i32(10).i32(Qel_NoCorrection).f64(px).i32(10).f64(0.5).i32(20).i32(20).i32(Qel_Unlogged).ptr(kX).ptr(&g)
          .ptr(&ng).ptr(stats).ptr(rec);
      lib().call<void>("g13cbc_zudl", a);
      EXPECT_EQ(a.read(), 13);
      EXPECT_EQ(a.ended(), 1);
    });
    if (px == 0.0) {
      ASSERT_NE(g, nullptr);
      EXPECT_EQ(ng, 11);
      // Frequency 0 of the raw periodogram: (sum x)^2 / (2 pi nx).
      EXPECT_NEAR(g[0], 385.0 * 385.0 / (2 * std::numbers::pi * 10), 1e-12 * g[0]);
      void *block = g;
      x04bdc(&block);
    } else {
      EXPECT_EQ(g, nullptr);
    }
  }
}

// The cross-spectrum exports: every argument read at its size (the doubles
// pxy and pw among the words), success and a failure through the script,
// and the estimates that g13cdc allocates handed back.
TEST(G13Exports, CrossSpectra) {
  for (const int nxy : {10, 0}) {
    SCOPED_TRACE(nxy);
    double cxy[3] = {}, cyx[3] = {};
    QelComplex g[4] = {};
    int ng = 0;
    call_through_script("g13ccc", 17, nxy == 10 ? 0 : QE_INT, [&](zu::ArgList &a, QelErrorRecord *rec) {
      a.i32(nxy).i32(Qel_Mean).f64(0.0).i32(3).i32(3).i32(0).i32(0).i32(3).ptr(cxy).ptr(cyx).i32(24).i32(6)
          .ptr(kX).ptr(kV).ptr(g).ptr(&ng).ptr(rec);
    });
    if (nxy == 10) {
      EXPECT_EQ(ng, 4);
    }
  }
  for (const double pw : {0.5, -1.0}) {
    SCOPED_TRACE(pw);
    QelComplex *g = nullptr;
    int ng = 0;
    call_through_script("g13cdc", 13, pw == 0.5 ? 0 : QE_REAL_ARG_LT, [&](zu::ArgList &a, QelErrorRecord *rec) {
      a.i32(10).i32(Qel_NoCorrection).f64(0.0).i32(5).i32(0).f64(pw).i32(20).i32(20).ptr(kX).ptr(kV).ptr(&g)
          .ptr(&ng).ptr(rec);
    });
    if (pw == 0.5) {
      ASSERT_NE(g, nullptr);
      EXPECT_EQ(ng, 11);
      void *block = g;
      x04bdc(&block);
    } else {
      EXPECT_EQ(g, nullptr);
    }
  }
}

// The bivariate statistics exports on spectra with closed forms: the cross
// spectrum 2 (real) against univariate spectra 2 and 8 gives amplitude 2,
// squared coherency 1/4, gain 1, phase 0 and noise spectrum 8 (1 - 1/4) = 6.
TEST(G13Exports, BivariateStatistics) {
  const double xg[3] = {2, 2, 2}, yg[3] = {8, 8, 8}, stats[4] = {30, 0.6, 1.8, 0.1};
  const QelComplex xyg[3] = {{2, 0}, {2, 0}, {2, 0}};
  for (const int ng : {3, 0}) {
    SCOPED_TRACE(ng);
    const int code = ng == 3 ? 0 : QE_INT_ARG_LT;
    double a1[3] = {}, a2[3] = {}, a3[3] = {}, c1[3] = {}, c2[3] = {}, c3[3] = {}, crit = 0;
    call_through_script("g13cec", 13, code, [&](zu::ArgList &a, QelErrorRecord *rec) {
      a.ptr(xg).ptr(yg).ptr(xyg).i32(ng).ptr(stats).ptr(a1).ptr(a2).ptr(a3).ptr(&crit).ptr(c1).ptr(c2).ptr(c3)
          .ptr(rec);
    });
    if (code == 0) {
      EXPECT_NEAR(a1[1], 2.0, 1e-15);
      EXPECT_NEAR(c1[1], 0.25, 1e-15);
    }
    double g1[3] = {}, g2[3] = {}, g3[3] = {}, p1[3] = {1, 1, 1}, p2[3] = {}, p3[3] = {};
    call_through_script("g13cfc", 12, code, [&](zu::ArgList &a, QelErrorRecord *rec) {
      a.ptr(xg).ptr(yg).ptr(xyg).i32(ng).ptr(stats).ptr(g1).ptr(g2).ptr(g3).ptr(p1).ptr(p2).ptr(p3).ptr(rec);
    });
    if (code == 0) {
      EXPECT_NEAR(g1[1], 1.0, 1e-15);
      EXPECT_EQ(p1[1], 0.0);
    }
    double noise[3] = {}, lo = 0, hi = 0, impulse[4] = {}, se = 0;
    call_through_script("g13cgc", 13, code, [&](zu::ArgList &a, QelErrorRecord *rec) {
      a.ptr(xg).ptr(yg).ptr(xyg).i32(ng).ptr(stats).i32(4).i32(20).ptr(noise).ptr(&lo).ptr(&hi).ptr(impulse)
          .ptr(&se).ptr(rec);
    });
    if (code == 0) {
      EXPECT_NEAR(noise[1], 6.0, 1e-14);
    }
  }
}


// The multi-input model estimation: fourteen arguments read, success (an
// AR(1) fit without an option record) and a refusal through the script.
TEST(G13Exports, MultiInputEstimation) {
  for (const int nseries : {1, 0}) {
    QelArimaOrders orders{1, 0, 0, 0, 0, 0, 0};
    double para[2] = {0.1, 0.0}, sd[2] = {}, rss = 0, objf = 0, df = 0;
    call_through_script("g13bec", 14, nseries == 1 ? 0 : QE_INT_ARG_LT, [&](zu::ArgList &a, QelErrorRecord *rec) {
      a.ptr(&orders).i32(nseries).ptr(nullptr).ptr(para).i32(2).i32(12).ptr(kV).i32(1).ptr(sd).ptr(&rss).ptr(&objf)
          .ptr(&df).ptr(nullptr).ptr(rec);
    });
    if (nseries == 1) {
      EXPECT_EQ(df, 10.0);
      EXPECT_GT(sd[0], 0.0);
    }
  }
}

// The multi-input forecast: nineteen arguments read, success (the AR(1)
// forecasts 0.5 x(T) and 0.25 x(T) about a zero constant, without an option
// record) and a refusal of nfv = 0 through the script.
TEST(G13Exports, MultiInputForecast) {
  for (const int nfv : {2, 0}) {
    QelArimaOrders orders{1, 0, 0, 0, 0, 0, 0};
    double para[2] = {0.5, 0.0}, xxy[12], resvar[1] = {0.0}, fcast[2] = {}, fcast_sd[2] = {};
    std::copy(kV, kV + 12, xxy);
    call_through_script("g13bjc", 19, nfv == 2 ? 0 : QE_INT_ARG_LE, [&](zu::ArgList &a, QelErrorRecord *rec) {
      a.ptr(&orders).i32(1).ptr(nullptr).ptr(para).i32(2).i32(10).i32(nfv).ptr(xxy).i32(1).ptr(resvar)
          .ptr(nullptr).i32(0).ptr(nullptr).i32(0).i32(0).ptr(fcast).ptr(fcast_sd).ptr(nullptr).ptr(rec);
    });
    if (nfv == 2) {
      EXPECT_NEAR(fcast[0], 0.5 * kV[9], 1e-15);
      EXPECT_NEAR(fcast[1], 0.25 * kV[9], 1e-15);
      EXPECT_GT(resvar[0], 0.0);
      EXPECT_DOUBLE_EQ(fcast_sd[0], std::sqrt(resvar[0]));
    }
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
