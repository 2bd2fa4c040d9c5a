// Internal text services: the console, the library's standard streams,
// the measuring of non-blank text and ordinal suffixes.
#pragma once

#include <cstdio>

#include "foundation/qel_output.h"

namespace qel {

// The library's standard output and standard error streams.
std::FILE *qel_stdout();
std::FILE *qel_stderr();

// Gives the library's standard streams a console of their own when the
// process has none; runs once per process, later calls return at once.
void qel_ensure_console();

// 1-based positions of the first and last non-blank (non-space) characters
// among the first `length` characters of `text` (`length` 0: up to its
// NUL); both 0 when there is none.
void qel_nonblank_range(const char *text, int *first, int *last, int length);

// Stores "-st", "-nd", "-rd" or "-th" with its NUL (4 bytes) for n >= 1;
// leaves `suffix` alone for n < 1.  `length` (the caller's field, 3) is not
// read.
void qel_ordinal_suffix(int n, char *suffix, int length);

}  // namespace qel
