// The argument kinds of a routine as an export's wrapper copies them: one
// letter per parameter, in order: 'd' a double, 'r' the error record, 'w'
// any other word (an integer, an enum value, a pointer).  Tests compare it
// with the chapter's table of exports.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "foundation/qel_foundation.h"
#include "testing/script_handler.h"

namespace qel::testing {

template <class T>
constexpr char argument_kind() {
  if constexpr (std::is_same_v<T, double>) return 'd';
  if constexpr (std::is_same_v<T, QelErrorRecord *>) return 'r';
  if constexpr (std::is_integral_v<T> || std::is_pointer_v<T>) return 'w';
  return '?';
}

template <class F>
struct ParameterKinds;
template <class R, class... A>
struct ParameterKinds<R (*)(A...)> {
  static std::string get() { return std::string{argument_kind<A>()...}; }
};

template <auto Fn>
std::string kinds() {
  return ParameterKinds<decltype(Fn)>::get();
}

// Calls the export of `routine`, whose argument kinds are `argument_kinds`,
// with every word 0, every double 0 and a record whose handler is a script
// function: the routine must report once, under its own name, to the
// script's handler, and the record must hold that handler again afterwards.
inline void expect_report_through_script(zu::Library &lib, const std::string &routine,
                                         const std::string &argument_kinds) {
  SCOPED_TRACE(routine);
  ScriptHandler handler;
  QelErrorRecord rec{};
  rec.handler = handler.as<QelErrorHandler>();
  zu::ArgList args;
  for (char kind : argument_kinds) {
    if (kind == 'd') args.f64(0.0);
    if (kind == 'w') args.ptr(nullptr);
    if (kind == 'r') args.ptr(&rec);
  }
  lib.call<void>((routine + "_zudl").c_str(), args);
  EXPECT_EQ(args.read(), static_cast<int>(argument_kinds.size()));
  ASSERT_EQ(handler.calls.size(), 1u);
  EXPECT_EQ(handler.calls[0].second, routine);
  EXPECT_EQ(handler.calls[0].first, rec.code);
  EXPECT_EQ(rec.handler, handler.as<QelErrorHandler>());
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
}

}  // namespace qel::testing
