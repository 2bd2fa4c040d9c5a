# cmake -DSOURCE_DIR=<QEL's source tree> -DWORK_DIR=<scratch directory>
#       -DGENERATOR=Ninja -DC_COMPILER=... -DCXX_COMPILER=...
#       -P check_add_subdirectory.cmake
#
# Configures examples/subproject, a program that adds QEL with
# add_subdirectory, with QEL_WERROR=ON as a user might leave it in a cache:
# fails if any compilation of QEL's sources would carry -Werror, if the
# library's own flags (-ffp-contract=off) are lost, or if the program's own
# source does not compile against the library's headers.  Removes WORK_DIR
# when all pass.
cmake_minimum_required(VERSION 3.25)
foreach(var SOURCE_DIR WORK_DIR GENERATOR C_COMPILER CXX_COMPILER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_add_subdirectory.cmake: ${var} is not given")
  endif()
endforeach()

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed:\n${out}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
run("Configuring examples/subproject" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/subproject
  -B ${WORK_DIR} -G ${GENERATOR} -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DQEL_WERROR=ON
  -DQEL_SOURCE_DIR=${SOURCE_DIR})

file(READ ${WORK_DIR}/compile_commands.json commands)
if(commands MATCHES "-Werror")
  message(FATAL_ERROR "a compilation in a project that adds QEL with add_subdirectory carries -Werror")
endif()
if(NOT commands MATCHES "-ffp-contract=off")
  message(FATAL_ERROR "QEL's sources are compiled without -ffp-contract=off")
endif()
if(EXISTS ${WORK_DIR}/qel/CTestTestfile.cmake)
  message(FATAL_ERROR "QEL added with add_subdirectory registers its tests")
endif()

# The object of the program's source, by the name the generator gave it
# (the source lies outside the program's own tree).
file(STRINGS ${WORK_DIR}/build.ninja object REGEX "^build [^ :]*call_from_cpp\\.cpp\\.o")
string(REGEX REPLACE "^build ([^ :]*call_from_cpp\\.cpp\\.o).*" "\\1" object "${object}")
if(object STREQUAL "")
  message(FATAL_ERROR "no rule for the object of call_from_cpp.cpp in ${WORK_DIR}/build.ninja")
endif()
run("Compiling the program's own source" ${CMAKE_COMMAND} --build ${WORK_DIR} --target ${object})
file(REMOVE_RECURSE ${WORK_DIR})
