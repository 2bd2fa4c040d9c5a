# The library's subsystems as separate libraries that may use only what the
# table in the top-level CMakeLists.txt allows.
#
# qel_subsystem(<name> [USES <subsystem>...] [LIBS <library>...]) makes the
# object library qel_<name> from every .cpp below <name>/ outside tests/ and
# host/ directories (found again at every build, so that a new file needs no
# edit here), declaring with target_link_libraries the subsystems it may use
# and the external libraries it calls; files under host/ go to the host
# library, tests to <name>_tests.  A subsystem whose directory does not
# exist yet is left out, and so is its name where another subsystem uses it;
# one with headers only is an interface library.
#
# How the layering is enforced:
# - Includes: each subsystem's view is a directory of the build tree that
#   holds one symbolic link, <name> -> the source directory.  qel_<name> is
#   compiled with its own view and, through target_link_libraries, with the
#   views of what it may use, never with the source root;
#   the platform's view holds its headers without zu/.  An
#   include of a subsystem it may not use finds no file.
# - Calls: qel_<name>_link_check is a shared object made of the objects of
#   qel_<name> and of what it may use, with the external libraries those
#   declare, linked with --no-undefined: a call into a subsystem it may not
#   use (or into the host stand-in) is an undefined reference.  libqel.dl,
#   linked the same way, is the host library's check.
# - qel_layering_include_matrix() proves at configure time that the views
#   let exactly the allowed includes through; the tests Layering.* check the
#   link checks, the rule on internal headers and the rule that the platform
#   includes nothing above it (cmake/check_header_use.cmake).

set(QEL_LAYER_DIR ${PROJECT_BINARY_DIR}/layers)

function(qel_layer_view name)
  file(MAKE_DIRECTORY ${QEL_LAYER_DIR}/${name})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${name} ${QEL_LAYER_DIR}/${name}/${name} SYMBOLIC)
endfunction()

# The platform's view: its own headers, not those of the host stand-in
# (zu/).
function(qel_platform_view)
  file(MAKE_DIRECTORY ${QEL_LAYER_DIR}/platform/platform)
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/platform
    ${PROJECT_SOURCE_DIR}/platform/*.h)
  foreach(h ${headers})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/platform/${h} ${QEL_LAYER_DIR}/platform/platform/${h} SYMBOLIC)
  endforeach()
endfunction()

function(qel_subsystem name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "USES;LIBS")
  # What it may use.  The line names all of it: what a used subsystem uses
  # must be named too, so that the table can be read line by line.
  get_property(declared GLOBAL PROPERTY QEL_SUBSYSTEMS_DECLARED)
  foreach(dep ${arg_USES})
    if(NOT dep IN_LIST declared)
      message(FATAL_ERROR "Subsystem ${name} uses ${dep}, which is not declared before it")
    endif()
    get_property(dep_uses GLOBAL PROPERTY QEL_USES_${dep})
    foreach(indirect ${dep_uses})
      if(NOT indirect IN_LIST arg_USES)
        message(FATAL_ERROR "Subsystem ${name} uses ${dep}, which uses ${indirect}: name ${indirect} too")
      endif()
    endforeach()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY QEL_SUBSYSTEMS_DECLARED ${name})
  set_property(GLOBAL PROPERTY QEL_USES_${name} ${arg_USES})
  if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${name})
    return()
  endif()
  # The libraries outside the tree that the subsystems call, for whatever
  # links the library.
  foreach(lib ${arg_LIBS})
    get_property(external GLOBAL PROPERTY QEL_EXTERNAL_LIBRARIES)
    if(NOT lib IN_LIST external AND NOT TARGET ${lib})
      set_property(GLOBAL APPEND PROPERTY QEL_EXTERNAL_LIBRARIES ${lib})
    endif()
  endforeach()
  # Of what it may use, what exists so far.
  get_property(present GLOBAL PROPERTY QEL_SUBSYSTEMS)
  set(used "")
  foreach(dep ${arg_USES})
    if(dep IN_LIST present)
      list(APPEND used ${dep})
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY QEL_PRESENT_USES_${name} ${used})
  set_property(GLOBAL APPEND PROPERTY QEL_SUBSYSTEMS ${name})

  # Paths relative to the subsystem, so that only its own tests/ and host/
  # directories count, wherever the checkout lives.
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/${name}
    ${PROJECT_SOURCE_DIR}/${name}/*.cpp)
  set(tests ${sources})
  set(host ${sources})
  list(FILTER sources EXCLUDE REGEX "(^|/)(tests|host)/")
  list(FILTER host INCLUDE REGEX "(^|/)host/")
  list(FILTER host EXCLUDE REGEX "(^|/)tests/")
  list(FILTER tests INCLUDE REGEX "(^|/)tests/(.*/)?[^/]*_test\\.cpp$")
  list(TRANSFORM sources PREPEND ${PROJECT_SOURCE_DIR}/${name}/)
  list(TRANSFORM host PREPEND ${PROJECT_SOURCE_DIR}/${name}/)
  list(TRANSFORM tests PREPEND ${PROJECT_SOURCE_DIR}/${name}/)
  set_property(GLOBAL APPEND PROPERTY QEL_HOST_SOURCES ${host})
  set_property(GLOBAL PROPERTY QEL_TESTS_${name} ${tests})

  qel_layer_view(${name})
  list(TRANSFORM used PREPEND qel_ OUTPUT_VARIABLE used_targets)
  if(sources)
    add_library(qel_${name} OBJECT ${sources})
    target_compile_options(qel_${name} PRIVATE ${QEL_WARNINGS})
    target_include_directories(qel_${name} PUBLIC ${QEL_LAYER_DIR}/${name})
    target_link_libraries(qel_${name} PUBLIC ${used_targets} ${arg_LIBS})
    set_property(GLOBAL APPEND PROPERTY QEL_OBJECT_LIBRARIES qel_${name})
    # The link check: this subsystem's objects with those of what it may use.
    set(objects qel_${name})
    foreach(dep ${used})
      get_target_property(type qel_${dep} TYPE)
      if(type STREQUAL "OBJECT_LIBRARY")
        list(APPEND objects qel_${dep})
      endif()
    endforeach()
    qel_link_check(qel_${name}_link_check ${objects})
  else()
    # Headers only, so far.
    add_library(qel_${name} INTERFACE)
    target_include_directories(qel_${name} INTERFACE ${QEL_LAYER_DIR}/${name})
    target_link_libraries(qel_${name} INTERFACE ${used_targets} ${arg_LIBS})
  endif()
endfunction()

# qel_link_check(<target> <object library>...): links the objects of the
# given object libraries, and the libraries they declare, into a shared
# object that may leave no symbol undefined.  Debug information is not
# written: the object serves only the check.
function(qel_link_check target)
  add_library(${target} SHARED ${PROJECT_SOURCE_DIR}/platform/empty.cpp)
  target_link_libraries(${target} PRIVATE ${ARGN})
  target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,--strip-debug)
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/link_checks)
endfunction()

# The host library: every host/ directory's wrappers, on every subsystem and
# the host stand-in; the only library that links zu.  It stays out of
# QEL_OBJECT_LIBRARIES, which lists the numerical core.
function(qel_host_library)
  get_property(host GLOBAL PROPERTY QEL_HOST_SOURCES)
  get_property(present GLOBAL PROPERTY QEL_SUBSYSTEMS)
  list(TRANSFORM present PREPEND qel_ OUTPUT_VARIABLE all)
  add_library(qel_host OBJECT ${host})
  target_compile_options(qel_host PRIVATE ${QEL_WARNINGS})
  target_link_libraries(qel_host PUBLIC ${all} zu)
endfunction()

# qel_layering_include_matrix(): at configure time, runs the preprocessor
# with the include path of each subsystem (and of the host library) on a file
# that includes every subsystem's services.h and the host stand-in's zu.h,
# and reads from the dependency list (-M -MG lists an include it cannot find
# as written, without a path) which includes were found, and where.  What
# the subsystem may use, itself included, must be found in its own view;
# everything else must be missing.  The matrix holds both kinds, so it can
# pass neither when every include fails nor when every include succeeds.
# (The foundation's view shows the host frame, foundation/host/zu_frame.h,
# but without zu.h it cannot be compiled outside the host library.)
function(qel_layering_include_matrix)
  get_property(present GLOBAL PROPERTY QEL_SUBSYSTEMS)
  set(dir ${PROJECT_BINARY_DIR}/layering_matrix)
  file(MAKE_DIRECTORY ${dir})
  set(headers "")
  set(probe "")
  foreach(used ${present})
    if(EXISTS ${PROJECT_SOURCE_DIR}/${used}/services.h)
      list(APPEND headers ${used}/services.h)
      string(APPEND probe "#include \"${used}/services.h\"\n")
    endif()
  endforeach()
  list(APPEND headers zu.h)
  string(APPEND probe "#include \"zu.h\"\n")
  file(WRITE ${dir}/probe.cpp "${probe}")
  set(found_count 0)
  set(missing_count 0)
  foreach(user ${present} host)
    if(user STREQUAL "host")
      set(views ${present})
      set(extra -I${PROJECT_SOURCE_DIR}/platform/zu)
    else()
      get_property(used GLOBAL PROPERTY QEL_PRESENT_USES_${user})
      set(views ${user} ${used})
      set(extra "")
    endif()
    set(flags "")
    foreach(v ${views} platform)
      list(APPEND flags -I${QEL_LAYER_DIR}/${v})
    endforeach()
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -M -MG ${flags} ${extra} ${dir}/probe.cpp
      RESULT_VARIABLE rc OUTPUT_VARIABLE deps ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "Layering: the include matrix of ${user} does not preprocess:\n${err}")
    endif()
    # One dependency per list element.
    string(REGEX REPLACE "[ \t\r\n\\]+" ";" deps "${deps}")
    foreach(h ${headers})
      string(REGEX REPLACE "/.*" "" owner ${h})
      if(h STREQUAL "zu.h")
        set(where ${PROJECT_SOURCE_DIR}/platform/zu/zu.h)
      else()
        set(where ${QEL_LAYER_DIR}/${owner}/${h})
      endif()
      if(user STREQUAL "host" OR owner IN_LIST views)
        if(NOT where IN_LIST deps)
          message(FATAL_ERROR "Layering: ${user} may include ${h}, but its include path does not find ${where}")
        endif()
        math(EXPR found_count "${found_count} + 1")
      else()
        if(NOT h IN_LIST deps)
          message(FATAL_ERROR "Layering: ${user} may not include ${h}, but its include path finds it")
        endif()
        math(EXPR missing_count "${missing_count} + 1")
      endif()
    endforeach()
  endforeach()
  message(STATUS "Layering: ${found_count} allowed includes found, ${missing_count} others refused")
endfunction()

# The tests of the layering (ctest -R Layering):
# - Layering.HeaderUse: no file includes another subsystem's internal
#   headers, and the platform includes no header of a subsystem or of the
#   tests' support; Layering.HeaderUseCheckFindsViolations: the same check on
#   layering_fixture/ finds exactly the violations planted there.
# - Layering.LinkCheckRefusesCallAcrossLayers: the link check of a probe
#   compiled as part of the support that calls a special function fails on
#   that call; Layering.LinkCheckAcceptsSameCallWithItsLayer: the same probe
#   linked with the special functions' objects as well succeeds, so the
#   refusal comes from the layering alone.  Both build a target of this
#   build tree (not built by default) and so run one at a time; their COST
#   starts them among the first, so that the tests that run one at a time
#   do not end the run.
function(qel_layering_tests)
  get_property(declared GLOBAL PROPERTY QEL_SUBSYSTEMS_DECLARED)
  string(REPLACE ";" "," declared "${declared}")
  add_test(NAME Layering.HeaderUse
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DSUBSYSTEMS=${declared}
      -P ${PROJECT_SOURCE_DIR}/cmake/check_header_use.cmake)
  add_test(NAME Layering.HeaderUseCheckFindsViolations
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR}/cmake/layering_fixture
      -DSUBSYSTEMS=${declared} -DEXPECTED=${PROJECT_SOURCE_DIR}/cmake/layering_fixture/expected.txt
      -P ${PROJECT_SOURCE_DIR}/cmake/check_header_use.cmake)

  add_library(qel_layering_probe OBJECT EXCLUDE_FROM_ALL
    ${PROJECT_SOURCE_DIR}/cmake/layering_probes/support_calls_log_gamma.cpp)
  target_compile_options(qel_layering_probe PRIVATE ${QEL_WARNINGS})
  target_link_libraries(qel_layering_probe PUBLIC qel_support)
  qel_link_check(qel_layering_probe_link_check qel_layering_probe qel_support qel_foundation)
  qel_link_check(qel_layering_probe_specfun_link_check qel_layering_probe qel_support qel_foundation
    qel_specfun)
  set_target_properties(qel_layering_probe_link_check qel_layering_probe_specfun_link_check
    PROPERTIES EXCLUDE_FROM_ALL ON)
  add_test(NAME Layering.LinkCheckRefusesCallAcrossLayers
    COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target qel_layering_probe_link_check)
  set_tests_properties(Layering.LinkCheckRefusesCallAcrossLayers PROPERTIES
    PASS_REGULAR_EXPRESSION "undefined reference to `qel::S14ABF\\(double const\\*, char\\*, int, int\\*\\)'"
    RESOURCE_LOCK qel_build_tree COST 500 LABELS build)
  add_test(NAME Layering.LinkCheckAcceptsSameCallWithItsLayer
    COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target qel_layering_probe_specfun_link_check)
  set_tests_properties(Layering.LinkCheckAcceptsSameCallWithItsLayer PROPERTIES
    RESOURCE_LOCK qel_build_tree COST 500 LABELS build)
endfunction()
