// libqel.dl exports exactly what its sources mark for export (the wrappers,
// the argument reader and the LAPACK error hook), and nothing else.
#include <gtest/gtest.h>

#include "testing.h"

namespace {

TEST(Exports, SymbolListMatchesTheMarkedDefinitions) {
  const auto declared = qel::testing::exports_defined_in_sources(QEL_SOURCE_DIR);
  for (const auto &text : declared.unreadable) ADD_FAILURE() << "cannot read the marked definition " << text;
  const auto &expected = declared.names;
  // The reader must see the wrappers and the two exports that are not
  // wrappers (defined in foundation/host and linalg/interface).
  EXPECT_TRUE(expected.count("x02ajc_zudl"));
  EXPECT_TRUE(expected.count("__builtin_Zu_VaArg"));
  EXPECT_TRUE(expected.count("xerbla_"));

  const auto actual = qel::testing::exported_symbols(QEL_LIBRARY_PATH);
  for (const auto &name : expected) EXPECT_TRUE(actual.count(name)) << "missing export " << name;
  for (const auto &name : actual) EXPECT_TRUE(expected.count(name)) << "unexpected export " << name;
}

}  // namespace
