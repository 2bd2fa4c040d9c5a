// The option record and the orders array record: initial values, the
// arrays the library owns released once and only those, a caller's array
// never freed, and records without their markers left alone.
#include <gtest/gtest.h>

#include <cstring>

#include "timeseries/qel_g13.h"

namespace {
namespace QEL_UNITY_ID {

double *library_block(int count) { return static_cast<double *>(x04bbc(count * static_cast<int>(sizeof(double)))); }

TEST(TsaOptions, InitialValues) {
  QelTsaOptions o;
  std::memset(&o, 0x5a, sizeof o);
  char name[] = "g13bec";
  o.name = name;
  g13bxc(&o);
  EXPECT_EQ(o.arrays_assigned, 0);
  EXPECT_EQ(o.name, name);  // not written
  EXPECT_EQ(o.marker1, -11111);
  EXPECT_EQ(o.marker2, -23456);
  EXPECT_EQ(o.cfixed, 0);
  EXPECT_EQ(o.criteria, 1530);
  EXPECT_EQ(o.max_iter, -11111);
  EXPECT_EQ(o.alpha, -11111.0);
  EXPECT_EQ(o.beta, -11111.0);
  EXPECT_EQ(o.delta, -11111.0);
  EXPECT_EQ(o.gamma, -11111.0);
  EXPECT_EQ(o.iter, 0);
  EXPECT_EQ(o.par_corr, nullptr);
  EXPECT_EQ(o.tdpar_corr, -11111);
  EXPECT_EQ(o.par_corr_saved, nullptr);
  EXPECT_EQ(o.res, nullptr);
  EXPECT_EQ(o.nres, 0);
  EXPECT_EQ(o.res_saved, nullptr);
  EXPECT_EQ(o.filtered_inputs, nullptr);
  EXPECT_EQ(o.tdfiltered_inputs, -11111);
  EXPECT_EQ(o.filtered_inputs_saved, nullptr);
  EXPECT_EQ(o.noise, nullptr);
  EXPECT_EQ(o.noise_saved, nullptr);
  EXPECT_EQ(o.lenstate, -11111);
  EXPECT_EQ(o.state, nullptr);
  EXPECT_EQ(o.state_saved, nullptr);
  EXPECT_EQ(o.nstate, 0);
  EXPECT_EQ(o.print_level, 1124);
  EXPECT_EQ(o.list, 1);
  EXPECT_EQ(o.print_fun, nullptr);
  EXPECT_STREQ(o.outfile, "");
}

// Library arrays are freed (the sanitizer reports a leak otherwise) and
// their pointers cleared; the caller's array in place of res is kept, and
// so is its stale saved copy; a second release finds nothing to do.
TEST(TsaOptions, ReleaseFreesOnlyLibraryArrays) {
  QelTsaOptions o;
  g13bxc(&o);
  o.par_corr = o.par_corr_saved = library_block(4);
  o.filtered_inputs = o.filtered_inputs_saved = library_block(6);
  o.noise = o.noise_saved = library_block(3);
  o.state = o.state_saved = library_block(5);
  double mine[3] = {1, 2, 3};
  double *stale = library_block(2);
  o.res_saved = stale;
  o.res = mine;
  o.arrays_assigned = 1;
  o.nstate = 5;
  g13xzc(&o);
  EXPECT_EQ(o.par_corr, nullptr);
  EXPECT_EQ(o.par_corr_saved, nullptr);
  EXPECT_EQ(o.filtered_inputs, nullptr);
  EXPECT_EQ(o.noise_saved, nullptr);
  EXPECT_EQ(o.state, nullptr);
  EXPECT_EQ(o.res, mine);
  EXPECT_EQ(o.res_saved, stale);
  EXPECT_EQ(mine[2], 3.0);
  EXPECT_EQ(o.arrays_assigned, 1);
  EXPECT_EQ(o.nstate, 5);
  g13xzc(&o);  // the second call: nothing left to free
  EXPECT_EQ(o.res, mine);
  void *p = stale;
  x04bdc(&p);
  g13xzc(nullptr);
}

// A record whose markers were overwritten is not touched.
TEST(TsaOptions, ReleaseNeedsBothMarkers) {
  for (int which = 0; which < 2; ++which) {
    QelTsaOptions o;
    g13bxc(&o);
    double *block = library_block(4);
    o.noise = o.noise_saved = block;
    (which == 0 ? o.marker1 : o.marker2) = 0;
    g13xzc(&o);
    EXPECT_EQ(o.noise, block);
    EXPECT_EQ(o.noise_saved, block);
    void *p = block;
    x04bdc(&p);
  }
}

TEST(TransfOrders, MadeAsOneBlock) {
  QelTransfOrdersArray t;
  std::memset(&t, 0, sizeof t);
  QelErrorRecord rec{};
  rec.code = 99;
  g13byc(4, &t, &rec);
  ASSERT_EQ(rec.code, 0);
  EXPECT_EQ(t.marker, -23456);
  ASSERT_NE(t.b, nullptr);
  EXPECT_EQ(t.b_saved, t.b);
  EXPECT_EQ(t.q, t.b + 3);
  EXPECT_EQ(t.q_saved, t.q);
  EXPECT_EQ(t.p, t.b + 6);
  EXPECT_EQ(t.p_saved, t.p);
  EXPECT_EQ(t.r, t.b + 9);
  EXPECT_EQ(t.r_saved, t.r);
  for (int i = 0; i < 12; ++i) t.b[i] = i;  // the whole block is writable
  g13bzc(&t);
  EXPECT_EQ(t.b, nullptr);
  EXPECT_EQ(t.b_saved, nullptr);
  EXPECT_EQ(t.q, nullptr);
  EXPECT_EQ(t.p_saved, nullptr);
  EXPECT_EQ(t.r, nullptr);
  EXPECT_EQ(t.marker, -23456);
  g13bzc(&t);  // nothing left
  g13bzc(nullptr);
}

// One series: the pointers are cleared and the marker is left as it was.
TEST(TransfOrders, OneSeries) {
  QelTransfOrdersArray t;
  std::memset(&t, 0x11, sizeof t);
  t.marker = 7;
  QelErrorRecord rec{};
  g13byc(1, &t, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(t.marker, 7);
  EXPECT_EQ(t.b, nullptr);
  EXPECT_EQ(t.b_saved, nullptr);
  EXPECT_EQ(t.r_saved, nullptr);
  g13byc(3, nullptr, &rec);
  EXPECT_EQ(rec.code, 0);
}

TEST(TransfOrders, NoSeries) {
  QelTransfOrdersArray t{};
  QelErrorRecord rec{};
  g13byc(0, &t, &rec);
  EXPECT_EQ(rec.code, QE_INT_ARG_LT);
  EXPECT_STREQ(rec.message, "QE_INT_ARG_LT:\n  On entry, nseries must not be less than 1: nseries = 0.");
  EXPECT_EQ(t.marker, 0);
}

// A block whose b the caller replaced is not freed; only the unchanged
// pairs among r, p and q are cleared.
TEST(TransfOrders, CallerReplacedArrays) {
  QelTransfOrdersArray t{};
  QelErrorRecord rec{};
  g13byc(3, &t, &rec);
  ASSERT_EQ(rec.code, 0);
  int *block = t.b;
  int mine_b[2] = {4, 5};
  int mine_p[2] = {6, 7};
  t.b = mine_b;
  t.p = mine_p;
  g13bzc(&t);
  EXPECT_EQ(t.b, mine_b);
  EXPECT_EQ(t.b_saved, block);
  EXPECT_EQ(t.p, mine_p);
  EXPECT_EQ(t.p_saved, block + 4);
  EXPECT_EQ(t.q, nullptr);
  EXPECT_EQ(t.r, nullptr);
  EXPECT_EQ(mine_b[1], 5);
  void *p = block;
  x04bdc(&p);
  // Without its marker the record is left alone.
  QelTransfOrdersArray u{};
  g13byc(2, &u, &rec);
  int *ublock = u.b;
  u.marker = 0;
  g13bzc(&u);
  EXPECT_EQ(u.b, ublock);
  EXPECT_EQ(u.q, ublock + 1);
  p = ublock;
  x04bdc(&p);
}

}  // namespace QEL_UNITY_ID
}  // namespace
