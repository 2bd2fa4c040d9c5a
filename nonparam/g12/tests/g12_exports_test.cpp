// The survival chapter's export without a routine in the library, called
// through the stand-in host.
#include <gtest/gtest.h>

#include "testing.h"

namespace {

TEST(G12Exports, AbsentRoutineReadsItsTwelveArguments) {
  int words[12];
  for (int k = 0; k < 12; ++k) words[k] = 100 + k;
  zu::ArgList args;
  for (int k = 0; k < 12; ++k) k % 2 == 0 ? args.i32(words[k]) : args.ptr(&words[k]);
  qel::testing::library().call<void>("g12aaf_f_zudl", args);
  EXPECT_EQ(args.read(), 12);
  EXPECT_EQ(args.started(), 1);
  EXPECT_EQ(args.ended(), 1);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(words[k], 100 + k);
}

}  // namespace
