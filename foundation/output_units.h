// The unit table behind the by-reference workers' output: which unit
// numbers exist, which are connected, and to what.  Unit operations are
// serialised by the table's own I/O lock; attaching a file to a free unit
// (finding the unit and connecting it) is serialised by the attach lock.
// Both locks are recursive, so a holder may call code that takes them again
// (a report made under the attach lock may run a handler that attaches).
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

#include "foundation/worker.h"

namespace qel {

// Answers whether `unit` exists and whether something is connected to it;
// false when the question cannot be answered.
bool qel_unit_inquire(int unit, bool *exists, bool *connected);

// Connects the file named by the `length` characters at `name` to an
// existing unit that is not connected, in mode 0 (read an existing file),
// 1 (write) or 2 (append); false on failure (the name's copy that the open
// needs could not be allocated included).
bool qel_unit_open(int unit, const char *name, std::size_t length, int mode);

// Disconnects `unit`: true for a unit that exists and either holds no file
// or whose file closes cleanly.  The preconnected units 0, 5 and 6 stay
// connected to their standard streams.
bool qel_unit_close(int unit);

// Writes `length` characters and a newline as one line on `unit`: 6 the
// standard output, 0 the standard error, a unit with a file attached for
// writing that file.  Any other unit writes nothing.
void qel_unit_write_line(int unit, const char *text, std::size_t length);

// Flushes the standard streams and closes every attached file.
void qel_unit_close_all();

// The process-wide lock held by x04acy while it attaches a file.
std::recursive_mutex &qel_attach_lock();

}  // namespace qel
