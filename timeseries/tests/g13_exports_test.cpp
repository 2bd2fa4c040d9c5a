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
  // Filtering: 1/(1 - 0.5 B) by both filters.
  QelArimaOrders arimaf{0, 0, 1, 0, 0, 0, 0};
  QelTransfOrders transf{0, 0, 0, 0, 0, 0, 1};
  double fpar[2] = {0.5, 1.0};
  double tpar[2] = {1.0, 0.5};
  double fb[10] = {}, tb[10] = {};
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

TEST(G13Exports, ChapterExportSet) {
  std::set<std::string> exported;
  for (const std::string &name : qel::testing::exported_symbols(QEL_LIBRARY_PATH))
    if (name.rfind("g13", 0) == 0) exported.insert(name);
  EXPECT_EQ(exported, (std::set<std::string>{"g13aac_zudl", "g13abc_zudl", "g13acc_zudl", "g13asc_zudl",
                                             "g13auc_zudl", "g13bac_zudl", "g13bbc_zudl", "g13bxc_zudl",
                                             "g13byc_zudl", "g13bzc_zudl", "g13xzc_zudl"}));
}

}  // namespace
