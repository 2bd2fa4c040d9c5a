# 32-bit Windows with Debian's mingw-w64 cross compilers (posix threads),
# doubles in SSE2 as on the 64-bit builds.  The programs run under Debian's
# wine32 where the kernel runs 32-bit programs (see cmake/windows.cmake).
set(QEL_MINGW_TRIPLE i686-w64-mingw32)
set(QEL_MINGW_ARCH_FLAGS "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
