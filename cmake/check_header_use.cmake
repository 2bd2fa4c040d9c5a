# cmake -DROOT=<source tree> -DSUBSYSTEMS=<name>,<name>,... [-DEXPECTED=<file>]
#       -P check_header_use.cmake
#
# Checks that no file includes another subsystem's internal headers.  A file
# belongs to the subsystem of its top directory; of another subsystem it may
# include only
#   - a public header (qel_*.h) and the subsystem's services.h;
#   - of the foundation, also its named headers (report.h, worker_frame.h,
#     ...), that is every header not named internal*;
#   - a header under a host/ directory, from a host/ directory only (the
#     wrappers use the foundation's host frame);
#   - a header under a tests/ directory, from a tests/ directory only.
# The platform, below the foundation, includes no header of a subsystem or
# of the tests' support (testing/).  No include may climb out of its
# directory with "..", which would go around the include views of the build.
# Every file breaking a rule is listed.
#
# With EXPECTED, the check is itself checked: it succeeds only when the
# violations it finds are exactly the lines of that file (see
# layering_fixture/).
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED ROOT OR NOT DEFINED SUBSYSTEMS)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -DSUBSYSTEMS=<name>,... -P check_header_use.cmake")
endif()

string(REPLACE "," ";" subsystems "${SUBSYSTEMS}")
set(scanned ${subsystems} platform testing include bench examples)

set(violations 0)
set(found "")
foreach(top ${scanned})
  if(NOT IS_DIRECTORY ${ROOT}/${top})
    continue()
  endif()
  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${top}/*.h ${ROOT}/${top}/*.hpp
    ${ROOT}/${top}/*.cpp ${ROOT}/${top}/*.c ${ROOT}/${top}/*.inc)
  list(SORT files)
  foreach(file ${files})
    set(in_host FALSE)
    set(in_tests FALSE)
    if(file MATCHES "(^|/)host/")
      set(in_host TRUE)
    endif()
    if(file MATCHES "(^|/)tests/" OR top STREQUAL "testing")
      set(in_tests TRUE)
    endif()
    file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      set(why "")
      string(REGEX REPLACE "/.*" "" owner "${header}")
      get_filename_component(name "${header}" NAME)
      if(header MATCHES "(^|/)\\.\\.(/|$)")
        set(why "climbs out of its directory")
      elseif(top STREQUAL "platform" AND (owner IN_LIST subsystems OR owner STREQUAL "testing")
             AND header MATCHES "/")
        set(why "is above the platform, which includes nothing above it")
      elseif(owner IN_LIST subsystems AND NOT owner STREQUAL top AND header MATCHES "/")
        if(name MATCHES "^qel_.*\\.h$" OR header STREQUAL "${owner}/services.h")
          # A public header or the services header.
        elseif(header MATCHES "/host/")
          if(NOT in_host)
            set(why "is a header of the host binding, for host/ files only")
          endif()
        elseif(header MATCHES "/tests/")
          if(NOT in_tests)
            set(why "is a header of the tests, for tests/ files only")
          endif()
        elseif(NOT owner STREQUAL "foundation" OR name MATCHES "^internal")
          set(why "is internal to ${owner} (include ${owner}/services.h)")
        endif()
      endif()
      if(why)
        set(report "${file}: includes \"${header}\", which ${why}")
        message("${report}")
        list(APPEND found "${report}")
        math(EXPR violations "${violations} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(DEFINED EXPECTED)
  file(STRINGS ${EXPECTED} expected)
  list(SORT found)
  list(SORT expected)
  if(NOT found STREQUAL expected)
    string(REPLACE ";" "\n" expected_text "${expected}")
    message(FATAL_ERROR "The check found other violations than these:\n${expected_text}")
  endif()
  message("The check finds exactly the ${violations} expected violations")
  return()
endif()
if(violations GREATER 0)
  message(FATAL_ERROR "${violations} include(s) against the layering")
endif()
message("No file includes another subsystem's internal headers, and the platform nothing above it")
