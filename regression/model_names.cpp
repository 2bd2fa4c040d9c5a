// The names of the model selection routines travel to their workers as
// fixed-width character fields and come back as the caller's own pointers.
#include <cstring>

#include "foundation/argument_checks.h"
#include "regression/internal_selection.h"

namespace qel {

// Gives a blank for a nonpositive length, without reading text; otherwise the letter that
// qel_upper_letter takes from text.
char qel_option_letter(const char *text, int length) {
  return length > 0 ? qel_upper_letter(text) : ' ';
}

// Width is the longest name plus one byte for the terminator. A null name counts as length 0, so m
// = 0 gives 1. For example, "ab" and "xyz" give 4.
std::size_t qel_name_field_width(int m, const char *const names[]) {
  std::size_t longest = 0;
  for (int j = 0; j < m; ++j) {
    const std::size_t length = names[j] != nullptr ? std::strlen(names[j]) : 0;
    if (length > longest) longest = length;
  }
  return longest + 1;
}

// Fields lie back to back, width bytes each. Zero-filling first and copying at most width-1 bytes
// means every field ends in a zero. A longer name is cut short, and a null name leaves an empty
// field.
void qel_names_to_fields(std::ptrdiff_t count, const char *const names[], std::size_t width, char *fields) {
  for (std::ptrdiff_t j = 0; j < count; ++j) {
    char *field = fields + j * static_cast<std::ptrdiff_t>(width);
    std::memset(field, 0, width);
    if (names[j] != nullptr) std::strncpy(field, names[j], width - 1);
  }
}

// The field's text ends at its first zero, or at width if it has none. A name matches only with
// exactly that length, so "ab" does not match "abc". Equal strncmp guarantees names[j] has length
// bytes before names[j][length] is read. Gives null when nothing matches.
const char *qel_name_pointer(const char *field, std::size_t width, int m, const char *const names[]) {
  const void *end = std::memchr(field, '\0', width);
  const std::size_t length = end != nullptr ? static_cast<std::size_t>(static_cast<const char *>(end) - field) : width;
  for (int j = 0; j < m; ++j) {
    if (names[j] != nullptr && std::strncmp(names[j], field, length) == 0 && names[j][length] == '\0')
      return names[j];
  }
  return nullptr;
}

}  // namespace qel
