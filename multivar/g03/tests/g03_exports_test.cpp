// The chapter's exports, called through the stand-in host as the
// interpreter calls them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "multivar/g03/qel_g03.h"
#include "testing.h"

namespace {

zu::Library &lib() { return qel::testing::library(); }

// The ten arguments reach the routine in order, each at its size, and the
// results come back; a failure is reported through the record.
TEST(G03Exports, NonmetricScaling) {
  const double d[3] = {1.0, 2.0, 3.0};
  double x[6] = {0, 0, 1, 0, 0, 2}, stress = -1, dfit[12] = {};
  QelErrorRecord rec{};
  zu::ArgList args;
  args.i32(Qel_Stress).i32(3).i32(2).ptr(d).ptr(x).i32(2).ptr(&stress).ptr(dfit).ptr(nullptr).ptr(&rec);
  lib().call<void>("g03fcc_zudl", args);
  EXPECT_EQ(args.read(), 10);
  EXPECT_EQ(args.ended(), 1);
  // Distances 1, 2, sqrt 5 already follow the dissimilarities.
  EXPECT_EQ(rec.code, QE_GRAD_TOO_SMALL);
  EXPECT_EQ(stress, 0.0);
  EXPECT_EQ(dfit[0], 1.0);
  EXPECT_EQ(dfit[1], 2.0);
  EXPECT_DOUBLE_EQ(dfit[2], std::sqrt(5.0));

  QelErrorRecord bad{};
  zu::ArgList wrong;
  wrong.i32(Qel_Stress).i32(3).i32(3).ptr(d).ptr(x).i32(3).ptr(&stress).ptr(dfit).ptr(nullptr).ptr(&bad);
  lib().call<void>("g03fcc_zudl", wrong);
  EXPECT_EQ(bad.code, QE_2_INT_ARG_LE);
}

TEST(G03Exports, ChapterExportSet) {
  std::set<std::string> exported;
  for (const std::string &name : qel::testing::exported_symbols(QEL_LIBRARY_PATH))
    if (name.rfind("g03", 0) == 0) exported.insert(name);
  EXPECT_EQ(exported, (std::set<std::string>{"g03fcc_zudl"}));
}

}  // namespace
