// The checks of an ARIMA model's orders, shared by the filters (g13bac,
// g13bbc) and the multi-input models (g13bec, g13bjc), and the orders as a
// worker's orders vector.

#include <cstdint>
#include <cstdio>

#include "foundation/report.h"
#include "timeseries/common/internal.h"

namespace qel {

// The rules are tested in a fixed order and the && chain stops at the first failure, so only one
// rule is reported. For example, p = -1 with s = 1 reports "p >= 0" and never "s != 1".
bool qel_orders_valid(QelErrorRecord *fail, const char *routine, const int o[7], const char *const member[7],
                      bool need_arma) {
  char rule[256];
  // check puts the member names at indices m1..m4 into the format. Unused indices default to 0,
  // and formats with fewer %s ignore them.
  const auto check = [&](bool passes, const char *format, int m1, int m2 = 0, int m3 = 0, int m4 = 0) {
    if (passes) return true;
    std::snprintf(rule, sizeof rule, format, member[m1], member[m2], member[m3], member[m4]);
    qel_report<QE_CONSTRAINT>(fail, routine, rule);
    return false;
  };
  const int p = o[0], d = o[1], q = o[2], bigp = o[3], bigd = o[4], bigq = o[5], s = o[6];
  // The sum is taken in 64 bits so that three large int orders cannot overflow.
  const std::int64_t seasonal = static_cast<std::int64_t>(bigp) + bigd + bigq;
  return check(p >= 0, "%s >= 0", 0) && check(d >= 0, "%s >= 0", 1) && check(q >= 0, "%s >= 0", 2) &&
         check(bigp >= 0, "%s >= 0", 3) && check(bigd >= 0, "%s >= 0", 4) && check(bigq >= 0, "%s >= 0", 5) &&
         check(s >= 0, "%s >= 0", 6) && check(s != 1, "%s != 1", 6) &&
         (!need_arma ||
          check(static_cast<std::int64_t>(p) + q + bigp + bigq > 0, "%s + %s + %s + %s > 0", 0, 2, 3, 5)) &&
         check(s != 0 || seasonal == 0, "if (%s == 0) then %s + %s + %s = 0", 6, 3, 4, 5) &&
         check(s == 0 || seasonal != 0, "if (%s != 0) then %s + %s + %s != 0", 6, 3, 4, 5);
}

bool qel_arima_orders_valid(QelErrorRecord *fail, const char *routine, const QelArimaOrders *o, const char *name,
                            bool need_arma) {
  static const char *const kMembers[7] = {"p", "d", "q", "bigp", "bigd", "bigq", "s"};
  // Each name is "name->member", cut by snprintf to 63 characters. member points into this buffer,
  // which stays alive across the call below.
  char names[7][64];
  const char *member[7];
  for (int k = 0; k < 7; ++k) {
    std::snprintf(names[k], sizeof names[k], "%s->%s", name, kMembers[k]);
    member[k] = names[k];
  }
  // The copy order must match kMembers, because the messages name orders[k] as kMembers[k].
  const int orders[7] = {o->p, o->d, o->q, o->bigp, o->bigd, o->bigq, o->s};
  return qel_orders_valid(fail, routine, orders, member, need_arma);
}

void qel_arima_orders_vector(const QelArimaOrders *o, int mr[7]) {
  mr[0] = o->p;
  mr[1] = o->d;
  mr[2] = o->q;
  mr[3] = o->bigp;
  mr[4] = o->bigd;
  mr[5] = o->bigq;
  mr[6] = o->s;
}

}  // namespace qel
