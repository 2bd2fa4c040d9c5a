// Copies of the upper-casing helper.
#include "basicstats/internal.h"

namespace qel {
namespace {

char upper_letter(char c) { return c >= 'a' ? static_cast<char>(c - 32) : c; }  // upper-letter

static inline const char *names_upper_letter(const char *const *names,
                                              int i) {  // upper-letter
  return names[i];
}

char declared_upper_letter(char c);

}  // namespace

char qel_letter_of(const char *text) {
  const char c = qel_upper_letter(text);
  return upper_letter(c);
}

}  // namespace qel
