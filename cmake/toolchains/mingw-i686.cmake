# 32-bit Windows with Debian's mingw-w64 cross compilers (posix threads),
# doubles in SSE2 as on the 64-bit builds.  Nothing here runs 32-bit Windows
# programs: this build compiles and links, and its exports are checked.
set(QEL_MINGW_TRIPLE i686-w64-mingw32)
set(QEL_MINGW_ARCH_FLAGS "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
