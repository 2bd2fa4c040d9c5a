// Services of the operating system that the library reaches only through
// this layer, so that the rest of the code stays portable C++.
#pragma once

#include <cstddef>

namespace qel::platform {

// Calendar time in whole seconds since 1970-01-01 00:00 UTC; false when the
// clock cannot be read.
bool calendar_seconds(long long *seconds);

// Processor time used by the process (kernel and user), in 100-nanosecond
// units; false when the system cannot tell.
bool process_time_ticks(long long *ticks);

// Local date and time, all fields taken at one instant.
struct LocalTime {
  int year, month, day, hour, minute, second, millisecond;
};
bool local_time(LocalTime *t);

// Test seam: while set, the three clock queries above report failure.
void set_clock_failure(bool fail);

}  // namespace qel::platform

namespace qel::platform {

// Appends `size` bytes of `text` to the file `name`, opened for appending
// without following a symbolic link in its last component and created
// with owner-only permissions when absent.  Returns -1 when the file cannot
// be opened (nothing written), else 0 when the text was written and the
// file closed, or -2 when a write or the close failed.
int append_private_file(const char *name, const char *text, std::size_t size);

}  // namespace qel::platform
