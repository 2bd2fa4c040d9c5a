// <windows.h> for the tests' Windows code, without the min and max macros
// (which would break std::min and std::max in the test files compiled after
// it in the same unity batch) and without the parts of the API that no
// test uses.
#pragma once

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif
