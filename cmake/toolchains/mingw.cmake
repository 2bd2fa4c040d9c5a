# What the two mingw-w64 toolchains share; QEL_MINGW_TRIPLE names the target.
set(CMAKE_SYSTEM_NAME Windows)
if(QEL_MINGW_TRIPLE MATCHES "^x86_64")
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
else()
  set(CMAKE_SYSTEM_PROCESSOR x86)
endif()
set(CMAKE_C_COMPILER ${QEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_Fortran_COMPILER ${QEL_MINGW_TRIPLE}-gfortran-posix)
set(CMAKE_RC_COMPILER ${QEL_MINGW_TRIPLE}-windres)
set(CMAKE_C_FLAGS_INIT "${QEL_MINGW_ARCH_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${QEL_MINGW_ARCH_FLAGS}")
set(CMAKE_Fortran_FLAGS_INIT "${QEL_MINGW_ARCH_FLAGS}")
# The C, C++ and Fortran runtimes and winpthread are linked statically, so
# that a program or DLL needs only the system's own DLLs (and the host's).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
set(CMAKE_FIND_ROOT_PATH /usr/${QEL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The programs run under wine (see cmake/windows.cmake): the 64-bit ones
# under wine64, the 32-bit ones under the 32-bit loader of Debian's wine32.
# Debian keeps both loaders outside the PATH.
if(QEL_MINGW_TRIPLE MATCHES "^x86_64")
  find_program(QEL_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_program(QEL_WINE64 NAMES wine64 NO_CMAKE_FIND_ROOT_PATH)
else()
  find_program(QEL_WINE32 NAMES wine PATHS /usr/lib/wine NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
endif()
