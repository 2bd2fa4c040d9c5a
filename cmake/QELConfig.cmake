# find_package(QEL) gives the imported target QEL::qel: the static library
# libqel.a, its headers (a program includes "qel.h") and what it links with,
# the system's BLAS and LAPACK (Debian: libblas-dev, liblapack-dev).  The
# library is C++; a C program's project enables CXX too, so that it is
# linked with the C++ runtime.
get_property(qel_languages GLOBAL PROPERTY ENABLED_LANGUAGES)
if(NOT CXX IN_LIST qel_languages)
  set(QEL_FOUND FALSE)
  set(QEL_NOT_FOUND_MESSAGE "QEL is a C++ library: enable CXX in the project, as in project(app C CXX)")
  unset(qel_languages)
  return()
endif()
unset(qel_languages)

include(${CMAKE_CURRENT_LIST_DIR}/QELTargets.cmake)

# The libraries QEL::qel links by name must be there to link with.
get_target_property(qel_linked QEL::qel INTERFACE_LINK_LIBRARIES)
foreach(qel_library ${qel_linked})
  if(TARGET ${qel_library} OR qel_library MATCHES "^\\$<")
    continue()  # installed with the library (the reference BLAS and LAPACK)
  endif()
  find_library(QEL_LIBRARY_${qel_library} ${qel_library})
  if(NOT QEL_LIBRARY_${qel_library})
    set(QEL_FOUND FALSE)
    set(QEL_NOT_FOUND_MESSAGE "QEL links with lib${qel_library}, which is not installed")
  endif()
endforeach()
unset(qel_linked)
unset(qel_library)
