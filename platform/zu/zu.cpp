// Stand-in for the Zu interpreter's package interface: argument lists built
// by tests and the demo, script functions registered with a prototype, and
// loading of the library as the host does it.
#include "zu.h"

#if defined(_WIN32)
#include <float.h>
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

// The header declares every exported name with ZU_API; definitions carry it
// again only where the header does not declare them (nothing on Windows
// needs more than the declaration's attribute).
#if defined(_WIN32)
#define ZU_EXPORT
#else
#define ZU_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// The one interpreter of this stand-in; its address is the interpreter handle.
struct Interpreter {
  int bad_uses = 0;
} g_interp;

struct Slot {
  alignas(16) unsigned char bytes[16];
};

struct Cursor {
  zu::ArgList::Impl *list;
  std::size_t pos;
};

struct Function {
  std::string prototype;
  zu::ScriptBody body;
  int calls = 0;
};

std::mutex g_functions_lock;
std::map<void *, std::unique_ptr<Function>> g_functions;


void check_interpreter(void *interp, const char *where) {
  if (interp != &g_interp) {
    ++g_interp.bad_uses;
    std::fprintf(stderr, "zu: %s called with interpreter handle %p, not %p\n", where, interp,
                 static_cast<void *>(&g_interp));
  }
}

}  // namespace

namespace zu {

struct ArgList::Impl {
  std::vector<Slot> slots;
  std::vector<std::unique_ptr<Cursor>> cursors;
  int started = 0;
  int read = 0;
  int ended = 0;
};

ArgList::ArgList() : impl_(std::make_unique<Impl>()) {}
ArgList::~ArgList() = default;

ArgList &ArgList::raw(const void *bytes, std::size_t size) {
  Slot s{};
  std::memcpy(s.bytes, bytes, size < sizeof s.bytes ? size : sizeof s.bytes);
  impl_->slots.push_back(s);
  return *this;
}
ArgList &ArgList::i32(int v) { return raw(&v, sizeof v); }
ArgList &ArgList::f64(double v) { return raw(&v, sizeof v); }
ArgList &ArgList::cplx(double re, double im) {
  double v[2] = {re, im};
  return raw(v, sizeof v);
}
ArgList &ArgList::ptr(const void *v) { return raw(&v, sizeof v); }

void *ArgList::handle() { return impl_.get(); }
int ArgList::started() const { return impl_->started; }
int ArgList::read() const { return impl_->read; }
int ArgList::ended() const { return impl_->ended; }
std::size_t ArgList::size() const { return impl_->slots.size(); }

ZU_EXPORT void *register_function(const std::string &prototype, ScriptBody body) {
  auto fn = std::make_unique<Function>();
  fn->prototype = prototype;
  fn->body = std::move(body);
  void *handle = fn.get();
  std::lock_guard<std::mutex> guard(g_functions_lock);
  g_functions[handle] = std::move(fn);
  return handle;
}

ZU_EXPORT void unregister_function(void *function) {
  std::lock_guard<std::mutex> guard(g_functions_lock);
  g_functions.erase(function);
}

ZU_EXPORT int calls_of(void *function) {
  std::lock_guard<std::mutex> guard(g_functions_lock);
  auto it = g_functions.find(function);
  return it == g_functions.end() ? -1 : it->second->calls;
}

ZU_EXPORT void *interpreter() { return &g_interp; }
ZU_EXPORT int bad_interpreter_uses() { return g_interp.bad_uses; }

// A 32-bit host whose runtime is Microsoft's runs its threads with the x87
// unit at 53-bit precision, and a DLL it loads inherits that word;
// mingw-w64's start-up leaves 64-bit precision.  Elsewhere the word the
// process starts with is the host's.
ZU_EXPORT void use_host_control_word() {
#if defined(_WIN32) && defined(__i386__)
  unsigned int current = 0;
  _controlfp_s(&current, _PC_53, _MCW_PC);
#endif
}

#if defined(_WIN32)
Library::Library(const char *path) {
  use_host_control_word();
  handle_ = reinterpret_cast<void *>(LoadLibraryA(path));
  if (handle_ == nullptr) error_ = "LoadLibraryA failed with error " + std::to_string(GetLastError());
}

Library::~Library() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

void *Library::symbol(const char *name) const {
  void *s = handle_ ? reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle_), name)) : nullptr;
#else
Library::Library(const char *path) {
  use_host_control_word();
  handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char *e = dlerror();
    error_ = e ? e : "dlopen failed";
  }
}

Library::~Library() {
  if (handle_ != nullptr) dlclose(handle_);
}

void *Library::symbol(const char *name) const {
  void *s = handle_ ? dlsym(handle_, name) : nullptr;
#endif
  if (s == nullptr) {
    std::fprintf(stderr, "zu: export %s not found\n", name);
    std::abort();
  }
  return s;
}

}  // namespace zu

extern "C" {

ZU_EXPORT void *__builtin_Zu_VaStart(void **interp_slot, void *arglist) {
  auto *list = static_cast<zu::ArgList::Impl *>(arglist);
  *interp_slot = &g_interp;
  ++list->started;
  list->cursors.push_back(std::make_unique<Cursor>(Cursor{list, 0}));
  return list->cursors.back().get();
}

ZU_EXPORT void *__builtin_Zu_VaArg_kernel(void *interp, void **cursor) {
  check_interpreter(interp, "__builtin_Zu_VaArg_kernel");
  auto *c = static_cast<Cursor *>(*cursor);
  if (c->pos >= c->list->slots.size()) {
    std::fprintf(stderr, "zu: argument %zu read past the end of a list of %zu\n", c->pos + 1,
                 c->list->slots.size());
    std::abort();
  }
  ++c->list->read;
  return c->list->slots[c->pos++].bytes;
}

ZU_EXPORT void Zu_VaEnd(void *interp, void *cursor) {
  check_interpreter(interp, "Zu_VaEnd");
  auto *c = static_cast<Cursor *>(cursor);
  ++c->list->ended;
}

ZU_EXPORT void Zu_CallFuncByAddr(void *interp, void *function, void *result, ...) {
  check_interpreter(interp, "Zu_CallFuncByAddr");
  Function *fn = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_functions_lock);
    auto it = g_functions.find(function);
    if (it != g_functions.end()) fn = it->second.get();
  }
  if (fn == nullptr) {
    std::fprintf(stderr, "zu: call of unknown script function %p\n", function);
    std::abort();
  }
  const std::string &proto = fn->prototype;
  std::vector<zu::Value> args;
  va_list ap;
  va_start(ap, result);
  for (std::size_t k = 2; k < proto.size(); ++k) {
    zu::Value v;
    v.type = proto[k];
    switch (proto[k]) {
      case 'i': v.i = va_arg(ap, int); break;
      case 'd': v.d = va_arg(ap, double); break;
      case 's': {
        const char *s = va_arg(ap, const char *);
        v.p = const_cast<char *>(s);
        if (s) v.s = s;
        break;
      }
      default: v.p = va_arg(ap, void *); break;
    }
    args.push_back(std::move(v));
  }
  va_end(ap);
  zu::Value out;
  out.type = proto.empty() ? 'v' : proto[0];
  ++fn->calls;
  fn->body(args, out);
  if (result != nullptr) {
    switch (out.type) {
      case 'd': std::memcpy(result, &out.d, sizeof out.d); break;
      case 'i': std::memcpy(result, &out.i, sizeof out.i); break;
      case 'p': std::memcpy(result, &out.p, sizeof out.p); break;
      default: break;
    }
  }
}

}  // extern "C"
