// A record that carries a failure from an earlier call: the next call that
// succeeds reports success in it, whichever routine made the first call.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "basicstats/qel_basicstats.h"
#include "foundation/error_codes.h"

namespace {
namespace QEL_UNITY_ID {

// One routine's case: a call expected to fail and a call expected to succeed, both writing to the
// record they are given; `what` names the routine in assertion messages.
struct ReuseCase {
  const char *what;
  std::function<void(QelErrorRecord *)> failing;
  std::function<void(QelErrorRecord *)> succeeding;
};

// le, gt and eq are shared by every lambda through capture by reference; only the record's code
// and message are checked, never these outputs.
TEST(RecordReuse, SuccessAfterAFailureIsReportedAsSuccess) {
  double le = 0.0, gt = 0.0, eq = 0.0;
  // Each failing call passes -1 or -1.0 as the first or second argument where the succeeding call
  // passes a positive value; only the g01blc pair changes every integer argument.
  const ReuseCase cases[] = {
      {"g01bjc", [&](QelErrorRecord *f) { g01bjc(-1, 0.5, 1, &le, &gt, &eq, f); },
       [&](QelErrorRecord *f) { g01bjc(10, 0.5, 1, &le, &gt, &eq, f); }},
      {"g01bkc", [&](QelErrorRecord *f) { g01bkc(-1.0, 1, &le, &gt, &eq, f); },
       [&](QelErrorRecord *f) { g01bkc(2.0, 1, &le, &gt, &eq, f); }},
      {"g01blc", [&](QelErrorRecord *f) { g01blc(-1, 1, 1, 1, &le, &gt, &eq, f); },
       [&](QelErrorRecord *f) { g01blc(10, 4, 5, 2, &le, &gt, &eq, f); }},
      {"g01gbc", [&](QelErrorRecord *f) { g01gbc(1.0, -1.0, 0.5, 0.0, 100, f); },
       [&](QelErrorRecord *f) { g01gbc(1.0, 5.0, 0.5, 0.0, 100, f); }},
      {"g01gcc", [&](QelErrorRecord *f) { g01gcc(1.0, -1.0, 0.5, 0.0, 100, f); },
       [&](QelErrorRecord *f) { g01gcc(1.0, 3.0, 0.5, 0.0, 100, f); }},
      {"g01gdc", [&](QelErrorRecord *f) { g01gdc(1.0, -1.0, 3.0, 0.5, 0.0, 100, f); },
       [&](QelErrorRecord *f) { g01gdc(1.0, 2.0, 3.0, 0.5, 0.0, 100, f); }},
      {"g01gec", [&](QelErrorRecord *f) { g01gec(0.5, -1.0, 2.0, 0.5, 0.0, 100, f); },
       [&](QelErrorRecord *f) { g01gec(0.5, 2.0, 2.0, 0.5, 0.0, 100, f); }},
  };
  for (const ReuseCase &c : cases) {
    // A new zero-initialised record for each case, so one case's failure cannot carry into the
    // next; its print field is cleared before either call.
    QelErrorRecord f{};
    f.print = 0;
    c.failing(&f);
    // ASSERT ends the test if the failing call left code 0, because the reuse check that follows
    // would then prove nothing.
    ASSERT_NE(f.code, 0) << c.what;
    c.succeeding(&f);
    // The record still holds the earlier failure, so code 0 and the exact no-error message show
    // that the success overwrote it.
    EXPECT_EQ(f.code, 0) << c.what << ": " << f.message;
    EXPECT_EQ(std::string(f.message), "QE_NOERROR:\n  No error.") << c.what;
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
