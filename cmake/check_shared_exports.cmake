# cmake -DLIBRARY=<libqel.so> -DSOURCE_DIR=<source tree> -DC_COMPILER=<cc>
#       -DNM=<nm> -DREADELF=<readelf> -DSONAME=<libqel.so.N>
#       -DWORK_DIR=<scratch directory> -P check_shared_exports.cmake
#
# Fails unless the shared core exports exactly the routines that the
# public headers (include/qel.h and what it includes) declare, and
# xerbla_, LAPACK's error hook, which the library takes over; and unless
# its SONAME is the one given.  The declared names are read from the
# headers as the C compiler preprocesses them: every statement outside
# braces that is not a typedef and has a name followed by "(" declares a
# routine.
cmake_minimum_required(VERSION 3.25)
foreach(var LIBRARY SOURCE_DIR C_COMPILER NM READELF SONAME WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_shared_exports.cmake: ${var} is not given")
  endif()
endforeach()

file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/public_headers.c "#include \"qel.h\"\n")
execute_process(COMMAND ${C_COMPILER} -E -I${SOURCE_DIR}/include -I${SOURCE_DIR} ${WORK_DIR}/public_headers.c
  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "preprocessing qel.h failed: ${err}")
endif()

# Only the text that comes from the source tree (not the system's headers).
# Semicolons and brackets would split or group a CMake list: they are
# replaced first.
string(REPLACE ";" "<semicolon>" text "${text}")
string(REPLACE "[" "<open>" text "${text}")
string(REPLACE "]" "<close>" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
set(ours "")
set(in_tree FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^# [0-9]+ \"([^\"]*)\"")
    string(FIND "${CMAKE_MATCH_1}" "${SOURCE_DIR}/" at)
    if(at EQUAL 0)
      set(in_tree TRUE)
    else()
      set(in_tree FALSE)
    endif()
  elseif(in_tree AND NOT line MATCHES "^[ \t]*#")
    # (#pragma lines, from QEL_PUBLIC_BEGIN and QEL_PUBLIC_END, are left out)
    string(APPEND ours " ${line}")
  endif()
endforeach()
# Struct and enum bodies go, innermost first.
while(TRUE)
  string(REGEX REPLACE "{[^{}]*}" "" stripped "${ours}")
  if(stripped STREQUAL ours)
    break()
  endif()
  set(ours "${stripped}")
endwhile()
string(REPLACE "<semicolon>" ";" statements "${ours}")
set(declared "")
foreach(statement IN LISTS statements)
  string(STRIP "${statement}" statement)
  if(statement STREQUAL "" OR statement MATCHES "^typedef[ \t]")
    continue()
  endif()
  if(statement MATCHES "([A-Za-z_][A-Za-z0-9_]*)[ \t]*\\(")
    list(APPEND declared ${CMAKE_MATCH_1})
  endif()
endforeach()
list(REMOVE_DUPLICATES declared)
list(LENGTH declared count)
if(count LESS 300)
  message(FATAL_ERROR "only ${count} routines read from the public headers: the reader is broken")
endif()
set(expected ${declared} xerbla_)
list(SORT expected)

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} RESULT_VARIABLE rc OUTPUT_VARIABLE dump ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} -D ${LIBRARY} failed: ${err}")
endif()
string(REPLACE "\n" ";" lines "${dump}")
set(exported "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] ([^ @]+)")
    list(APPEND exported ${CMAKE_MATCH_1})
  endif()
endforeach()
list(SORT exported)

set(problems "")
foreach(name IN LISTS expected)
  if(NOT name IN_LIST exported)
    string(APPEND problems "\n  not exported: ${name}")
  endif()
endforeach()
foreach(name IN LISTS exported)
  if(NOT name IN_LIST expected)
    string(APPEND problems "\n  exported but not public: ${name}")
  endif()
endforeach()

execute_process(COMMAND ${READELF} -d ${LIBRARY} RESULT_VARIABLE rc OUTPUT_VARIABLE dynamic ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${READELF} -d ${LIBRARY} failed: ${err}")
endif()
if(NOT dynamic MATCHES "\\(SONAME\\)[^\n]*\\[${SONAME}\\]")
  string(APPEND problems "\n  SONAME is not ${SONAME}")
endif()

if(problems)
  message(FATAL_ERROR "${LIBRARY}:${problems}")
endif()
list(LENGTH exported n)
message("${LIBRARY} (${SONAME}) exports the ${count} public routines and xerbla_ (${n} names)")
