# cmake -DBUILD_DIR=<build tree> -DWORK_DIR=<scratch directory>
#       -DPACKAGE_SOURCE=<examples/package> -DGENERATOR=<generator>
#       -DC_COMPILER=... -DCXX_COMPILER=... [-DC_FLAGS=... -DCXX_FLAGS=...
#       -DLINKER_FLAGS=... -DBUILD_TYPE=... -DEMULATOR=<a>,<b>...]
#       -P build_examples_from_install.cmake
#
# Installs the library's development files from the build tree into a fresh
# prefix under WORK_DIR, configures the program of PACKAGE_SOURCE against
# that prefix alone (find_package(QEL)), builds it and runs its examples
# (through EMULATOR when given).
# Fails at the first step that fails; removes WORK_DIR when all pass.
cmake_minimum_required(VERSION 3.25)
foreach(var BUILD_DIR WORK_DIR PACKAGE_SOURCE GENERATOR C_COMPILER CXX_COMPILER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "build_examples_from_install.cmake: ${var} is not given")
  endif()
endforeach()

set(prefix ${WORK_DIR}/prefix)
set(program ${WORK_DIR}/build)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("${out}${err}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc})")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
run("Installing" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
  --component qel_development)
# The program sees the installed prefix and nothing of the source or build
# tree.
run("Configuring the program" ${CMAKE_COMMAND} -S ${PACKAGE_SOURCE} -B ${program} -G ${GENERATOR}
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON
  -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}" "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}")
run("Building the program" ${CMAKE_COMMAND} --build ${program})
# A cross build's programs run through its emulator (qemu-i386).
string(REPLACE "," ";" emulator "${EMULATOR}")
foreach(example call_from_c call_from_cpp)
  run("Running ${example}" ${emulator} ${program}/${example})
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
