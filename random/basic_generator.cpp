// The basic generator x := 13^13 x mod 2^60 of each thread: its state
// block, batches of 63 uniforms, seeding, saving and restoring the position.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/argument_checks.h"
#include "foundation/qel_foundation.h"
#include "foundation/report.h"
#include "platform/threads.h"
#include "random/internal.h"

namespace qel {

namespace {

// Default seed put in at a thread's first use, limb 0 first.
constexpr Limbs kDefaultSeed{{6698, 7535, 26792, 30140}};

// The thread-local slot through which each thread finds its block, made
// once per process under the process-wide lock.
std::atomic<bool> g_slot_made{false};
int g_slot = -1;

// Every block ever made, linked through the blocks themselves.  The blocks
// of ended threads stay alive for the life of the process (scripts may
// still hold pointers into them), reachable from this list, which owns no
// other storage and is never destroyed: a draw made while the process ends
// (an exit handler, a thread still running) finds its block intact.
// Prepended to under the process-wide lock.
struct RegisteredBlock {
  QelRandomState state;
  RegisteredBlock *next;
};
RegisteredBlock *g_blocks = nullptr;

// The last clock seed of g05ccc, shared by all threads.
std::atomic<int> g_last_clock_seed{0};

int state_slot() {
  if (!g_slot_made.load(std::memory_order_acquire)) {
    platform::ProcessLockGuard lock;
    if (!g_slot_made.load(std::memory_order_relaxed)) {
      if (!platform::tls_alloc(&g_slot)) {
        std::fputs("QEL: no thread-local slot is left for the random number generator's state\n", stderr);
        std::abort();
      }
      g_slot_made.store(true, std::memory_order_release);
    }
  }
  return g_slot;
}

Limbs slot_value(const QelRandomState &st, int j) {
  return Limbs{{static_cast<unsigned>(st.words[j]), static_cast<unsigned>(st.words[64 + j]),
                static_cast<unsigned>(st.words[128 + j]), static_cast<unsigned>(st.words[192 + j])}};
}

void set_slot_value(QelRandomState &st, int j, const Limbs &x) {
  for (int k = 0; k < 4; ++k) st.words[64 * k + j] = static_cast<int>(x.l[k]);
}

// Slots 1..63 := m times slot j - 1 (chained) or slot j itself, each with
// its uniform in the batch, in one word per slot.
void step_slots(QelRandomState &st, unsigned long long m, bool chained) {
  for (int j = 1; j <= 63; ++j) {
    const unsigned long long x = word_product(m, limbs_word(slot_value(st, chained ? j - 1 : j)));
    set_slot_value(st, j, word_limbs(x));
    st.batch.items[j - 1] = word_to_uniform(x);
  }
}

}  // namespace

// The block is never freed: scripts may hold pointers into it after the
// thread ends.
QelRandomState &qel_thread_state_through_slot() {
  const int slot = state_slot();
  auto *st = static_cast<QelRandomState *>(platform::tls_get(slot));
  if (st == nullptr) {
    // From the library's allocator, zeroed; never given back.
    auto *block = static_cast<RegisteredBlock *>(x04bbc(static_cast<int>(sizeof(RegisteredBlock))));
    if (block != nullptr) std::memset(static_cast<void *>(block), 0, sizeof(RegisteredBlock));
    st = block != nullptr ? &block->state : nullptr;
    const bool kept = st != nullptr && platform::tls_set(slot, st);
    if (kept) {
      platform::ProcessLockGuard lock;
      block->next = g_blocks;
      g_blocks = block;
    }
    if (!kept) {
      // No routine of the basic generator has an error record to report to.
      std::fputs("QEL: the random number generator's state could not be allocated\n", stderr);
      std::abort();
    }
    st->first_use = 1;
  }
  if (st->first_use != 0) {
    set_slot_value(*st, 0, kDefaultSeed);
    st->words[256] = st->words[257] = st->words[258] = 0;
    st->pair[0] = 1.0;
    st->pair[1] = -1.0;
    st->scale = 256.0;
    st->first_use = 0;
    qel_basic_refill(1);
  }
  t_seeded_block = st;
  return *st;
}

namespace {

QelRandomState &current_state() {
  auto *st = static_cast<QelRandomState *>(platform::tls_get(state_slot()));
  return *st;
}

// Slot 0 := 4|seed| + 2 and a new run from it; the first value is skipped.
void seed_thread(int seed) {
  QelRandomState &st = qel_thread_state();
  set_slot_value(st, 0, seed_limbs(seed));
  st.pair[0] = 1.0;
  st.pair[1] = -1.0;
  st.scale = 256.0;
  qel_basic_refill(1);
  st.batch.pos = 1;
}

}  // namespace

QelRandomBatch *qel_basic_refill(int reset) {
  QelRandomState &st = current_state();
  if (reset != 0) {
    step_slots(st, limbs_word(kMultiplier), true);
  } else {
    step_slots(st, limbs_word(kBatchMultiplier), false);
  }
  st.batch.pos = 0;
  return &st.batch;
}

void qel_random_state_get(int digits[8], double values[3]) {
  QelRandomState &st = qel_thread_state();
  const Limbs x = slot_value(st, st.batch.pos);
  const unsigned long long value = x.l[0] + (static_cast<unsigned long long>(x.l[1]) << 15) +
                                   (static_cast<unsigned long long>(x.l[2]) << 30) +
                                   (static_cast<unsigned long long>(x.l[3]) << 45);
  const unsigned long long y = value >> 1;
  digits[0] = static_cast<int>(y >> 48);
  digits[1] = static_cast<int>((y >> 36) % 4096);
  digits[2] = static_cast<int>((y >> 24) % 4096);
  digits[3] = static_cast<int>((y >> 12) % 4096);
  digits[4] = static_cast<int>(y % 4096);
  const int w = st.words[256];
  digits[5] = (w / (1 << 24)) % 4096;
  digits[6] = (w / (1 << 12)) % 4096;
  digits[7] = w % 4096;
  values[0] = st.scale;
  values[1] = st.pair[0];
  values[2] = st.pair[1];
}

void qel_random_state_set(const int digits[8], const double values[3]) {
  QelRandomState &st = qel_thread_state();
  using U = unsigned long long;
  const U y = (U(digits[0]) << 48) + (U(digits[1]) << 36) + (U(digits[2]) << 24) + (U(digits[3]) << 12) +
              U(digits[4]);
  const U x = (2 * y) & ((U{1} << 60) - 1);
  set_slot_value(st, 0,
                 Limbs{{static_cast<unsigned>(x & 0x7FFF), static_cast<unsigned>((x >> 15) & 0x7FFF),
                        static_cast<unsigned>((x >> 30) & 0x7FFF), static_cast<unsigned>((x >> 45) & 0x7FFF)}});
  st.words[256] = static_cast<int>((U(digits[5]) << 24) + (U(digits[6]) << 12) + U(digits[7]));
  st.scale = values[0];
  st.pair[0] = values[1];
  st.pair[1] = values[2];
  qel_basic_refill(1);
}

}  // namespace qel

using namespace qel;

extern "C" {

void g05caz(int *status, int **words, double **pair, QelRandomBatch **batch, double **scale) {
  QelRandomState &st = qel::qel_thread_state();
  *words = st.words;
  *pair = st.pair;
  *batch = &st.batch;
  *scale = &st.scale;
  *status = 0;
}

double g05cac(void) { return qel::qel_next_uniform(qel::qel_thread_state()); }

void g05cbc(int seed) { qel::seed_thread(seed); }

void g05ccc(void) {
  const int now = x05aac();
  int last = qel::g_last_clock_seed.load();
  int seed;
  do {
    // Within the same second (or with a clock gone back) the seed moves one
    // on, so no two calls seed alike.  The step wraps as 32-bit arithmetic.
    seed = now > last ? now : static_cast<int>(static_cast<unsigned>(last) + 1u);
  } while (!qel::g_last_clock_seed.compare_exchange_weak(last, seed));
  qel::seed_thread(seed);
}

void g05cfc(int istate[9], double xstate[4]) {
  qel::qel_random_state_get(istate + 1, xstate + 1);
  long long sum = 0;
  for (int k = 1; k <= 8; ++k) sum += istate[k];
  istate[0] = static_cast<int>(sum);
  xstate[0] = ((istate[0] * 0x1p-12 + xstate[1]) + xstate[2]) + xstate[3];
}

void g05cgc(const int istate[9], const double xstate[4], QelErrorRecord *fail) {
  constexpr const char *kName = "g05cgc";
  qel::qel_clear_record(fail);
  if (!qel::qel_arrays_given(fail, kName, {{istate, "istate"}, {xstate, "xstate"}})) return;
  long long sum = 0;
  for (int k = 1; k <= 8; ++k) sum += istate[k];
  const double b = ((istate[0] * 0x1p-12 + xstate[1]) + xstate[2]) + xstate[3];
  // Besides the two check values, the digits must be ones a save can give:
  // y below 2^59 and odd (so that x = 2y is 2 mod 4, as every value of a
  // seeded stream is), the reserved word within an int.
  bool digits_valid = istate[1] >= 0 && istate[1] < 2048 && istate[6] >= 0 && istate[6] < 128 && istate[5] % 2 == 1;
  for (int k = 2; k <= 8; ++k) digits_valid = digits_valid && istate[k] >= 0 && istate[k] < 4096;
  if (sum != istate[0] || !(std::fabs(xstate[0] - b) < 4 * x02ajc() * std::fabs(xstate[0])) || !digits_valid) {
    qel::qel_report<QE_STATE_CORRUPT>(fail, kName);
    return;
  }
  qel::qel_random_state_set(istate + 1, xstate + 1);
  qel::qel_report_success(kName, fail);
}

void g05fac(double a, double b, int n, double x[]) {
  if (n < 1) return;
  const double lo = a < b ? a : b, hi = a < b ? b : a;
  QelRandomState &st = qel::qel_thread_state();
  if (st.batch.pos > 62) qel::qel_basic_refill(0);
  int i = 0;
  while (i < n) {
    if (st.batch.pos > 62) qel::qel_basic_refill(0);
    // A run of the batch at a time.
    const int run_end = st.batch.pos + (n - i < 63 - st.batch.pos ? n - i : 63 - st.batch.pos);
    for (int p = st.batch.pos; p < run_end; ++p, ++i) {
      const double u = st.batch.items[p];
      double v;
      if (lo == 0.0) {
        v = hi * u;
      } else if (hi == 0.0) {
        v = lo * (1.0 - u);
      } else {
        v = lo * (1.0 - u) + hi * u;
        if (v > hi) v = hi;
        if (v <= lo) v = lo;
      }
      x[i] = v;
    }
    st.batch.pos = run_end;
  }
}

}  // extern "C"
