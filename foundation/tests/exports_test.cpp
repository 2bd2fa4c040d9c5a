// libqel.dl exports exactly the listed wrappers, the argument reader and
// the LAPACK error hook, and nothing else.
#include <gtest/gtest.h>

#include "testing.h"

TEST(Exports, SymbolListMatchesTheListedExports) {
  auto expected = qel::testing::lines_of_files_named(QEL_SOURCE_DIR, "exports.txt");
  auto actual = qel::testing::exported_symbols(QEL_LIBRARY_PATH);
  ASSERT_FALSE(expected.empty());
  for (const auto &name : expected) EXPECT_TRUE(actual.count(name)) << "missing export " << name;
  for (const auto &name : actual) EXPECT_TRUE(expected.count(name)) << "unexpected export " << name;
}
