// The library's standard output and standard error streams, and the console
// that the library gives them when the host process has none.
//
// On Windows the system is asked for a console (AllocConsole), which it
// refuses when the process already has one.  On Linux the process always
// has its standard streams, so the request is refused there: the library's
// streams stay the process's standard output and standard error.  The
// once-only guard and the console flag behave the same on both.
#pragma once

#include <cstdio>

namespace qel::platform {

// The streams on which the library writes what goes to standard output and
// standard error.
std::FILE *library_stdout();
std::FILE *library_stderr();

// Makes the console once per process: the first caller asks the system for
// a console (and, when one is made, points both library streams at it,
// unbuffered); concurrent first callers wait until that is done; every call
// after the first returns at once.  The console flag is set by the first
// call whether or not a console was made.
void ensure_console();

// The console flag: clear until the first ensure_console() call.
bool console_flag();

// Test seams: the number of times the system was asked for a console since
// the last reset, and a reset that clears the flag and the count.
int console_requests();
void reset_console_for_tests();

}  // namespace qel::platform
