// The message table: 727 texts indexed by error code, generated from the one
// list in foundation/error_list.h.  Entries 0 to 725 are the code's name, a
// colon, a newline and the code's text; entry 726 is empty.
#pragma once

#include <array>

#include "foundation/error_codes.h"

namespace qel {

inline constexpr int kMessageTableSize = 727;

namespace detail {

// Builds the table from the list; a list whose numbers are not 0, 1, 2, ...
// in order does not compile.
consteval std::array<const char *, kMessageTableSize> build_message_table() {
  std::array<const char *, kMessageTableSize> table{};
  int next = 0;
#define QEL_ERROR(number, name, text)                            \
  if ((number) != next) throw "error codes out of order";        \
  table[next++] = #name ":\n" text;
#include "foundation/error_list.h"
#undef QEL_ERROR
  if (next != kMessageTableSize - 1) throw "the list does not fill the table";
  table[next] = "";
  return table;
}

}  // namespace detail

inline constexpr std::array<const char *, kMessageTableSize> kMessageTable =
    detail::build_message_table();

// The table text of `code`, or nullptr for a code outside 0 to 726.
const char *qel_message_text(int code);

}  // namespace qel
