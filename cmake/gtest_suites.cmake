# Registers the tests of a GoogleTest executable with ctest, one process per
# test suite (see qel_test in the top-level CMakeLists.txt).
#
# qel_gtest_suites_include(<target> [PREFIX <prefix>] [TIMEOUT <seconds>]
#                          [LIST_TIMEOUT <seconds>] [OWN_PROCESS <test>...])
# writes the ctest include file of <target>.  When ctest runs, that file lists
# the tests of the executable (--gtest_list_tests; again only after the
# executable or this file changed) and adds, labelled <target>,
#   - one ctest test per suite, named <prefix><suite> (e.g. "specfun.Carlson",
#     "specfun.Instantiation/ParamSuite", "specfun.TypedSuite/0"), which runs
#     the executable with --gtest_filter=<suite>.*, so that one process serves
#     the whole suite;
#   - one ctest test per test named in OWN_PROCESS ("Suite.Test", gtest's own
#     name), <prefix>Suite.Test, which runs that test alone in a process of
#     its own; its suite's process leaves it out.
# TIMEOUT is the time limit of each of these processes.  A failing suite's
# output is gtest's: it names every failed test, and after a hang (killed at
# TIMEOUT) the last "[ RUN      ]" line names the test that hung.  An
# executable that does not list its tests, or a process that runs no test,
# fails.
#
# A cross-compiled executable runs through CMAKE_CROSSCOMPILING_EMULATOR
# (wine64, qemu-i386), both to list its tests and to run them.
#
# cmake -DEXE=... -DCTEST_FILE=... -DPREFIX=... -DOWN_PROCESS=<test>,...
#       -DTIMEOUT=... -DLIST_TIMEOUT=... -DLABEL=... [-DEMULATOR=<a>,<b>...]
#       -P gtest_suites.cmake
# is the listing step itself, run by the include file.

if(CMAKE_SCRIPT_MODE_FILE)
  # ---- The listing step (cmake -P, at ctest time) ----------------------------
  cmake_minimum_required(VERSION 3.25)
  string(REPLACE "," ";" emulator "${EMULATOR}")
  # How a test command starts the executable.
  set(run "")
  foreach(word IN LISTS emulator ITEMS ${EXE})
    string(APPEND run "[=[${word}]=] ")
  endforeach()
  # Up to three tries: the first start of an emulated program (a wine
  # server still coming up) can fail without the program being at fault.
  foreach(attempt RANGE 1 3)
    execute_process(COMMAND ${emulator} ${EXE} --gtest_list_tests
      RESULT_VARIABLE rc OUTPUT_VARIABLE listing ERROR_VARIABLE err TIMEOUT ${LIST_TIMEOUT})
    if(rc EQUAL 0)
      break()
    endif()
  endforeach()
  if(NOT rc EQUAL 0)
    # The include file then registers a test that fails, and lists the
    # tests again at the next run.
    message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc}):\n${listing}${err}")
  endif()

  string(REPLACE "," ";" own "${OWN_PROCESS}")
  # A Windows program ends its lines with a carriage return as well.
  string(REPLACE "\r" "" listing "${listing}")
  # Comments (the values of parameters and type parameters) follow two
  # spaces and "#"; what is left are names, which hold no list separators.
  string(REGEX REPLACE "  #[^\n]*" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  set(suite "")
  set(found_own "")
  # Lines before the first suite (gtest_main's greeting) are not names.
  set(suite_id -1)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" name)
    if(name STREQUAL "")
      continue()
    endif()
    if(line MATCHES "^ " AND suite_id GREATER_EQUAL 0)
      if("${suite}.${name}" IN_LIST own)
        list(APPEND found_own "${suite}.${name}")
        list(APPEND own_of_${suite_id} "${suite}.${name}")
      else()
        math(EXPR count_${suite_id} "${count_${suite_id}} + 1")
      endif()
    elseif(line MATCHES "^[^ ].*\\.$")
      string(REGEX REPLACE "\\.$" "" suite "${name}")
      list(LENGTH suites suite_id)
      list(APPEND suites "${suite}")
      set(count_${suite_id} 0)
      set(own_of_${suite_id} "")
    endif()
  endforeach()
  foreach(name IN LISTS own)
    if(NOT name IN_LIST found_own)
      message(FATAL_ERROR "${EXE} has no test ${name} to run in its own process")
    endif()
  endforeach()

  # gtest prints this line first; a filter that selects no test must fail.
  set(properties "TIMEOUT ${TIMEOUT} LABELS ${LABEL} FAIL_REGULAR_EXPRESSION [=[\\[==========\\] Running 0 tests]=]")
  # An emulated program is told so: it cannot start itself again with
  # exec (the kernel need not know the format of its executable).
  if(emulator)
    string(APPEND properties " ENVIRONMENT QEL_TEST_EMULATED=1")
  endif()
  set(content "")
  set(id 0)
  foreach(suite IN LISTS suites)
    set(filter "${suite}.*")
    if(own_of_${id})
      string(REPLACE ";" ":" excluded "${own_of_${id}}")
      string(APPEND filter "-${excluded}")
    endif()
    if(count_${id} GREATER 0)
      string(APPEND content
        "add_test([=[${PREFIX}${suite}]=] ${run}[=[--gtest_filter=${filter}]=])\n"
        "set_tests_properties([=[${PREFIX}${suite}]=] PROPERTIES ${properties} COST ${count_${id}})\n")
    endif()
    foreach(test IN LISTS own_of_${id})
      string(APPEND content
        "add_test([=[${PREFIX}${test}]=] ${run}[=[--gtest_filter=${test}]=])\n"
        "set_tests_properties([=[${PREFIX}${test}]=] PROPERTIES ${properties} COST 1)\n")
    endforeach()
    math(EXPR id "${id} + 1")
  endforeach()
  file(WRITE ${CTEST_FILE} "${content}")
  return()
endif()

# ---- At configure time ----------------------------------------------------------
set(QEL_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(qel_gtest_suites_include target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX;TIMEOUT;LIST_TIMEOUT" "OWN_PROCESS")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 120)
  endif()
  if(NOT arg_LIST_TIMEOUT)
    set(arg_LIST_TIMEOUT 120)
  endif()
  string(REPLACE ";" "," own "${arg_OWN_PROCESS}")
  string(REPLACE ";" "," emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(tests_file ${base}_suites.cmake)
  set(include_file ${base}_include.cmake)
  # Lists the tests again when the executable, the include file or this
  # script is newer than the list.
  file(GENERATE OUTPUT ${include_file} CONTENT
"if(EXISTS [=[$<TARGET_FILE:${target}>]=])
  if(NOT EXISTS [=[${tests_file}]=] OR
     NOT [=[${tests_file}]=] IS_NEWER_THAN [=[$<TARGET_FILE:${target}>]=] OR
     NOT [=[${tests_file}]=] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR
     NOT [=[${tests_file}]=] IS_NEWER_THAN [=[${QEL_GTEST_SUITES_SCRIPT}]=])
    execute_process(COMMAND [=[${CMAKE_COMMAND}]=]
      [=[-DEXE=$<TARGET_FILE:${target}>]=] [=[-DCTEST_FILE=${tests_file}]=]
      [=[-DOWN_PROCESS=${own}]=] [=[-DTIMEOUT=${arg_TIMEOUT}]=]
      [=[-DLIST_TIMEOUT=${arg_LIST_TIMEOUT}]=] [=[-DLABEL=${target}]=]
      [=[-DPREFIX=${arg_PREFIX}]=] [=[-DEMULATOR=${emulator}]=]
      -P [=[${QEL_GTEST_SUITES_SCRIPT}]=] RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      file(REMOVE [=[${tests_file}]=])
      add_test([=[${arg_PREFIX}ListTests]=] [=[${CMAKE_COMMAND}]=] -E false)
      return()
    endif()
  endif()
  include([=[${tests_file}]=])
else()
  add_test([=[${target}_NOT_BUILT]=] [=[${target}_NOT_BUILT]=])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
