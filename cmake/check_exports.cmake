# cmake -DLIBRARY=<libqel.dl> -DEXPORT_LIST=<platform/libqel.def>
#       -DOBJDUMP=<objdump> -P check_exports.cmake
#
# Reads the export and import tables of a Windows build of libqel.dl
# (objdump -p) and fails unless
# - it exports exactly the names of the export list, undecorated (no
#   leading underscore, no @n suffix), on both architectures;
# - it imports from the system's own DLLs and the host's zu.dll alone: the
#   C++ and Fortran runtimes and the thread library are linked into it.
cmake_minimum_required(VERSION 3.25)
foreach(var LIBRARY EXPORT_LIST OBJDUMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_exports.cmake: ${var} is not given")
  endif()
endforeach()

file(STRINGS ${EXPORT_LIST} expected REGEX "^    [A-Za-z_]")
list(TRANSFORM expected STRIP)
list(SORT expected)

execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} RESULT_VARIABLE rc OUTPUT_VARIABLE dump ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${LIBRARY} failed: ${err}")
endif()
string(REPLACE "\n" ";" lines "${dump}")

# The export names follow "[Ordinal/Name Pointer] Table" as "[   n] name".
set(exported "")
set(in_names FALSE)
set(imports "")
foreach(line IN LISTS lines)
  if(line MATCHES "\\[Ordinal/Name Pointer\\] Table")
    set(in_names TRUE)
  elseif(in_names AND line MATCHES "^[ \t]*\\[ *[0-9]+\\] (.+)$")
    string(STRIP "${CMAKE_MATCH_1}" name)
    list(APPEND exported "${name}")
  elseif(in_names)
    set(in_names FALSE)
  endif()
  if(line MATCHES "^[ \t]*DLL Name: (.+)$")
    string(STRIP "${CMAKE_MATCH_1}" dll)
    list(APPEND imports "${dll}")
  endif()
endforeach()
list(SORT exported)

set(problems "")
foreach(name IN LISTS expected)
  if(NOT name IN_LIST exported)
    string(APPEND problems "missing export ${name}\n")
  endif()
endforeach()
foreach(name IN LISTS exported)
  if(NOT name IN_LIST expected)
    string(APPEND problems "unexpected export ${name}\n")
  endif()
endforeach()
set(allowed kernel32.dll msvcrt.dll advapi32.dll zu.dll)
foreach(dll IN LISTS imports)
  string(TOLOWER "${dll}" lower)
  if(NOT lower IN_LIST allowed)
    string(APPEND problems "imports from ${dll}\n")
  endif()
endforeach()
list(LENGTH exported count)
if(problems)
  message(FATAL_ERROR "${LIBRARY}:\n${problems}")
endif()
list(JOIN imports ", " import_text)
message(STATUS "${LIBRARY}: exactly the ${count} names of the export list; imports ${import_text}")
