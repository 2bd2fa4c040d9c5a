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
      {"g13byc", 3, QE_INT_ARG_LT,
       [](zu::ArgList &a, Outputs &o, QelErrorRecord *rec) { a.i32(0).ptr(&o.transfv).ptr(rec); }},
  };
  for (const ExportCase &c : cases) {
    SCOPED_TRACE(c.name);
    Outputs o;
    qel::testing::report_through_script<QelErrorRecord>(c.code, c.name, [&](QelErrorRecord *rec) {
      zu::ArgList args;
      c.args(args, o, rec);
      lib().call<void>((std::string(c.name) + "_zudl").c_str(), args);
      EXPECT_EQ(args.read(), c.count);
      EXPECT_EQ(args.ended(), 1);
    });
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

TEST(G13Exports, ChapterExportSet) {
  std::set<std::string> exported;
  for (const std::string &name : qel::testing::exported_symbols(QEL_LIBRARY_PATH))
    if (name.rfind("g13", 0) == 0) exported.insert(name);
  EXPECT_EQ(exported, (std::set<std::string>{"g13aac_zudl", "g13abc_zudl", "g13acc_zudl", "g13asc_zudl",
                                             "g13auc_zudl", "g13bxc_zudl", "g13byc_zudl", "g13bzc_zudl",
                                             "g13xzc_zudl",
                                             // Vector series.
                                             "g13dbc_zudl", "g13dlc_zudl", "g13dmc_zudl", "g13dnc_zudl",
                                             "g13dpc_zudl", "g13dxc_zudl"}));
}

}  // namespace
