// A script's error handler for the end-to-end tests: a script function
// registered with the stand-in host that a record names as its handler.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "zu.h"

namespace qel::testing {

// The script function (prototype v:sis: message, code, routine) remembers
// the code and the routine of each report it is called with.  It is
// unregistered when the object goes.
class ScriptHandler {
 public:
  ScriptHandler()
      : handle_(zu::register_function("v:sis", [this](const std::vector<zu::Value> &v, zu::Value &) {
          calls.push_back({v[1].i, v[2].s});
        })) {}
  ~ScriptHandler() { zu::unregister_function(handle_); }
  ScriptHandler(const ScriptHandler &) = delete;
  ScriptHandler &operator=(const ScriptHandler &) = delete;

  // The handle as a record's handler (QelErrorHandler).
  template <class Handler>
  Handler as() const {
    return reinterpret_cast<Handler>(handle_);
  }

  std::vector<std::pair<int, std::string>> calls;  // code and routine of each report

 private:
  void *handle_;
};

// One call through the host with a fresh record whose handler is a script
// function: `call(&record)` must report once, with `code` under the name
// `routine`, and leave the script's handler in the record; the host saw no
// wrong use of its interface.  Returns the record for the checks of its
// message.
template <class Record, class Call>
Record report_through_script(int code, const std::string &routine, Call call) {
  Record rec{};
  {
    ScriptHandler handler;
    using Handler = decltype(rec.handler);
    rec.handler = handler.as<Handler>();
    call(&rec);
    EXPECT_EQ(rec.handler, handler.as<Handler>()) << "the record holds the script's handler again";
    EXPECT_EQ(handler.calls.size(), 1u) << "reports";
    if (!handler.calls.empty()) {
      EXPECT_EQ(handler.calls[0], std::make_pair(code, routine));
    }
  }
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
  return rec;
}

}  // namespace qel::testing
