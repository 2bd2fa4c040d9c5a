# What a build for Windows (mingw-w64) needs beyond the Linux one (BLAS
# and LAPACK: see cmake/reference_blas_lapack.cmake):
# - GoogleTest: built from the source Debian's libgtest-dev ships.
# - The tests and the demo run under wine (cmake/toolchains/wine-run.sh):
#   the 64-bit build's under wine64, the 32-bit build's under Debian's
#   32-bit loader (wine32) where the kernel runs 32-bit programs, which is
#   tried once here by running that loader.
# The programs and DLLs land in bin/ (libqel.dl in lib/), where the loader
# finds zu.dll beside the programs that import it.

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

if(QEL_BUILD_TESTS)
  # Its own install rules and its shared C runtime option are not wanted.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(QEL_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's source (Debian's libgtest-dev)")
  add_subdirectory(${QEL_GOOGLETEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # It names its targets GTest::gtest and the like itself.
endif()

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "AMD64" AND QEL_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/cmake/toolchains/wine-run.sh
    ${PROJECT_BINARY_DIR}/wineprefix ${QEL_WINE64})
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86" AND QEL_WINE32)
  # The 32-bit loader is itself a 32-bit program: where it starts, the
  # kernel runs 32-bit programs and the tests run under it.
  execute_process(COMMAND ${QEL_WINE32} --version RESULT_VARIABLE qel_wine32_rc OUTPUT_QUIET ERROR_QUIET)
  if(qel_wine32_rc EQUAL 0)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/cmake/toolchains/wine-run.sh
      ${PROJECT_BINARY_DIR}/wineprefix ${QEL_WINE32})
  else()
    message(STATUS "This kernel does not run 32-bit programs (${QEL_WINE32} does not start): "
      "the 32-bit Windows tests are built, not run")
  endif()
endif()
