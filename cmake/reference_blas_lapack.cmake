# The reference BLAS and LAPACK built with the library, for the builds that
# cannot use Debian's libraries: Windows, which has no system copy, and
# 32-bit Linux, whose Debian libraries compute on the x87 unit where the
# library computes in SSE2 (their results would differ from every other
# build's in the last bits).  The routines the library calls and what they
# call are compiled from Debian's LAPACK source package
# (scripts/deps.sh --windows or --i386 unpacks it into build/lapack-source)
# with the build's gfortran and its flags.  The list of files is
# cmake/reference_blas_lapack_files.cmake, written by
# tools/gen_reference_blas_lapack_files.py.  LAPACK's xerbla is not among
# them: the library's own xerbla_ takes its reports.
#
# Sets QEL_BLAS_LAPACK to the two static libraries.

enable_language(Fortran)
set(QEL_LAPACK_SOURCE_DIR ${PROJECT_SOURCE_DIR}/build/lapack-source CACHE PATH
  "Debian's LAPACK source package, unpacked (scripts/deps.sh --windows or --i386)")
if(NOT EXISTS ${QEL_LAPACK_SOURCE_DIR}/SRC/dpotrf.f)
  message(FATAL_ERROR "No LAPACK source in ${QEL_LAPACK_SOURCE_DIR}: run scripts/deps.sh --windows "
    "(or --i386), or set QEL_LAPACK_SOURCE_DIR")
endif()
include(${PROJECT_SOURCE_DIR}/cmake/reference_blas_lapack_files.cmake)
list(TRANSFORM QEL_REFERENCE_BLAS_SOURCES PREPEND ${QEL_LAPACK_SOURCE_DIR}/)
list(TRANSFORM QEL_REFERENCE_LAPACK_SOURCES PREPEND ${QEL_LAPACK_SOURCE_DIR}/)
add_library(qel_reference_blas STATIC ${QEL_REFERENCE_BLAS_SOURCES})
add_library(qel_reference_lapack STATIC ${QEL_REFERENCE_LAPACK_SOURCES})
# The flags of LAPACK's own build with gfortran: optimised, and every local
# on the stack so that the routines may run on several threads at once.
foreach(lib qel_reference_blas qel_reference_lapack)
  target_compile_options(${lib} PRIVATE -O2 -frecursive)
  set_target_properties(${lib} PROPERTIES POSITION_INDEPENDENT_CODE ON
    Fortran_MODULE_DIRECTORY ${PROJECT_BINARY_DIR}/fortran_modules/${lib})
endforeach()
target_link_libraries(qel_reference_lapack PUBLIC qel_reference_blas)
set(QEL_BLAS_LAPACK qel_reference_lapack qel_reference_blas)
