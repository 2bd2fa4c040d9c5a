# Reading C and C++ sources line by line in the checks run with cmake -P
# (check_plain_long.cmake, check_conventions.cmake): the lines of a file as
# a CMake list, and the code of a line without its comments and literals.

# The characters that CMake's lists treat specially stand in the lines for
# themselves as these: a backslash (which escapes a quote in a literal), a
# semicolon and the two square brackets.
string(ASCII 1 esc)
string(ASCII 2 semi)
string(ASCII 3 lbracket)
string(ASCII 4 rbracket)

# source_lines(<file> <out>): the file's lines, one list element each, with
# the stand-ins above.
function(source_lines file out)
  file(READ ${file} text)
  foreach(pair "\\=${esc}" ";=${semi}" "[=${lbracket}" "]=${rbracket}")
    string(SUBSTRING "${pair}" 0 1 character)
    string(SUBSTRING "${pair}" 2 1 stand_in)
    string(REPLACE "${character}" "${stand_in}" text "${text}")
  endforeach()
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# shown_line(<line> <out>): a line of source_lines as the file has it,
# without its leading and trailing blanks.
function(shown_line line out)
  string(STRIP "${line}" shown)
  foreach(pair "\\=${esc}" ";=${semi}" "[=${lbracket}" "]=${rbracket}")
    string(SUBSTRING "${pair}" 0 1 character)
    string(SUBSTRING "${pair}" 2 1 stand_in)
    string(REPLACE "${stand_in}" "${character}" shown "${shown}")
  endforeach()
  set(${out} "${shown}" PARENT_SCOPE)
endfunction()

# source_files(<root> <dirs> <out>): the C and C++ files under the
# directories <dirs> (separated by commas) of <root>, relative to it and
# sorted, without those under a tests/ directory.
function(source_files root dirs out)
  string(REPLACE "," ";" dirs "${dirs}")
  set(all "")
  foreach(dir ${dirs})
    if(NOT IS_DIRECTORY ${root}/${dir})
      message(FATAL_ERROR "no directory ${root}/${dir}")
    endif()
    file(GLOB_RECURSE files RELATIVE ${root} ${root}/${dir}/*.h ${root}/${dir}/*.hpp ${root}/${dir}/*.cpp
      ${root}/${dir}/*.c ${root}/${dir}/*.inc)
    list(APPEND all ${files})
  endforeach()
  list(FILTER all EXCLUDE REGEX "(^|/)tests/")
  list(SORT all)
  set(${out} "${all}" PARENT_SCOPE)
endfunction()

# code_of(<line> <in_block> <out_code> <out_block> [<out_literals>]): the
# code of one line with its comments and literals removed; `in_block` says
# whether a /* comment is open at its start, and is updated.  A literal or
# comment becomes one blank, so that it still separates words.  With a
# fifth argument, the list of the line's string literals (their text
# between the quotes).
function(code_of line in_block out_code out_block)
  set(rest "${line}")
  set(code "")
  set(literals "")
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
      set(literal "${CMAKE_MATCH_1}")
      string(LENGTH "${literal}" n)
      string(SUBSTRING "${rest}" ${n} -1 rest)
      string(APPEND code " ")
      if(literal MATCHES "^\"(.*)\"$")
        list(APPEND literals "${CMAKE_MATCH_1}")
      endif()
    elseif(NOT rest STREQUAL "")
      # An unterminated literal (a continued string): the rest is text.
      break()
    endif()
  endwhile()
  set(${out_code} "${code}" PARENT_SCOPE)
  set(${out_block} ${block} PARENT_SCOPE)
  if(ARGC GREATER 4)
    set(${ARGV4} "${literals}" PARENT_SCOPE)
  endif()
endfunction()
