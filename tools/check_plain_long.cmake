# cmake -DROOT=<source tree> -DDIRS=<dir>,<dir>,... [-DEXPECTED=<file>]
#       -P check_plain_long.cmake
#
# Keeps the type `long` out of the library's code: it has 64 bits on Linux
# and 32 on Windows, so a size, an offset, a count or a widened product held
# in it means something else on each platform.  Such values are
# std::int64_t (or std::ptrdiff_t for an address offset), and a "%ld"
# template takes std::int64_t.  The check reads every C and C++ file under
# the named directories, except those under a tests/ directory, and lists
# each line on which the word `long` appears in code, outside comments,
# string and character literals, other than in `long long` and
# `long double`.  It fails when it lists any.
#
# With EXPECTED, the check is itself checked: it succeeds only when the
# lines it lists ("<file>:<line>", relative to ROOT) are exactly those of
# that file (see check_plain_long_fixture/).
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED ROOT OR NOT DEFINED DIRS)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -DDIRS=<dir>,... [-DEXPECTED=<file>] -P check_plain_long.cmake")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/code_text.cmake)

set(word_long "(^|[^A-Za-z0-9_])long([^A-Za-z0-9_]|$)")

source_files(${ROOT} "${DIRS}" files)
set(found "")
foreach(file ${files})
  source_lines(${ROOT}/${file} lines)
  if(NOT lines MATCHES "${word_long}")
    continue()
  endif()
  set(number 0)
  set(in_block FALSE)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    # Lines without the word or a comment mark change nothing.
    if(NOT line MATCHES "long|/\\*|\\*/")
      continue()
    endif()
    code_of("${line}" ${in_block} code in_block)
    string(REGEX REPLACE "(^|[^A-Za-z0-9_])long[ \t]+(long|double)([^A-Za-z0-9_]|$)" "\\1 \\3" code "${code}")
    if(code MATCHES "${word_long}")
      shown_line("${line}" shown)
      list(APPEND found "${file}:${number}")
      message("${file}:${number}: ${shown}")
    endif()
  endforeach()
endforeach()

list(LENGTH found count)
if(DEFINED EXPECTED)
  file(STRINGS ${EXPECTED} expected)
  if(NOT "${found}" STREQUAL "${expected}")
    message(FATAL_ERROR "the check found\n  ${found}\nbut should have found\n  ${expected}")
  endif()
  message("the check finds exactly the ${count} expected lines")
elseif(count GREATER 0)
  message(FATAL_ERROR "${count} line(s) use the type long: hold sizes, offsets, counts and widened products in "
    "std::int64_t (std::ptrdiff_t for an address offset); a \"%ld\" template takes std::int64_t")
endif()
