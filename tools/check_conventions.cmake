# cmake -DROOT=<source tree> -DDIRS=<dir>,<dir>,... [-DEXPECTED=<file>]
#       -P check_conventions.cmake
#
# Keeps one meaning per spelling in the library's code (the rules of
# docs/writing-a-routine.md that a reader cannot see broken from one file
# alone).  It reads every C and C++ file under the named directories (the
# subsystems), except those under a tests/ directory, and lists as
# "<file>:<line>: <kind>: <what>" each place that breaks a rule:
#
#   name-literal      A public routine's name (declared between
#                     QEL_PUBLIC_BEGIN and QEL_PUBLIC_END in a qel_*.h
#                     header) written as a string literal in a .cpp file
#                     other than as the initializer of its name constant
#                     (constexpr const char *kName... = "g01aac";), so that
#                     each routine's name is spelled once, where it is
#                     defined.  Headers are not read for this: the
#                     foundation's tables of routine names (the routine
#                     codes) live in headers, and the host wrappers (host/)
#                     name the routines they export.
#   using-missing     A .cpp file that defines a public routine without a
#   using-repeated    file-scope `using namespace qel;` (at column 0), with
#   using-indented    more than one, or with one indented (inside a
#   using-in-header   function or namespace; in any .cpp); and a header
#                     that has one.
#   upper-letter      A definition of a function named *upper_letter other
#                     than qel_upper_letter, the one upper-casing helper.
#   two-meanings      A qel_ function defined in two files with different
#                     parameter lists (their types, the parameters' names
#                     aside): one name, two meanings.
#   marker-literal    The optional-argument marker -11111 (or -11111.0)
#                     written in code other than its one definition,
#                     optim/services.h (two constants of the same value
#                     and another meaning are named below).
#   test-file-name    A file outside tests/ whose name ends in _test.cpp or
#                     _tests.cpp, the test files' names.
#   internal-header   A header internal_<topic>.h without internal.h beside
#                     it.
#   worker-header     A header outside the foundation, other than a public
#                     header (qel_*.h), services.h, internal.h and
#                     internal_*.h, that declares an out-of-line qel_
#                     function or an upper-case worker (G01EPF): those are
#                     declared in the internal headers.
#
# Comments and literals are not code (code_text.cmake); a name in a comment
# or a marker in a message text is no violation.  A function's definition
# or declaration is recognised when its line begins with the return type
# (and qualifiers) followed by the name and the parameter list, which may
# run over several lines, and the list is followed by '{' (a definition) or
# ';' (a declaration).  The check fails when it lists anything.
#
# With EXPECTED, the check is itself checked: it succeeds only when the
# places it lists ("<file>:<line>: <kind>", relative to ROOT) are exactly
# the lines of that file (see check_conventions_fixture/).
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED ROOT OR NOT DEFINED DIRS)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -DDIRS=<dir>,... [-DEXPECTED=<file>] -P check_conventions.cmake")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/code_text.cmake)

# The one definition of the optional-argument marker.
set(marker_home optim/services.h)
# Constants that hold the same value with another meaning, in data rather
# than in an option record: the marker a user's derivative function leaves
# in its arrays (optim), and the marker stored in the ARMA reference vector
# (random).  Each is defined once, by name.
set(marker_other_re "(^|[^A-Za-z0-9_])(kDerivMissing|kArmaMarker)[ \t]*=")

# A line that begins a function's definition or declaration: the return
# type and qualifiers (no operator or parenthesis among them), the name,
# and the opening parenthesis.  Group 1 is the prefix, 2 the name, 3 the
# rest of the line from the parenthesis on.
set(head_re "^[ \t]*([A-Za-z_][A-Za-z0-9_:<>,*& \t]*[ \t*&:])([A-Za-z_][A-Za-z0-9_]*)[ \t]*(\\(.*)$")
# The same on a line as written, where extern "C" may come first.
set(raw_head_re "^[ \t]*([A-Za-z_][A-Za-z0-9_:<>,*& \t\"]*[ \t*&:])([A-Za-z_][A-Za-z0-9_]*)[ \t]*\\(")
# A prefix that makes the line a statement, not a declaration.
set(statement_re "(^|[^A-Za-z0-9_])(return|else|case|throw|new|delete|goto|co_return|co_yield|using)([^A-Za-z0-9_]|$)|&&| [*&] ")
# A parameter list (parentheses nested up to three deep) and what follows.
set(params_re "^[ \t]*(\\(([^()]|\\(([^()]|\\([^()]*\\))*\\))*\\))(.*)$")
# An upper-case worker's name: G01EPF, F01QCZ.
set(worker_re "^[A-Z][0-9][0-9][A-Z][A-Z0-9_]*$")
set(using_re "using[ \t]+namespace[ \t]+qel[ \t]*${semi}")
set(marker_re "(^|[^A-Za-z0-9_.])-[ \t]*11111(\\.0*)?([^A-Za-z0-9_.]|$)")

source_files(${ROOT} "${DIRS}" all_files)

set(found "")
set(kinds "")
# report(<file> <line> <kind> <what>)
macro(report file_ line_ kind_ what_)
  message("${file_}:${line_}: ${kind_}: ${what_}")
  list(APPEND found "${file_}:${line_}: ${kind_}")
  list(APPEND kinds ${kind_})
endmacro()

# ---- The public routines' names, from the public headers.
set(public_names "")
foreach(file ${all_files})
  if(NOT file MATCHES "(^|/)qel_[^/]*\\.h$")
    continue()
  endif()
  source_lines(${ROOT}/${file} lines)
  set(in_block FALSE)
  set(text "")
  foreach(line IN LISTS lines)
    code_of("${line}" ${in_block} code in_block)
    string(APPEND text " ${code}")
  endforeach()
  # Each parenthesised group, innermost first, becomes '@': a declaration
  # is then "<name> @;", and a pointer to a function "<type> @@;".
  while(text MATCHES "QEL_PUBLIC_BEGIN(.*)$")
    set(text "${CMAKE_MATCH_1}")
    string(FIND "${text}" "QEL_PUBLIC_END" end)
    if(end EQUAL -1)
      break()
    endif()
    string(SUBSTRING "${text}" 0 ${end} body)
    set(previous "")
    while(NOT body STREQUAL previous)
      set(previous "${body}")
      string(REGEX REPLACE "\\([^()]*\\)" "@" body "${body}")
    endwhile()
    string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*[ \t]*@[ \t]*${semi}" declared "${body}")
    foreach(d ${declared})
      string(REGEX REPLACE "[ \t]*@.*" "" d "${d}")
      list(APPEND public_names ${d})
    endforeach()
  endwhile()
endforeach()
list(REMOVE_DUPLICATES public_names)
list(LENGTH public_names public_count)
if(public_count EQUAL 0)
  message(FATAL_ERROR "no public routine found in the qel_*.h headers under ${ROOT}")
endif()

# A parameter list's types, without the parameters' names and blanks:
# "(const double wt[], int i)" -> "constdouble*,int".
function(parameter_types params out)
  string(REGEX REPLACE "^\\((.*)\\)$" "\\1" params "${params}")
  string(REGEX REPLACE "[ \t]+" " " params "${params}")
  string(REPLACE "," ";" parts "${params}")
  set(types "")
  foreach(part IN LISTS parts)
    string(STRIP "${part}" part)
    string(REGEX REPLACE "${lbracket}[^${rbracket}]*${rbracket}" "*" part "${part}")
    # The name: the last word after a type.
    string(REGEX REPLACE "^(.*[A-Za-z0-9_>][ *&]+)[A-Za-z_][A-Za-z0-9_]*([ *]*)$" "\\1\\2" part "${part}")
    string(REPLACE " " "" part "${part}")
    list(APPEND types "${part}")
  endforeach()
  list(JOIN types "," types)
  set(${out} "${types}" PARENT_SCOPE)
endfunction()

# ---- Each file.
set(definitions "")  # "<name>|<file>|<line>|<types>" of every qel_ definition
foreach(file ${all_files})
  get_filename_component(name ${file} NAME)
  get_filename_component(dir ${file} DIRECTORY)
  set(is_header FALSE)
  set(is_cpp FALSE)
  if(name MATCHES "\\.(h|hpp)$")
    set(is_header TRUE)
  elseif(name MATCHES "\\.cpp$")
    set(is_cpp TRUE)
  endif()
  set(in_host FALSE)
  if(file MATCHES "(^|/)host/")
    set(in_host TRUE)
  endif()
  # Headers that may declare qel_ functions and workers.
  set(declaring_header TRUE)
  if(is_header AND NOT file MATCHES "^foundation/" AND NOT name MATCHES "^(qel_.*|services|internal|internal_.*)\\.h$")
    set(declaring_header FALSE)
  endif()

  if(name MATCHES "_tests?\\.cpp$")
    report(${file} 1 test-file-name "a test file's name outside tests/")
  endif()
  if(name MATCHES "^internal_.+\\.h$" AND NOT EXISTS ${ROOT}/${dir}/internal.h)
    report(${file} 1 internal-header "internal_<topic>.h without internal.h beside it")
  endif()

  source_lines(${ROOT}/${file} lines)
  set(number 0)
  set(in_block FALSE)
  set(using_count 0)
  set(public_line "")
  set(worker_declared FALSE)
  # A function head whose parameter list is not closed yet.
  set(pending "")
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    # Only the lines that may matter go through code_of: those that open
    # or close a comment (which changes what the next lines are), continue
    # a function head, or hold what a rule looks for.
    if(pending STREQUAL "" AND NOT line MATCHES "/\\*|\\*/|using|11111")
      set(wanted FALSE)
      if(line MATCHES "${raw_head_re}")
        if(CMAKE_MATCH_2 IN_LIST public_names OR CMAKE_MATCH_2 MATCHES "^qel_|upper_letter$|${worker_re}")
          set(wanted TRUE)
        endif()
      endif()
      if(NOT wanted AND is_cpp AND NOT in_host AND line MATCHES "\"")
        string(REGEX MATCHALL "\"[A-Za-z_][A-Za-z0-9_]*\"" words "${line}")
        foreach(word ${words})
          string(REPLACE "\"" "" word "${word}")
          if(word IN_LIST public_names)
            set(wanted TRUE)
            break()
          endif()
        endforeach()
      endif()
      if(NOT wanted)
        continue()
      endif()
    endif()
    code_of("${line}" ${in_block} code in_block literals)

    if(code MATCHES "^${using_re}")
      math(EXPR using_count "${using_count} + 1")
      if(is_header)
        report(${file} ${number} using-in-header "using namespace qel; in a header")
      elseif(using_count GREATER 1)
        report(${file} ${number} using-repeated "a second using namespace qel;")
      endif()
    elseif(code MATCHES "(^|[^A-Za-z0-9_:])${using_re}")
      if(is_header)
        report(${file} ${number} using-in-header "using namespace qel; in a header")
      else()
        report(${file} ${number} using-indented "using namespace qel; not at file scope")
      endif()
    endif()

    if(code MATCHES "${marker_re}" AND NOT file STREQUAL marker_home AND NOT code MATCHES "${marker_other_re}")
      report(${file} ${number} marker-literal "the marker -11111 outside ${marker_home}")
    endif()

    if(is_cpp AND NOT in_host AND NOT literals STREQUAL "")
      set(named_constant FALSE)
      if(code MATCHES "constexpr[ \t]+(const[ \t]+char[ \t]*\\*|char)[ \t]*kName[A-Za-z0-9_]*[ \t${lbracket}${rbracket}]*=[ \t]*${semi}")
        set(named_constant TRUE)
      endif()
      foreach(literal IN LISTS literals)
        if(literal IN_LIST public_names AND NOT named_constant)
          report(${file} ${number} name-literal "\"${literal}\" outside its constexpr const char *kName")
        endif()
      endforeach()
    endif()

    # Function heads: their name, and whether a definition ({) or a
    # declaration (;) follows the parameter list.
    if(pending STREQUAL "")
      if(NOT code MATCHES "${head_re}")
        continue()
      endif()
      set(prefix "${CMAKE_MATCH_1}")
      set(head_name "${CMAKE_MATCH_2}")
      set(pending "${CMAKE_MATCH_3}")
      set(head_line ${number})
      string(REGEX REPLACE "([A-Za-z_][A-Za-z0-9_]*::)+$" "" type "${prefix}")
      string(STRIP "${type}" type)
      if(type STREQUAL "" OR type MATCHES "${statement_re}"
         OR NOT (head_name IN_LIST public_names OR head_name MATCHES "^qel_|upper_letter$|${worker_re}"))
        set(pending "")
        continue()
      endif()
    else()
      string(APPEND pending " ${code}")
    endif()
    set(form "")
    if(pending MATCHES "${params_re}")
      set(params "${CMAKE_MATCH_1}")
      set(after "${CMAKE_MATCH_4}")
      if(after MATCHES "^[ \t]*(((const|noexcept|override|final)[ \t]*)|->[^{${semi}]*)*(.*)$")
        set(after "${CMAKE_MATCH_4}")
      endif()
      if(after MATCHES "^{")
        set(form definition)
      elseif(after MATCHES "^${semi}")
        set(form declaration)
      elseif(NOT after STREQUAL "")
        set(form other)
      endif()
    endif()
    if(form STREQUAL "")
      # The list or what follows it goes on on the next line, up to a
      # limit past which the head was no function's.
      math(EXPR span "${number} - ${head_line}")
      if(span GREATER 40)
        set(pending "")
      endif()
      continue()
    endif()
    set(pending "")

    if(form STREQUAL "definition")
      if(head_name IN_LIST public_names AND is_cpp AND public_line STREQUAL "")
        set(public_line ${head_line})
      endif()
      if(head_name MATCHES "upper_letter$" AND NOT head_name STREQUAL "qel_upper_letter")
        report(${file} ${head_line} upper-letter "${head_name} (qel_upper_letter is the one)")
      endif()
      if(head_name MATCHES "^qel_")
        parameter_types("${params}" types)
        list(APPEND definitions "${head_name}|${file}|${head_line}|${types}")
      endif()
    elseif(form STREQUAL "declaration" AND NOT declaring_header AND NOT worker_declared
           AND NOT head_name IN_LIST public_names)
      set(worker_declared TRUE)
      report(${file} ${head_line} worker-header "declares ${head_name}: name the header internal.h or internal_<topic>.h")
    endif()
  endforeach()

  if(is_cpp AND NOT public_line STREQUAL "" AND using_count EQUAL 0)
    report(${file} ${public_line} using-missing "defines a public routine without a file-scope using namespace qel;")
  endif()
endforeach()

# ---- qel_ functions defined in two files with different parameter lists.
# Sorted, the definitions of one name come together; a name's group is
# judged when the next name starts (the sentinel ends the last group).
function(judge_group n sites site_files site_types)
  list(REMOVE_DUPLICATES site_files)
  list(REMOVE_DUPLICATES site_types)
  list(LENGTH site_files file_count)
  list(LENGTH site_types type_count)
  if(file_count GREATER 1 AND type_count GREATER 1)
    list(JOIN sites ", " where)
    foreach(site ${sites})
      string(REGEX REPLACE ":([0-9]+)$" "" f "${site}")
      string(REGEX REPLACE "^.*:" "" l "${site}")
      report(${f} ${l} two-meanings "${n} is defined with different parameters at ${where}")
    endforeach()
  endif()
  set(found "${found}" PARENT_SCOPE)
  set(kinds "${kinds}" PARENT_SCOPE)
endfunction()
list(SORT definitions)
list(APPEND definitions "|||")
set(group "")
foreach(d ${definitions})
  string(REGEX MATCH "^([^|]*)\\|([^|]*)\\|([^|]*)\\|(.*)$" unused "${d}")
  set(n "${CMAKE_MATCH_1}")
  set(site "${CMAKE_MATCH_2}:${CMAKE_MATCH_3}")
  set(site_file "${CMAKE_MATCH_2}")
  set(site_type "(${CMAKE_MATCH_4})")
  if(NOT n STREQUAL group)
    if(NOT group STREQUAL "")
      judge_group(${group} "${sites}" "${site_files}" "${site_types}")
    endif()
    set(group "${n}")
    set(sites "")
    set(site_files "")
    set(site_types "")
  endif()
  list(APPEND sites "${site}")
  list(APPEND site_files "${site_file}")
  list(APPEND site_types "${site_type}")
endforeach()

list(LENGTH found count)
if(DEFINED EXPECTED)
  file(STRINGS ${EXPECTED} expected)
  list(SORT found)
  list(SORT expected)
  if(NOT "${found}" STREQUAL "${expected}")
    string(REPLACE ";" "\n  " found_text "${found}")
    string(REPLACE ";" "\n  " expected_text "${expected}")
    message(FATAL_ERROR "the check found\n  ${found_text}\nbut should have found\n  ${expected_text}")
  endif()
  message("the check finds exactly the ${count} expected places")
  return()
elseif(count GREATER 0)
  set(summary "")
  set(distinct ${kinds})
  list(REMOVE_DUPLICATES distinct)
  list(SORT distinct)
  foreach(k ${distinct})
    set(of_kind ${kinds})
    list(FILTER of_kind INCLUDE REGEX "^${k}$")
    list(LENGTH of_kind k_count)
    string(APPEND summary "\n  ${k}: ${k_count}")
  endforeach()
  message(FATAL_ERROR "${count} place(s) break the library's conventions (see docs/writing-a-routine.md):${summary}")
endif()
message("the library's code keeps its conventions (${public_count} public routines)")
