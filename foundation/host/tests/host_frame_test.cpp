// The wrapper families, driven through the stand-in host as the interpreter
// drives them.  Families no export uses yet are exercised through wrappers
// compiled into this test only.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/host/zu_frame.h"
#include "foundation/services.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

// The test wrapper file's slots, one set per thread.
using File = qel::host::ThreadSlots<struct TestFile>;

// --- plain family: every argument type at its own size -------------------
struct Seen {
  int i;
  double d;
  QelComplex z;
  const void *p;
  QelErrorRecord *rec;
} g_seen;

// Doubling the double argument makes the return value itself prove that the double arrived intact:
// 1.25 in gives 2.5 back.
double plain_routine(int i, double d, QelComplex z, const void *p, QelErrorRecord *rec) {
  g_seen = {i, d, z, p, rec};
  return d * 2;
}
// The plain family opens the list, copies the five arguments in the routine's parameter order, and
// stores the interpreter handle in this thread's File slots.
double plain_zudl(void *a) { return qel::host::plain<&plain_routine, File>(a); }

// The int slot is handed over as eight raw bytes, so the comparison g_seen.i == 7 only holds if
// the plain family reads the first four bytes as an int and ignores the rest; the other four
// arguments check double, complex and pointer sizes the same way.
TEST(HostFrame, PlainCopiesEachArgumentAtItsSize) {
  // The int slot carries junk in its upper bytes: only 4 bytes may be read.
  const std::uint64_t int_slot = 0xDEADBEEF00000007ULL;
  int marker = 0;
  QelErrorRecord rec{};
  // The marker's address is put in the handler field, where only the intercepting family would
  // replace it; the plain family must hand the record on with that field unchanged.
  rec.handler = reinterpret_cast<QelErrorHandler>(&marker);  // must pass untouched
  zu::ArgList args;
  args.raw(&int_slot, sizeof int_slot).f64(1.25).cplx(-3.5, 4.5).ptr(&marker).ptr(&rec);
  EXPECT_EQ(plain_zudl(args.handle()), 2.5);
  EXPECT_EQ(g_seen.i, 7);
  EXPECT_EQ(g_seen.d, 1.25);
  EXPECT_EQ(g_seen.z.re, -3.5);
  EXPECT_EQ(g_seen.z.im, 4.5);
  EXPECT_EQ(g_seen.p, &marker);
  EXPECT_EQ(g_seen.rec, &rec);
  EXPECT_EQ(rec.handler, reinterpret_cast<QelErrorHandler>(&marker));
  // run opens the list once, calls take once per parameter and ends the list once, so the counts
  // are 1, 5 and 1.
  EXPECT_EQ(args.started(), 1);
  EXPECT_EQ(args.read(), 5);
  EXPECT_EQ(args.ended(), 1);
  // This call was not nested, so NestGuard leaves the handle that run stored in the slot in place
  // after the wrapper returns.
  EXPECT_EQ(File::get().interp, zu::interpreter());
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
}

// --- complex-result family ------------------------------------------------
QelComplex swap_routine(QelComplex z, int k) { return QelComplex{z.im * k, z.re * k}; }
// complex_result copies the routine's QelComplex through the host's result pointer and returns
// that same pointer.
QelComplex *swap_zudl(QelComplex *r, void *a) { return qel::host::complex_result<&swap_routine, File>(r, a); }

// The routine gets z = (1, -2) and k = 3 and returns re = im·k = -6 and im = re·k = 3.
TEST(HostFrame, ComplexResultWritesAllSixteenBytes) {
  unsigned char buffer[32];
  std::memset(buffer, 0xAB, sizeof buffer);
  // Placing the result 8 bytes into the filled buffer leaves guard bytes 0..7 and 24..31 on either
  // side; the loops below check that only the 16 bytes in between change.
  auto *result = reinterpret_cast<QelComplex *>(buffer + 8);
  zu::ArgList args;
  args.cplx(1.0, -2.0).i32(3);
  EXPECT_EQ(swap_zudl(result, args.handle()), result);
  EXPECT_EQ(result->re, -6.0);
  EXPECT_EQ(result->im, 3.0);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(buffer[k], 0xAB);
  for (int k = 24; k < 32; ++k) EXPECT_EQ(buffer[k], 0xAB);
}

// --- handler-intercepting family -----------------------------------------
QelErrorHandler g_handler_during_call;

// Records which handler the record held while the routine ran, then reports either an error or a
// success through the record.
int report_routine(int code, QelErrorRecord *fail) {
  qel::qel_clear_record(fail);
  if (fail != nullptr) g_handler_during_call = fail->handler;
  if (code != 0) {
    qel::qel_error_report(nullptr, code, "report_routine", fail);
    return 1;
  }
  qel::qel_report_success("report_routine", fail);
  return 0;
}
// While report_routine runs, the intercepting family puts this file's trampoline in place of the
// record's handler and writes the saved handler back afterwards.
int report_zudl(void *a) { return qel::host::intercepting<&report_routine, File>(a); }

struct ScriptCall {
  std::string message;
  int code;
  std::string routine;
};

TEST(HostFrame, InterceptedHandlerIsCalledForEveryReportAndRestored) {
  std::vector<ScriptCall> calls;
  // The script handler's arguments arrive as message, code and routine (a[0], a[1], a[2]), the
  // order in which handler_trampoline passes them on.
  void *script_handler = zu::register_function("v:sis", [&](const std::vector<zu::Value> &a, zu::Value &) {
    calls.push_back({a[0].s, a[1].i, a[2].s});
  });
  QelErrorRecord rec{};
  rec.handler = reinterpret_cast<QelErrorHandler>(script_handler);
  // Code 73 takes the error path and code 0 the success path; the test expects exactly one handler
  // call in each case.
  for (int code : {0, 73}) {
    calls.clear();
    zu::ArgList args;
    args.i32(code).ptr(&rec);
    report_zudl(args.handle());
    // During the call the routine saw the trampoline; after the call the script's handle is back
    // in the record.
    EXPECT_EQ(g_handler_during_call, &qel::host::handler_trampoline<File>);
    EXPECT_EQ(rec.handler, reinterpret_cast<QelErrorHandler>(script_handler));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].code, code);
    EXPECT_EQ(calls[0].routine, "report_routine");
    // The message the trampoline passed on is the one left in the record.
    EXPECT_EQ(calls[0].message, rec.message);
  }
  zu::unregister_function(script_handler);
}

TEST(HostFrame, RecordWithoutHandlerStaysWithout) {
  QelErrorRecord rec{};
  zu::ArgList args;
  args.i32(73).ptr(&rec);
  report_zudl(args.handle());
  // A null handler is saved as null and not replaced, so the routine saw null and the finish step
  // writes null back.
  EXPECT_EQ(g_handler_during_call, nullptr);
  EXPECT_EQ(rec.handler, nullptr);
  EXPECT_EQ(rec.code, 73);
  // apply_if_record skips a null record pointer, so neither prepare nor finish dereferences it;
  // the success path then returns 0.
  zu::ArgList null_record;  // a null record is passed on; success needs none
  null_record.i32(0).ptr(nullptr);
  EXPECT_EQ(report_zudl(null_record.handle()), 0);
}

// The outer handler re-enters report_zudl on the same thread; NestGuard sees depth > 0 in the
// inner call, saves the slots and restores them on return, so the outer call's finish writes
// outer_handler back rather than inner_handler.
TEST(HostFrame, NestedCallOfTheSameFileLeavesTheOuterCallIntact) {
  std::vector<std::string> log;
  QelErrorRecord inner{};
  void *inner_handler = zu::register_function("v:sis", [&](const std::vector<zu::Value> &a, zu::Value &) {
    log.push_back("inner " + std::to_string(a[1].i));
  });
  inner.handler = reinterpret_cast<QelErrorHandler>(inner_handler);
  int outer_reports = 0;
  void *outer_handler = zu::register_function("v:sis", [&](const std::vector<zu::Value> &a, zu::Value &) {
    log.push_back("outer " + std::to_string(a[1].i));
    // Only the first outer report nests, which keeps the callback from recursing without end.
    if (outer_reports++ == 0) {
      zu::ArgList nested;  // the script's handler calls back into the same file
      nested.i32(5).ptr(&inner);
      report_zudl(nested.handle());
    }
  });
  QelErrorRecord outer{};
  outer.handler = reinterpret_cast<QelErrorHandler>(outer_handler);
  zu::ArgList args;
  args.i32(73).ptr(&outer);
  report_zudl(args.handle());
  EXPECT_EQ(outer.handler, reinterpret_cast<QelErrorHandler>(outer_handler));
  EXPECT_EQ(inner.handler, reinterpret_cast<QelErrorHandler>(inner_handler));
  EXPECT_EQ(outer.code, 73);
  EXPECT_EQ(inner.code, 5);
  // The outer call was not nested, so its saved handler stays in the slot after it returns.
  EXPECT_EQ(File::get().saved_handler, reinterpret_cast<QelErrorHandler>(outer_handler));
  // The outer handler logs its entry first, and the inner call's report is logged from inside it.
  EXPECT_EQ(log, (std::vector<std::string>{"outer 73", "inner 5"}));
  zu::unregister_function(inner_handler);
  zu::unregister_function(outer_handler);
}

// --- user-function family ------------------------------------------------
using User = qel::host::ThreadSlots<struct TestUserFile, qel::host::UserSlots<2>>;

using DoubleFn = double (*)(double, void *);
using VoidFn = void (*)(double, double *, double *, void *);
// Keep the pointers the routine actually received, so the tests can tell a trampoline from the raw
// handle or from null.
DoubleFn g_f_passed;
VoidFn g_g_passed;

// Sums f(k, comm) and the two outputs of g(k, ..., comm) for k = 1..n, skipping any function that
// is null.
double user_routine(DoubleFn f, int n, VoidFn g, void *comm) {
  g_f_passed = f;
  g_g_passed = g;
  double total = 0;
  for (int k = 1; k <= n; ++k) {
    if (f) total += f(k, comm);
    double a = 0, b = 0;
    if (g) {
      g(k, &a, &b, comm);
      total += a + b;
    }
  }
  return total;
}
// With UserSlots<2>, functions_before numbers f as slot 0 and g as slot 1; comm is not a function
// pointer and is not counted.
double user_zudl(void *a) { return qel::host::user_function<&user_routine, User>(a); }

TEST(HostFrame, UserFunctionsGoThroughTrampolines) {
  int comm_marker = 0;
  void *f = zu::register_function("d:dp", [&](const std::vector<zu::Value> &a, zu::Value &r) {
    EXPECT_EQ(a[1].p, &comm_marker);
    r.d = a[0].d * 10;
  });
  void *g = zu::register_function("v:dppp", [&](const std::vector<zu::Value> &a, zu::Value &) {
    *static_cast<double *>(a[1].p) = a[0].d;
    *static_cast<double *>(a[2].p) = 0.5;
  });
  zu::ArgList args;
  // The arguments are given in the routine's parameter order: f, n = 3, g, comm.
  args.ptr(f).i32(3).ptr(g).ptr(&comm_marker);
  // f returns 10k, giving 10 + 20 + 30 = 60; g sets a = k and b = 0.5, giving 6 + 1.5.
  EXPECT_EQ(user_zudl(args.handle()), 60.0 + 6.0 + 1.5);
  EXPECT_NE(g_f_passed, nullptr);
  // store_function replaced the handle with UserTrampoline<User, 0>::call.
  EXPECT_NE(reinterpret_cast<void *>(g_f_passed), f);  // a trampoline, not the handle
  EXPECT_EQ(zu::calls_of(f), 3);
  EXPECT_EQ(zu::calls_of(g), 3);
  zu::unregister_function(f);
  zu::unregister_function(g);
}

TEST(HostFrame, NullUserFunctionIsPassedAsNull) {
  void *f = zu::register_function("d:dp", [](const std::vector<zu::Value> &a, zu::Value &r) { r.d = a[0].d; });
  zu::ArgList args;
  args.ptr(f).i32(2).ptr(nullptr).ptr(nullptr);
  // store_function maps a null g to null, so only f runs: 1 + 2 = 3.
  EXPECT_EQ(user_zudl(args.handle()), 3.0);
  EXPECT_EQ(g_g_passed, nullptr);
  zu::unregister_function(f);
}

TEST(HostFrame, NestedUserFunctionCallLeavesTheOuterFunctionInPlace) {
  // The outer script function calls the same wrapper on its first call; the
  // outer call's later calls must still reach the outer function.
  void *inner = zu::register_function("d:dp", [](const std::vector<zu::Value> &a, zu::Value &r) { r.d = -a[0].d; });
  int outer_calls = 0;
  double nested_result = 0;
  void *outer = zu::register_function("d:dp", [&](const std::vector<zu::Value> &a, zu::Value &r) {
    // Only the first outer call nests. The inner wrapper writes inner into fn[0], and NestGuard
    // restores outer when the inner call returns, so outer calls 2 and 3 reach outer: 10 + 20 + 30
    // = 60.
    if (outer_calls++ == 0) {
      zu::ArgList nested;
      nested.ptr(inner).i32(2).ptr(nullptr).ptr(nullptr);
      nested_result = user_zudl(nested.handle());
    }
    r.d = a[0].d * 10;
  });
  zu::ArgList args;
  args.ptr(outer).i32(3).ptr(nullptr).ptr(nullptr);
  EXPECT_EQ(user_zudl(args.handle()), 60.0);
  // The inner run has n = 2 and f(k) = -k: -1 + -2 = -3.
  EXPECT_EQ(nested_result, -3.0);
  EXPECT_EQ(zu::calls_of(outer), 3);
  EXPECT_EQ(zu::calls_of(inner), 2);
  // Not nested: the last call's values stay in the slots.
  EXPECT_EQ(User::get().fn[0], outer);
  // The outer call was not nested, so its handle and function are left in the slots.
  EXPECT_EQ(User::get().interp, zu::interpreter());
  zu::unregister_function(inner);
  zu::unregister_function(outer);
}

// Where a number of threads wait until all have arrived.  (GCC 12's
// std::barrier, which waits without a futex on Windows, now and then
// never wakes there.)
class Rendezvous {
 public:
  // left_ counts the parties that have not yet arrived; it is never reset, so each party arrives
  // once.
  explicit Rendezvous(int parties) : left_(parties) {}
  void arrive_and_wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The last arrival wakes the others; the predicate keeps a spurious wakeup from releasing a
    // thread early.
    if (--left_ == 0) {
      all_in_.notify_all();
      return;
    }
    all_in_.wait(lock, [&] { return left_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_in_;
  int left_;
};

// Two threads inside the same user-function wrapper at once: each call's
// trampolines reach the script function that its own thread passed, and
// each thread's slots keep that thread's last call.
TEST(HostFrame, CallsOnTwoThreadsKeepTheirOwnSlots) {
  Rendezvous both_inside(2);
  auto make = [&](double scale) {
    // The registered function keeps a reference to the rendezvous and a copy of its scale.
    return zu::register_function("d:dp", [&both_inside, scale](const std::vector<zu::Value> &a, zu::Value &r) {
      // The first call of each thread waits until the other thread's call
      // has stored its function too.
      if (a[0].d == 1.0) both_inside.arrive_and_wait();
      // After both threads have met, each thread's trampoline must reach its own function, giving
      // 10 + 20 + 30 and 100 + 200 + 300.
      r.d = a[0].d * scale;
    });
  };
  void *ten = make(10.0);
  void *hundred = make(100.0);
  double result[2] = {0, 0};
  void *stored[2] = {nullptr, nullptr};
  // The slot is read on the worker thread itself, because thread_local slots differ between
  // threads.
  auto run = [&](int k, void *fn) {
    zu::ArgList args;
    args.ptr(fn).i32(3).ptr(nullptr).ptr(nullptr);
    result[k] = user_zudl(args.handle());
    stored[k] = User::get().fn[0];
  };
  // Both threads store fn[0] before either first call goes on, so if the slot were shared one of
  // the results would be computed with the wrong scale.
  std::thread a(run, 0, ten);
  std::thread b(run, 1, hundred);
  a.join();
  b.join();
  EXPECT_EQ(result[0], 60.0);
  EXPECT_EQ(result[1], 600.0);
  EXPECT_EQ(stored[0], ten);
  EXPECT_EQ(stored[1], hundred);
  zu::unregister_function(ten);
  zu::unregister_function(hundred);
}

// --- worker-style family --------------------------------------------------
struct WorkerSeen {
  double x;
  int ifail;
  std::string name;
  int length;
} g_worker;

double worker_routine(const double *x, int *ifail, const char *name, int length) {
  // The name is copied with the given length, so a length shorter than the text cuts it.
  g_worker = {*x, *ifail, std::string(name, static_cast<std::size_t>(length)), length};
  *ifail = 2;
  return *x + 1;
}
double worker_zudl(void *a) { return qel::host::worker_style<&worker_routine, File>(a); }

TEST(HostFrame, WorkerStyleHandsTheScriptArgumentsOnAsGiven) {
  double x = 2.5;
  int ifail = -1;
  const char name[] = "ROUTINE";
  zu::ArgList args;
  // A length of 4 with "ROUTINE" is expected to arrive as "ROUT"; the pointers to x and ifail go
  // through unchanged.
  args.ptr(&x).ptr(&ifail).str(name).i32(4);
  EXPECT_EQ(worker_zudl(args.handle()), 3.5);
  EXPECT_EQ(g_worker.x, 2.5);
  EXPECT_EQ(g_worker.ifail, -1);
  EXPECT_EQ(g_worker.name, "ROUT");
  EXPECT_EQ(g_worker.length, 4);
  EXPECT_EQ(ifail, 2);  // the worker's failure value reaches the script
  // The list is read once per parameter of the worker, four in all, and ended once.
  EXPECT_EQ(args.read(), 4);
  EXPECT_EQ(args.ended(), 1);
}

// --- no-argument family ---------------------------------------------------
int g_no_argument_calls = 0;
double no_argument_routine() {
  ++g_no_argument_calls;
  return 0.75;
}
// no_argument calls the routine without opening the list.
double no_argument_zudl(void *a) { return qel::host::no_argument<&no_argument_routine>(a); }

TEST(HostFrame, NoArgumentWrapperNeverOpensTheList) {
  zu::ArgList args;
  args.i32(1);
  EXPECT_EQ(no_argument_zudl(args.handle()), 0.75);
  // Any handle, even one that points at nothing, works, because it is never dereferenced.
  EXPECT_EQ(no_argument_zudl(reinterpret_cast<void *>(static_cast<std::uintptr_t>(0x10))), 0.75);
  EXPECT_EQ(g_no_argument_calls, 2);
  // Counts of zero show that the list was never started, read or ended.
  EXPECT_EQ(args.started(), 0);
  EXPECT_EQ(args.read(), 0);
  EXPECT_EQ(args.ended(), 0);
}

// --- exports of libqel.dl --------------------------------------------------
TEST(HostExports, NoArgumentExportsIgnoreTheHandle) {
  auto &lib = qel::testing::library();
  auto junk = reinterpret_cast<void *>(static_cast<std::uintptr_t>(0x1234));
  using Fn = double (*)(void *);
  // Each export's result must equal a direct call of its machine constant, with a junk handle or a
  // null one.
  EXPECT_EQ(reinterpret_cast<Fn>(lib.symbol("x02ajc_zudl"))(junk), x02ajc());
  EXPECT_EQ(reinterpret_cast<Fn>(lib.symbol("x02akc_zudl"))(nullptr), x02akc());
  EXPECT_EQ(reinterpret_cast<Fn>(lib.symbol("x02alc_zudl"))(junk), x02alc());
}

TEST(HostExports, AllocationThroughTheHost) {
  auto &lib = qel::testing::library();
  zu::ArgList a1;
  a1.i32(32);
  // The test expects a 32-byte block back from the first export, then a 64-byte block from the
  // second that keeps the first 32 bytes (byte 31 is still 7), and expects the third to set the
  // pointer at the given address to null.
  void *p = lib.call<void *>("x04bbc_zudl", a1);
  ASSERT_NE(p, nullptr);
  std::memset(p, 7, 32);
  zu::ArgList a2;
  a2.ptr(p).i32(64);
  p = lib.call<void *>("x04bcc_zudl", a2);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(static_cast<unsigned char *>(p)[31], 7);
  zu::ArgList a3;
  a3.ptr(&p);
  lib.call<void>("x04bdc_zudl", a3);
  EXPECT_EQ(p, nullptr);
  zu::ArgList a4;  // an allocation that cannot succeed hands back null
  a4.i32(-1);
  // A size of -1 is expected to fail and hand back null rather than throw.
  EXPECT_EQ(lib.call<void *>("x04bbc_zudl", a4), nullptr);
  // Each local_handle export opens and ends its list exactly once, even when the allocation fails.
  for (auto *a : {&a1, &a2, &a3, &a4}) {
    EXPECT_EQ(a->started(), 1);
    EXPECT_EQ(a->ended(), 1);
  }
}

TEST(HostExports, AbsentRoutinesReadTheirArgumentsAndTouchNothing) {
  struct Case {
    const char *name;
    int words;
    bool has_result;
  };
  // The word counts must equal each export's absent<Words> count; with a different count the read
  // check below would fail.
  const Case cases[] = {{"x04bcz_zudl", 1, false},  {"x04mac_zudl", 1, true},   {"x04mbc_zudl", 1, true},
                        {"x04cac_zudl", 10, false}, {"x04cbc_zudl", 17, false}, {"x04cdc_zudl", 15, false},
                        {"x04cec_zudl", 10, false}, {"x04cfc_zudl", 17, false}, {"x04dac_zudl", 10, false},
                        {"x04dbc_zudl", 18, false}, {"x04dcc_zudl", 8, false},  {"x04ddc_zudl", 16, false},
                        {"x04dec_zudl", 10, false}, {"x04dfc_zudl", 18, false}};
  auto &lib = qel::testing::library();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    double data[4] = {1, 2, 3, 4};
    zu::ArgList args;
    // Every word is the address of data, so any write through an argument would change the sum.
    for (int k = 0; k < c.words; ++k) args.ptr(data);
    if (c.has_result)
      EXPECT_EQ(lib.call<int>(c.name, args), 0);
    else
      lib.call<void>(c.name, args);
    EXPECT_EQ(args.read(), c.words);
    EXPECT_EQ(args.ended(), 1);
    // 1 + 2 + 3 + 4 = 10 holds only if no export wrote into data.
    EXPECT_EQ(data[0] + data[1] + data[2] + data[3], 10.0);
  }
}

// --- no exception crosses into the host ---------------------------------
// Every family is noexcept, so an export (one call of a family) cannot let
// an exception unwind into the C host.
static_assert(noexcept(qel::host::plain<&plain_routine, File>(nullptr)));
static_assert(noexcept(qel::host::complex_result<&swap_routine, File>(nullptr, nullptr)));
static_assert(noexcept(qel::host::intercepting<&report_routine, File>(nullptr)));
static_assert(noexcept(qel::host::user_function<&user_routine, User>(nullptr)));
static_assert(noexcept(qel::host::worker_style<&worker_routine, File>(nullptr)));
static_assert(noexcept(qel::host::no_argument<&no_argument_routine>(nullptr)));
// local_handle and both forms of absent are checked alongside the families that keep slots.
static_assert(noexcept(qel::host::local_handle<&x04bbc>(nullptr)));
static_assert(noexcept(qel::host::absent<2>(nullptr)));
static_assert(noexcept(qel::host::absent<1, int>(nullptr)));

// Throws only for a positive argument, so the same wrapper can be shown to work normally first.
int throwing_routine(int k) {
  if (k > 0) throw std::runtime_error("escaped");
  return k;
}
int throwing_zudl(void *a) { return qel::host::plain<&throwing_routine, File>(a); }

TEST(HostFrameDeathTest, AnExceptionEndsTheProcessInsteadOfReachingTheHost) {
  zu::ArgList quiet;
  quiet.i32(0);
  // With k = 0 nothing is thrown and the value goes through.
  EXPECT_EQ(throwing_zudl(quiet.handle()), 0);
  // The exception is not caught here: it ends the process inside the frame.
  EXPECT_DEATH(
      {
        zu::ArgList args;
        args.i32(1);
        try {
          // Because plain is noexcept, the exception ends the process before it reaches this
          // catch; if the catch ran, exit(0) would be a normal exit and the death test would fail.
          throwing_zudl(args.handle());
        } catch (...) {
          std::fputs("caught by the host\n", stderr);
          std::exit(0);
        }
      },
      "");
}

}  // namespace QEL_UNITY_ID
}  // namespace
