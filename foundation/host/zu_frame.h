// The frame every exported wrapper follows: start reading the script's
// argument list, copy each argument at the size of the routine's parameter,
// call the routine, end the list and hand the result back.  The families
// (no-argument, plain, handler-intercepting, user-function, complex-result,
// worker-style, local-handle, absent routine) are templates over the
// routine; a wrapper file owns the slots they use, one set per thread.
//
// Every family is noexcept, and an export's body is one call of a family:
// no C++ exception can cross into the host, which is C and cannot unwind
// it.  (The routines report their failures, an allocation failure
// included, through their records; an exception that still reached a
// family would end the process instead of unwinding through the host.)
#pragma once

#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#include "foundation/qel_foundation.h"
#include "zu.h"

// Marks a definition the library exports.  platform/libqel.def lists the
// exports; on Linux the attribute makes the definition visible beside it.
#define QEL_EXPORT extern "C" __attribute__((visibility("default")))

extern "C" __attribute__((visibility("default"))) void *__builtin_Zu_VaArg(void *interp, void **cursor);

namespace qel::host {

// Static slots of a wrapper file: the interpreter handle and the handler the
// file's wrappers took out of an error record.
struct FileSlots {
  void *interp = nullptr;
  QelErrorHandler saved_handler = nullptr;
  int depth = 0;
};

// Slots of a wrapper that takes script functions: its own interpreter handle
// and one slot per function argument.
template <int N>
struct UserSlots {
  void *interp = nullptr;
  void *fn[N] = {};
  int depth = 0;
};

// Where a wrapper file keeps its slots: one set per thread, so that one
// caller per thread sees exactly the behaviour of static slots and callers
// on several threads do not race.  A file names its own tag:
//   using Slots = qel::host::ThreadSlots<struct SpecfunFile>;
//   using BrentSlots = qel::host::ThreadSlots<struct BrentFile, qel::host::UserSlots<1>>;
template <class Tag, class Slots = FileSlots>
struct ThreadSlots {
  using Type = Slots;
  static Slots &get() {
    thread_local Slots slots;
    return slots;
  }
};

// A call made while another call of the same file is still running (a script
// handler or function calling back in) saves the file's slots and puts them
// back before it returns, so the outer call goes on with its own.  A call
// that is not nested leaves its values in the slots.
template <class Slots>
class NestGuard {
 public:
  explicit NestGuard(Slots &s) : slots_(s), saved_(s), nested_(s.depth > 0) { ++slots_.depth; }
  ~NestGuard() {
    int depth = slots_.depth - 1;
    if (nested_) slots_ = saved_;
    slots_.depth = depth;
  }
  NestGuard(const NestGuard &) = delete;
  NestGuard &operator=(const NestGuard &) = delete;

 private:
  Slots &slots_;
  Slots saved_;
  bool nested_;
};

// Copies the next argument out of the host's storage at the size of T.
template <class T>
T take(void **interp_slot, void **cursor) noexcept {
  T value;
  std::memcpy(static_cast<void *>(&value), __builtin_Zu_VaArg(*interp_slot, cursor), sizeof(T));
  return value;
}

// Reads every parameter of the routine, in declaration order (a braced list
// evaluates left to right).
template <class... A>
std::tuple<A...> take_all(void **interp_slot, void **cursor) noexcept {
  return std::tuple<A...>{take<A>(interp_slot, cursor)...};
}

template <auto Fn>
struct Signature;
template <class R, class... A, R (*Fn)(A...)>
struct Signature<Fn> {
  using Result = R;
  using Args = std::tuple<A...>;
  static Args read(void **interp_slot, void **cursor) noexcept { return take_all<A...>(interp_slot, cursor); }
};

// Steps 1, 2, 5, 7 and 8 around an optional action on the copied arguments
// before (prepare) and after (finish) the routine runs.
template <auto Fn, class Prepare, class Finish>
typename Signature<Fn>::Result run(void **interp_slot, void *arglist, Prepare prepare, Finish finish) noexcept {
  using Sig = Signature<Fn>;
  using R = typename Sig::Result;
  void *cursor = __builtin_Zu_VaStart(interp_slot, arglist);
  auto args = Sig::read(interp_slot, &cursor);
  prepare(args);
  if constexpr (std::is_void_v<R>) {
    std::apply(Fn, args);
    finish(args);
    Zu_VaEnd(*interp_slot, cursor);
  } else {
    R result = std::apply(Fn, args);
    finish(args);
    Zu_VaEnd(*interp_slot, cursor);
    return result;
  }
}

struct NoAction {
  template <class T>
  void operator()(T &) const {}
};

// Forward declarations of the per-argument actions used by the families.
template <class T, class Action>
void apply_if_record(T &value, Action action);
template <class S, int K, class T>
void store_function(T &value);

// No-argument family: the routine takes nothing, so the argument list is
// never opened and any handle will do.
template <auto Fn>
auto no_argument(void *) noexcept -> decltype(Fn()) {
  return Fn();
}

// Plain family: arguments copied and passed on unchanged.
template <auto Fn, class S>
typename Signature<Fn>::Result plain(void *arglist) noexcept {
  FileSlots &slots = S::get();
  NestGuard<FileSlots> guard(slots);
  return run<Fn>(&slots.interp, arglist, NoAction{}, NoAction{});
}

// Worker-style family: the script's arguments go to a by-reference worker
// exactly as given (its failure value, a string and its length included);
// the frame is that of the plain family.
template <auto Fn, class S>
typename Signature<Fn>::Result worker_style(void *arglist) noexcept {
  return plain<Fn, S>(arglist);
}

// Local-handle family: as plain, with the interpreter handle and cursor in
// locals of the call, so such wrappers keep no static state.
template <auto Fn>
typename Signature<Fn>::Result local_handle(void *arglist) noexcept {
  void *interp = nullptr;
  return run<Fn>(&interp, arglist, NoAction{}, NoAction{});
}

// Complex-result family: the routine's result is copied, all 16 bytes,
// through the host's result pointer, which is handed back.
template <auto Fn, class S>
QelComplex *complex_result(QelComplex *result, void *arglist) noexcept {
  FileSlots &slots = S::get();
  NestGuard<FileSlots> guard(slots);
  QelComplex value = run<Fn>(&slots.interp, arglist, NoAction{}, NoAction{});
  std::memcpy(result, &value, sizeof value);
  return result;
}

// Handler trampoline of a file: passes a report on to the script's handler.
template <class S>
void handler_trampoline(const char *message, int code, const char *routine) noexcept {
  FileSlots &slots = S::get();
  Zu_CallFuncByAddr(slots.interp, reinterpret_cast<void *>(slots.saved_handler), nullptr, message, code,
                    routine);
}

// Handler-intercepting family: while the routine runs, a record's script
// handler is replaced by the file's trampoline; afterwards the saved handler
// is written back.
template <auto Fn, class S>
typename Signature<Fn>::Result intercepting(void *arglist) noexcept {
  FileSlots &slots = S::get();
  NestGuard<FileSlots> guard(slots);
  auto each_record = [](auto &args, auto action) {
    std::apply([&](auto &...a) { (apply_if_record(a, action), ...); }, args);
  };
  auto prepare = [&](auto &args) {
    each_record(args, [](QelErrorRecord *rec) {
      S::get().saved_handler = rec->handler;
      if (rec->handler != nullptr) rec->handler = &handler_trampoline<S>;
    });
  };
  auto finish = [&](auto &args) {
    each_record(args, [](QelErrorRecord *rec) { rec->handler = S::get().saved_handler; });
  };
  return run<Fn>(&slots.interp, arglist, prepare, finish);
}

template <class T, class Action>
void apply_if_record(T &value, Action action) {
  if constexpr (std::is_same_v<T, QelErrorRecord *>) {
    if (value != nullptr) action(value);
  }
}

// User-function trampolines: one per function argument of a wrapper, calling
// the script function stored in its slot.  A function with a double result
// gets the host's answer through the address of its own first argument.
template <class S, int K, class F>
struct UserTrampoline;
template <class S, int K, class... P>
struct UserTrampoline<S, K, double (*)(double, P...)> {
  static double call(double t, P... p) noexcept {
    auto &slots = S::get();
    Zu_CallFuncByAddr(slots.interp, slots.fn[K], &t, t, p...);
    return t;
  }
};
template <class S, int K, class... P>
struct UserTrampoline<S, K, void (*)(double, P...)> {
  static void call(double t, P... p) noexcept {
    auto &slots = S::get();
    Zu_CallFuncByAddr(slots.interp, slots.fn[K], nullptr, t, p...);
  }
};

template <class T>
inline constexpr bool is_function_pointer_v =
    std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>;

// Number of function-pointer parameters before position I.
template <class Tuple, std::size_t I>
constexpr int functions_before() {
  return []<std::size_t... J>(std::index_sequence<J...>) {
    return (0 + ... + (is_function_pointer_v<std::tuple_element_t<J, Tuple>> ? 1 : 0));
  }(std::make_index_sequence<I>{});
}

// User-function family: each function argument is stored in the wrapper's
// slot and replaced by its trampoline, or by null when the script passed null.
template <auto Fn, class S>
typename Signature<Fn>::Result user_function(void *arglist) noexcept {
  using Args = typename Signature<Fn>::Args;
  auto &slots = S::get();
  NestGuard<typename S::Type> guard(slots);
  auto prepare = [](Args &args) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (store_function<S, functions_before<Args, I>()>(std::get<I>(args)), ...);
    }(std::make_index_sequence<std::tuple_size_v<Args>>{});
  };
  return run<Fn>(&slots.interp, arglist, prepare, NoAction{});
}

template <class S, int K, class T>
void store_function(T &value) {
  if constexpr (is_function_pointer_v<T>) {
    void *script_fn = nullptr;
    std::memcpy(&script_fn, &value, sizeof script_fn);
    S::get().fn[K] = script_fn;
    value = script_fn != nullptr ? &UserTrampoline<S, K, T>::call : nullptr;
  }
}

// Absent-routine family: the library has no routine behind the export; its
// arguments are read and nothing is touched.
template <int Words, class R = void>
R absent(void *arglist) noexcept {
  void *interp = nullptr;
  void *cursor = __builtin_Zu_VaStart(&interp, arglist);
  for (int k = 0; k < Words; ++k) (void)__builtin_Zu_VaArg(interp, &cursor);
  Zu_VaEnd(interp, cursor);
  if constexpr (!std::is_void_v<R>) return R{};
}

}  // namespace qel::host
