# Install rules (cmake --install <build> --prefix <dir>):
#
#   component qel_development: the public headers under include/qel/ (a
#     program includes "qel.h"), the numerical core lib/libqel.a and the
#     CMake package lib/cmake/QEL, so that find_package(QEL) gives QEL::qel;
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
install(EXPORT QELTargets NAMESPACE QEL:: DESTINATION ${QEL_PACKAGE_DIR}
  COMPONENT qel_development)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/QELConfig.cmake DESTINATION ${QEL_PACKAGE_DIR}
  COMPONENT qel_development)

install(TARGETS libqel.dl LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT qel_host)
