/*
 * Stand-in for the Zu interpreter's package interface.
 *
 * The real host hands a wrapper the handle of a script's argument list and
 * answers four calls: start reading the list, give the address of the next
 * argument, end reading, and call a script function.  This stand-in keeps an
 * argument list as a row of typed slots built by a test or the demo, and a
 * script function as a handle registered together with its prototype, so the
 * library can be driven exactly as the host drives it.
 */
#pragma once

#if defined(_WIN32)
#  if defined(ZU_BUILDING)
#    define ZU_API __declspec(dllexport)
#  else
#    define ZU_API __declspec(dllimport)
#  endif
#else
#  define ZU_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Host interface used by the library's wrappers. */
ZU_API void *__builtin_Zu_VaStart(void **interp_slot, void *arglist);
ZU_API void *__builtin_Zu_VaArg_kernel(void *interp, void **cursor);
ZU_API void Zu_VaEnd(void *interp, void *cursor);
ZU_API void Zu_CallFuncByAddr(void *interp, void *function, void *result, ...);

#ifdef __cplusplus
}

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zu {

/* One value passed to or returned from a script function. */
struct Value {
  char type = 'v'; /* 'i' int, 'd' double, 'p' pointer, 's' string */
  int i = 0;
  double d = 0.0;
  void *p = nullptr;
  std::string s;
};

/*
 * A script's argument list.  Each added value occupies one slot of the size
 * its host type has (int 4 bytes, double 8, complex 16, pointer 8); the
 * library copies out what its parameter needs.
 */
class ZU_API ArgList {
 public:
  ArgList();
  ~ArgList();
  ArgList(const ArgList &) = delete;
  ArgList &operator=(const ArgList &) = delete;

  ArgList &i32(int v);
  ArgList &f64(double v);
  ArgList &cplx(double re, double im);
  ArgList &ptr(const void *v);
  ArgList &str(const char *v) { return ptr(v); }
  /* A slot of raw bytes, for tests that check how many bytes are copied. */
  ArgList &raw(const void *bytes, std::size_t size);

  void *handle();             /* what the host passes to a wrapper */
  int started() const;        /* number of __builtin_Zu_VaStart calls */
  int read() const;           /* number of arguments read so far */
  int ended() const;          /* number of Zu_VaEnd calls */
  std::size_t size() const;   /* number of slots */

  struct Impl;
 private:
  std::unique_ptr<Impl> impl_;
};

/*
 * A script function: a handle the library stores and passes back through
 * Zu_CallFuncByAddr.  The prototype names the result and the arguments:
 * "d:dp" returns a double and takes a double and a pointer; letters are
 * v (no result), i (int), d (double), p (pointer), s (string).
 */
using ScriptBody = std::function<void(const std::vector<Value> &args, Value &result)>;
ZU_API void *register_function(const std::string &prototype, ScriptBody body);
ZU_API void unregister_function(void *function);
ZU_API int calls_of(void *function);

/* The interpreter handle that __builtin_Zu_VaStart writes into a slot. */
ZU_API void *interpreter();
/* Number of Zu_CallFuncByAddr calls that named a wrong interpreter handle. */
ZU_API int bad_interpreter_uses();

/* Puts the host's floating-point control word in force on the calling
 * thread: on 32-bit Windows that of a host whose runtime is Microsoft's
 * (53-bit x87 precision, where mingw-w64's start-up leaves 64 bits), so that
 * the library runs as under the real host; elsewhere nothing.  Loading the
 * library does it first; the test programs' main does it before any test. */
ZU_API void use_host_control_word();

/* Loading the library and looking up an export, as the host does. */
class ZU_API Library {
 public:
  explicit Library(const char *path);
  ~Library();
  Library(const Library &) = delete;
  Library &operator=(const Library &) = delete;
  bool ok() const { return handle_ != nullptr; }
  const std::string &error() const { return error_; }
  void *symbol(const char *name) const;

  template <class R>
  R call(const char *name, ArgList &args) const {
    auto fn = reinterpret_cast<R (*)(void *)>(symbol(name));
    return fn(args.handle());
  }
  template <class C>
  C *call_complex(const char *name, C *result, ArgList &args) const {
    auto fn = reinterpret_cast<C *(*)(C *, void *)>(symbol(name));
    return fn(result, args.handle());
  }

 private:
  void *handle_ = nullptr;
  std::string error_;
};

}  // namespace zu
#endif /* __cplusplus */
