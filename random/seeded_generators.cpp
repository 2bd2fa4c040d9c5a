// Generators whose state the caller keeps: igen 0 the basic generator with
// its 60-bit value in iseed, igen 1..273 one of the Wichmann-Hill
// generators, each the fractional sum of four multiplicative congruential
// generators.
#include <cmath>
#include <cstdlib>

#include "foundation/elementary.h"
#include "foundation/services.h"
#include "random/internal.h"
#include "random/wichmann_hill_table.h"

namespace qel {

namespace {

// Seeds of the Wichmann-Hill components lie in 1..kSeedLimit, the largest
// value whose product with any multiplier stays below 2^31.
constexpr int kSeedLimit = 16909320;

Limbs limbs_of(const int iseed[4]) {
  return Limbs{{static_cast<unsigned>(iseed[0]), static_cast<unsigned>(iseed[1]), static_cast<unsigned>(iseed[2]),
                static_cast<unsigned>(iseed[3])}};
}

void store_limbs(const Limbs &x, int iseed[4]) {
  for (int k = 0; k < 4; ++k) iseed[k] = static_cast<int>(x.l[k]);
}

// The table row of a generator number: positive numbers wrap into 1..273
// as the initialisations map them.
int table_row(int igen) { return (igen - 1) % 273 + 1; }

// (a * x) mod m of one component.  In 64 bits, so that a seed outside the
// valid range cannot overflow; valid seeds give the 32-bit values exactly.
inline int component_step(int a, int x, int m) {
  return static_cast<int>((static_cast<long long>(a) * x) % m);
}

// The repair of a seed outside 1..kSeedLimit: (|v| + 1) mod kSeedLimit + 1,
// the magnitude taken exactly (also for the most negative int).
int repaired_seed(int v) {
  const long long magnitude = std::llabs(static_cast<long long>(v));
  return static_cast<int>((magnitude + 1) % kSeedLimit + 1);
}

// 32-bit two's-complement steps that wrap, as the clock seed specifies.
inline int wrap_add(int a, int b) { return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b)); }
inline int wrap_mul(int a, int b) { return static_cast<int>(static_cast<unsigned>(a) * static_cast<unsigned>(b)); }

}  // namespace

double qel_basic_uniform(int iseed[4]) {
  const Limbs x = limb_product(kMultiplier, limbs_of(iseed));
  store_limbs(x, iseed);
  return limbs_to_uniform(x);
}

void qel_basic_uniform_vector(const int *n, double x[], int iseed[4]) {
  Limbs v = limbs_of(iseed);
  for (int i = 0; i < *n; ++i) {
    v = limb_product(kMultiplier, v);
    x[i] = limbs_to_uniform(v);
  }
  if (*n > 0) store_limbs(v, iseed);
}

void qel_wh_constants(const int *igen, int consts[8]) {
  const auto &row = kWichmannHillTable[static_cast<std::size_t>(table_row(*igen) - 1)];
  for (int k = 0; k < 8; ++k) consts[k] = row[static_cast<std::size_t>(k)];
}

void qel_wh_step(int iseed[4], const int consts[8], double *u) {
  for (int k = 0; k < 4; ++k) iseed[k] = component_step(consts[k], iseed[k], consts[4 + k]);
  const double s = ((static_cast<double>(iseed[0]) / consts[4] + static_cast<double>(iseed[2]) / consts[6]) +
                    static_cast<double>(iseed[1]) / consts[5]) +
                   static_cast<double>(iseed[3]) / consts[7];
  *u = math::fmod(s, 1.0);
}

double qel_wh_uniform(int *igen, int iseed[4]) {
  int consts[8];
  qel_wh_constants(igen, consts);
  double u = 0.0;
  qel_wh_step(iseed, consts, &u);
  return u;
}

void qel_wh_uniform_vector(const int *n, double x[], int *igen, int iseed[4]) {
  if (*n <= 0) return;
  int c[8];
  qel_wh_constants(igen, c);
  const double quarter_eps = qel_machine_precision() / 4.0;
  int x1 = iseed[0], x2 = iseed[1], x3 = iseed[2], x4 = iseed[3];
  for (int i = 0; i < *n; ++i) {
    x1 = component_step(c[0], x1, c[4]);
    x2 = component_step(c[1], x2, c[5]);
    x3 = component_step(c[2], x3, c[6]);
    x4 = component_step(c[3], x4, c[7]);
    const double s = ((static_cast<double>(x4) / c[7] + static_cast<double>(x3) / c[6]) +
                      static_cast<double>(x2) / c[5]) +
                     static_cast<double>(x1) / c[4];
    x[i] = math::fmod(s, 1.0) + quarter_eps;
  }
  iseed[0] = x1;
  iseed[1] = x2;
  iseed[2] = x3;
  iseed[3] = x4;
}

double qel_seeded_uniform(int *igen, int iseed[4]) {
  // A number no initialisation gives is mapped as they map it: <= 0 is the
  // basic generator, above 273 wraps into the table.
  if (*igen <= 0) return qel_basic_uniform(iseed);
  return qel_wh_uniform(igen, iseed);
}

void qel_seeded_uniform_vector(const int *n, double x[], int *igen, int iseed[4]) {
  if (*n <= 0) return;
  if (*igen <= 0) {
    qel_basic_uniform_vector(n, x, iseed);
  } else {
    qel_wh_uniform_vector(n, x, igen, iseed);
  }
}

void qel_basic_seed(const int *seed, int iseed[4]) {
  store_limbs(seed_limbs(*seed), iseed);
  (void)qel_basic_uniform(iseed);
}

void qel_wh_seed_check(int iseed[4], int *igen) {
  for (int k = 0; k < 4; ++k) {
    if (iseed[k] < 1 || iseed[k] > kSeedLimit) iseed[k] = repaired_seed(iseed[k]);
  }
  if (*igen > 0) *igen = table_row(*igen);
}

int qel_clock_seed(const int *k) {
  const QelDateTime now = qel_date_time();
  // T = second + 60(minute + 60(hour + 24(day + 31(month + 12(year mod 10))))).
  int t_big = wrap_add(now.month, wrap_mul(12, now.year % 10));
  t_big = wrap_add(now.day, wrap_mul(31, t_big));
  t_big = wrap_add(now.hour, wrap_mul(24, t_big));
  t_big = wrap_add(now.minute, wrap_mul(60, t_big));
  t_big = wrap_add(now.second, wrap_mul(60, t_big));
  const int t1 = t_big % 10000;
  const double c = qel_cpu_time();
  const int t = static_cast<int>(math::fmod(std::fabs(c * 1e6), static_cast<double>(qel_max_integer(nullptr))));
  const int m = (t / 10000) % 10000 + t % 10000;
  const int r = 100 * (m % 10) + 10 * ((m / 10) % 10) + m / 100;
  const int v = wrap_add(wrap_mul(2, wrap_mul(wrap_add(wrap_mul(10000, r), t1), wrap_add(*k, 1))), 1);
  if (v >= 1 && v <= kSeedLimit) return v;
  return repaired_seed(v);
}

void qel_wh_seed_clock(int *igen, int iseed[4]) {
  const int g = table_row(*igen);
  for (int i = 0; i < 4; ++i) {
    const int k = 4 * g + i;
    iseed[i] = qel_clock_seed(&k);
  }
  *igen = g;
  (void)qel_wh_uniform(igen, iseed);
}

void qel_seeded_init(int *igen, int iseed[4]) {
  if (*igen > 0) {
    qel_wh_seed_check(iseed, igen);
  } else {
    *igen = 0;
    const int seed = iseed[0];
    qel_basic_seed(&seed, iseed);
  }
}

void qel_seeded_init_clock(int *igen, int iseed[4]) {
  if (*igen <= 0) {
    *igen = 0;
    const int zero = 0;
    const int seed = qel_clock_seed(&zero);
    qel_basic_seed(&seed, iseed);
  } else {
    qel_wh_seed_clock(igen, iseed);
  }
}

}  // namespace qel

using namespace qel;

extern "C" {

double g05kac(int igen, int iseed[4]) { return qel_seeded_uniform(&igen, iseed); }

void g05kbc(int *igen, int iseed[4]) { qel_seeded_init(igen, iseed); }

void g05kcc(int *igen, int iseed[4]) { qel_seeded_init_clock(igen, iseed); }

}  // extern "C"
