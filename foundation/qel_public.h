/*
 * QEL_PUBLIC_BEGIN and QEL_PUBLIC_END enclose the declarations of the
 * public routines in every public header.  The library is compiled with
 * hidden visibility; the routines declared between the two keep the
 * default one, so that the shared core libqel.so exports them and nothing
 * else.  Windows DLLs take their exports from a list instead, and the
 * static library is unaffected.
 */
#pragma once

#if defined(__GNUC__) && !defined(_WIN32)
#define QEL_PUBLIC_BEGIN _Pragma("GCC visibility push(default)")
#define QEL_PUBLIC_END _Pragma("GCC visibility pop")
#else
#define QEL_PUBLIC_BEGIN
#define QEL_PUBLIC_END
#endif
