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

set(word_long "(^|[^A-Za-z0-9_])long([^A-Za-z0-9_]|$)")
# The backslash of the sources, as the lines below carry it.
string(ASCII 1 esc)

# Code of one line with its comments and literals removed; `in_block` says
# whether a /* comment is open at its start, and is updated.  A literal or
# comment becomes one blank, so that it still separates words.
function(code_of line in_block out_code out_block)
  set(rest "${line}")
  set(code "")
  set(block ${in_block})
  while(NOT rest STREQUAL "")
    if(block)
      string(FIND "${rest}" "*/" end)
      if(end EQUAL -1)
        break()
      endif()
      math(EXPR end "${end} + 2")
      string(SUBSTRING "${rest}" ${end} -1 rest)
      string(APPEND code " ")
      set(block FALSE)
      continue()
    endif()
    if(rest MATCHES "^[^\"'/]+")
      string(APPEND code "${CMAKE_MATCH_0}")
      string(LENGTH "${CMAKE_MATCH_0}" n)
      string(SUBSTRING "${rest}" ${n} -1 rest)
    endif()
    if(rest MATCHES "^//")
      break()
    elseif(rest MATCHES "^/\\*")
      string(SUBSTRING "${rest}" 2 -1 rest)
      set(block TRUE)
    elseif(rest MATCHES "^/")
      string(APPEND code "/")
      string(SUBSTRING "${rest}" 1 -1 rest)
    elseif(rest MATCHES "^(\"([^\"${esc}]|${esc}.)*\"|'([^'${esc}]|${esc}.)*')")
      string(LENGTH "${CMAKE_MATCH_1}" n)
      string(SUBSTRING "${rest}" ${n} -1 rest)
      string(APPEND code " ")
    elseif(NOT rest STREQUAL "")
      # An unterminated literal (a continued string): the rest is text.
      break()
    endif()
  endwhile()
  set(${out_code} "${code}" PARENT_SCOPE)
  set(${out_block} ${block} PARENT_SCOPE)
endfunction()

string(REPLACE "," ";" dirs "${DIRS}")
set(found "")
foreach(dir ${dirs})
  if(NOT IS_DIRECTORY ${ROOT}/${dir})
    message(FATAL_ERROR "no directory ${ROOT}/${dir}")
  endif()
  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${dir}/*.h ${ROOT}/${dir}/*.hpp ${ROOT}/${dir}/*.cpp
    ${ROOT}/${dir}/*.c ${ROOT}/${dir}/*.inc)
  list(SORT files)
  foreach(file ${files})
    if(file MATCHES "(^|/)tests/")
      continue()
    endif()
    file(READ ${ROOT}/${file} text)
    if(NOT text MATCHES "${word_long}")
      continue()
    endif()
    # One list element per line: the characters that CMake's lists treat
    # specially play no part in the check (';', '[', ']'), or stand in for
    # themselves (a backslash, which escapes a quote in a literal).
    string(REPLACE ";" " " text "${text}")
    string(REPLACE "[" " " text "${text}")
    string(REPLACE "]" " " text "${text}")
    string(REPLACE "\\" "${esc}" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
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
        string(STRIP "${line}" shown)
        string(REPLACE "${esc}" "\\" shown "${shown}")
        list(APPEND found "${file}:${number}")
        message("${file}:${number}: ${shown}")
      endif()
    endforeach()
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
