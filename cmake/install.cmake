# Install rules (cmake --install <build> --prefix <dir>):
#
#   component qel_development: the public headers under include/qel/ (a
#     program includes "qel.h"), the numerical core as lib/libqel.a and as
#     the shared lib/libqel.so (with its SONAME link libqel.so.1), the CMake
#     package lib/cmake/QEL, so that find_package(QEL) gives QEL::qel (static)
#     and QEL::qel_shared, and lib/pkgconfig/qel.pc for pkg-config;
#   component qel_host: lib/libqel.dl, the library the host loads (the host
#     brings its package interface; the stand-in libzu.so is not installed).
#
# The public headers are include/qel.h and every header it includes: the
# subsystems' qel_*.h and the foundation's headers of codes and enum values
# that those include.  The test QelPackage.ExamplesFromInstalledTree compiles
# qel.h from an installed tree, so a header missing here shows there.
#
# A Windows build installs libqel.dl alone: the numerical core with the
# reference BLAS and LAPACK built into it is not offered as a package there.
if(WIN32)
  install(TARGETS libqel.dl RUNTIME DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT qel_host)
  return()
endif()

set(QEL_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/QEL)

install(FILES ${PROJECT_SOURCE_DIR}/include/qel.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qel COMPONENT qel_development)
get_property(qel_installed_subsystems GLOBAL PROPERTY QEL_SUBSYSTEMS)
set(qel_public_headers foundation/error_codes.h foundation/error_list.h
  foundation/routine_code_list.h foundation/enum_values.h foundation/enum_value_list.h)
foreach(dir ${qel_installed_subsystems})
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/${dir}/qel_*.h)
  list(FILTER headers EXCLUDE REGEX "(^|/)tests/")
  list(APPEND qel_public_headers ${headers})
endforeach()
foreach(header ${qel_public_headers})
  get_filename_component(subdir ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${header}
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qel/${subdir} COMPONENT qel_development)
endforeach()

install(TARGETS qel EXPORT QELTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT qel_development)
if(QEL_REFERENCE_BLAS_LAPACK)
  # The reference BLAS and LAPACK that the numerical core carries.
  install(TARGETS ${QEL_BLAS_LAPACK} EXPORT QELTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT qel_development)
endif()
install(TARGETS qel_shared EXPORT QELTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT qel_development
  NAMELINK_COMPONENT qel_development)
install(EXPORT QELTargets NAMESPACE QEL:: DESTINATION ${QEL_PACKAGE_DIR}
  COMPONENT qel_development)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/QELConfig.cmake DESTINATION ${QEL_PACKAGE_DIR}
  COMPONENT qel_development)

install(TARGETS libqel.dl LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT qel_host)

# BLAS and LAPACK for qel.pc's static link: Debian's libraries, or in a
# build with the reference routines the two archives installed beside
# libqel.a and the Fortran runtime they need.
if(QEL_REFERENCE_BLAS_LAPACK)
  set(qel_pc_blas_lapack)
  foreach(lib ${QEL_BLAS_LAPACK})
    list(APPEND qel_pc_blas_lapack -l${lib})
  endforeach()
  foreach(lib gfortran quadmath)
    if(lib IN_LIST CMAKE_Fortran_IMPLICIT_LINK_LIBRARIES)
      list(APPEND qel_pc_blas_lapack -l${lib})
    endif()
  endforeach()
else()
  set(qel_pc_blas_lapack -llapack -lblas)
endif()
list(JOIN qel_pc_blas_lapack " " qel_pc_blas_lapack)
set(qel_pc_static_libs "-Wl,-Bdynamic -Wl,-u,xerbla_ ${qel_pc_blas_lapack} -lstdc++ -lm")
# pkg-config: `pkg-config --cflags --libs qel` links the shared core;
# `--static` adds what libqel.a needs besides: BLAS, LAPACK, the C++
# runtime, and xerbla_ pulled from the archive ahead of LAPACK's own.  A
# link that takes the archive puts -Wl,-Bstatic before the flags (see
# README); the private flags start with -Wl,-Bdynamic, so that everything
# after libqel.a is linked as usual.  The prefix is found from the file's
# own place, so that the installed tree may move.
file(RELATIVE_PATH qel_pc_prefix /qel_root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /qel_root)
string(REGEX REPLACE "/$" "" qel_pc_prefix "${qel_pc_prefix}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/qel.pc.in ${PROJECT_BINARY_DIR}/qel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/qel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT qel_development)
