// The message formatter when the C++ runtime runs out of memory: this test
// executable replaces the global operator new with one that can be told to
// fail its n-th call, and every call a failing worker's frame makes is
// failed in turn.  The public routine must report QE_ALLOC_FAIL, no
// exception may leave it, and nothing may leak (LeakSanitizer checks at the
// end of the run).
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "foundation/enum_values.h"
#include "foundation/fortran_format.h"
#include "foundation/qel_output.h"
#include "foundation/public_routine.h"
#include "foundation/worker_frame.h"
#include "testing.h"

namespace qel_new_seam {

// Which call of operator new since arming fails (0: none) and how many
// calls have been made since arming.
std::atomic<int> fail_at{0};
std::atomic<int> made{0};

void arm(int n) {
  made.store(0);
  fail_at.store(n);
}

void *allocate(std::size_t size) {
  const int at = fail_at.load(std::memory_order_relaxed);
  if (at != 0 && made.fetch_add(1, std::memory_order_relaxed) + 1 == at) throw std::bad_alloc();
  if (void *p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace qel_new_seam

void *operator new(std::size_t size) { return qel_new_seam::allocate(size); }
void *operator new[](std::size_t size) { return qel_new_seam::allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  try {
    return qel_new_seam::allocate(size);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
  try {
    return qel_new_seam::allocate(size);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }

namespace {
namespace QEL_UNITY_ID {

// Turns the seam off when a test ends, however it ends.
struct SeamOff {
  ~SeamOff() { qel_new_seam::arm(0); }
};

constexpr qel::WorkerFailure kMemoryToyFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, N .lt. 1: N = ',I16,'.',/,' ** (second line)')",
     .code = QE_INT, .text = "QE_INT:\n    On entry, n = %s.\nConstraint: n >= 1."},
};

void MEMTOYF(const int *n, char *errbuf, int errbuf_len, int *ifail) {
  qel::RefWorkerFrame<kMemoryToyFailures> frame("MEMTOY", errbuf, errbuf_len);
  if (*n < 1) frame.fail_message<99999>(*n);
  frame.finish(ifail);
}

int memtoyc(int n) {
  QelErrorRecord rec{};
  rec.print = 0;
  qel::qel_public_routine<kMemoryToyFailures>("memtoyc", &rec, {}, [&](char *errbuf, int *ifail) {
    MEMTOYF(&n, errbuf, qel::kCodedErrorLength, ifail);
  });
  return rec.code;
}

TEST(OutOfMemory, WorkerMessageThatCannotBeBuiltIsReportedAsAllocationFailure) {
  SeamOff off;
  qel_new_seam::arm(INT_MAX);
  ASSERT_EQ(memtoyc(0), QE_INT);
  const int made = qel_new_seam::made.load();
  ASSERT_GT(made, 0) << "the frame builds its message without operator new: this test would show nothing";
  for (int n = 1; n <= made; ++n) {
    qel_new_seam::arm(n);
    EXPECT_EQ(memtoyc(0), QE_ALLOC_FAIL) << "call " << n << " of " << made << " of operator new failed";
  }
  qel_new_seam::arm(0);
  EXPECT_EQ(memtoyc(0), QE_INT);
  EXPECT_EQ(memtoyc(3), QE_NOERROR);
}

TEST(OutOfMemory, WriteThatRunsOutWritesNothing) {
  SeamOff off;
  char records[2 * 20];
  std::memset(records, '#', sizeof records);
  qel_new_seam::arm(1);
  EXPECT_EQ(qel::qel_fortran_write(records, 20, 2, "(' N =',I5,/,' X =',E13.5)", {7, 2.5}), 0);
  qel_new_seam::arm(0);
  for (char c : records) EXPECT_EQ(c, '#');
  EXPECT_EQ(qel::qel_fortran_write(records, 20, 2, "(' N =',I5,/,' X =',E13.5)", {7, 2.5}), 2);
  EXPECT_EQ(std::string(records, 20), " N =    7           ");
}

// x04ccc builds its lines in strings: a print that runs out of memory is
// reported as QE_ALLOC_FAIL, not let through as an exception.
TEST(OutOfMemory, PackedMatrixPrintThatRunsOutIsReported) {
  SeamOff off;
  const double a[6] = {1.0, 2.5, -3.0, 4.25, 5.0, -6.5};
  struct Result {
    int code;
    int made;
  };
  auto print = [&](int n) {
    qel::testing::Capture cap(STDOUT_FILENO);
    QelErrorRecord rec{};
    rec.print = 0;
    qel_new_seam::arm(n);
    x04ccc(Qel_ColMajor, Qel_Upper, Qel_NonUnitDiag, 3, a, "Packed", nullptr, &rec);
    const Result r{rec.code, qel_new_seam::made.load()};
    qel_new_seam::arm(0);
    (void)cap.text();
    return r;
  };
  const Result whole = print(INT_MAX);
  ASSERT_EQ(whole.code, QE_NOERROR);
  ASSERT_GT(whole.made, 0);
  for (int n = 1; n <= whole.made; ++n) EXPECT_EQ(print(n).code, QE_ALLOC_FAIL) << "call " << n << " of " << whole.made;
  EXPECT_EQ(print(0).code, QE_NOERROR);
}

}  // namespace QEL_UNITY_ID
}  // namespace
