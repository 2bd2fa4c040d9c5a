# cmake -DBUILD_DIR=<build tree> -DWORK_DIR=<scratch directory>
#       -DPACKAGE_SOURCE=<examples/package> -DGENERATOR=<generator>
#       -DC_COMPILER=... -DCXX_COMPILER=... [-DC_FLAGS=... -DCXX_FLAGS=...
#       -DLINKER_FLAGS=... -DBUILD_TYPE=... -DEMULATOR=<a>,<b>...
#       -DEXAMPLES_SOURCE=<examples> -DREADELF=<readelf> -DPYTHON=<python3>
#       -DFOREIGN_ENVIRONMENT=<VAR=value>,...]
#       -P build_examples_from_install.cmake
#
# Installs the library's development files from the build tree into a fresh
# prefix under WORK_DIR, configures the program of PACKAGE_SOURCE against
# that prefix alone (find_package(QEL)), builds it and runs its examples
# (through EMULATOR when given): C and C++ with the static core, C with the
# shared one.  With EXAMPLES_SOURCE, also compiles the C example against
# the shared core and the C++ one against the static core with the link
# lines pkg-config gives from the installed qel.pc, and runs them; with
# PYTHON, loads the installed shared core from Python (ctypes), with
# FOREIGN_ENVIRONMENT set.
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
foreach(example call_from_c call_from_cpp call_from_c_shared)
  run("Running ${example}" ${emulator} ${program}/${example})
endforeach()

# GNUInstallDirs may name lib64 or a multiarch directory: the one holding
# the installed qel.pc.
file(GLOB_RECURSE pc_files ${prefix}/qel.pc)
list(LENGTH pc_files pc_count)
if(NOT pc_count EQUAL 1)
  message(FATAL_ERROR "qel.pc is not installed once under ${prefix}: ${pc_files}")
endif()
get_filename_component(pc_dir ${pc_files} DIRECTORY)
get_filename_component(libdir ${pc_dir} DIRECTORY)

if(DEFINED EXAMPLES_SOURCE AND NOT EXAMPLES_SOURCE STREQUAL "")
  find_program(PKG_CONFIG pkg-config)
  if(NOT PKG_CONFIG)
    message(FATAL_ERROR "pkg-config is not installed (scripts/deps.sh installs it)")
  endif()
  # pkg_config(<variable> <pkg-config arguments>...): its output, as a list.
  function(pkg_config var)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pc_dir} ${PKG_CONFIG} ${ARGN}
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "pkg-config ${ARGN} failed: ${err}")
    endif()
    separate_arguments(out UNIX_COMMAND "${out}")
    set(${var} ${out} PARENT_SCOPE)
  endfunction()
  separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS}")
  separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
  separate_arguments(linker_flags UNIX_COMMAND "${LINKER_FLAGS}")
  # The shared core, from C: cc app.c $(pkg-config --cflags --libs qel).
  # The run-time path stands in for an installation in a system directory.
  pkg_config(shared --cflags --libs qel)
  run("Compiling call_from_c with pkg-config (shared core)" ${C_COMPILER} ${c_flags}
    ${EXAMPLES_SOURCE}/call_from_c.c ${shared} ${linker_flags} -Wl,-rpath,${libdir}
    -o ${WORK_DIR}/call_from_c_pkgconfig)
  # The static core, from C++: c++ app.cpp -Wl,-Bstatic $(pkg-config
  # --static --cflags --libs qel).
  pkg_config(static --static --cflags --libs qel)
  run("Compiling call_from_cpp with pkg-config (static core)" ${CXX_COMPILER} ${cxx_flags}
    ${EXAMPLES_SOURCE}/call_from_cpp.cpp -Wl,-Bstatic ${static} ${linker_flags}
    -o ${WORK_DIR}/call_from_cpp_pkgconfig)
  foreach(example call_from_c_pkgconfig call_from_cpp_pkgconfig)
    run("Running ${example}" ${emulator} ${WORK_DIR}/${example})
  endforeach()
  # The first links the shared core, the second does not: their dynamic
  # sections' NEEDED entries (read the same way for a cross build's
  # programs).
  execute_process(COMMAND ${READELF} -d ${WORK_DIR}/call_from_c_pkgconfig OUTPUT_VARIABLE needed_c)
  execute_process(COMMAND ${READELF} -d ${WORK_DIR}/call_from_cpp_pkgconfig OUTPUT_VARIABLE needed_cpp)
  if(NOT needed_c MATCHES "\\(NEEDED\\)[^\n]*\\[libqel\\.so\\.1\\]")
    message(FATAL_ERROR "call_from_c_pkgconfig does not link libqel.so.1:\n${needed_c}")
  endif()
  if(needed_cpp MATCHES "libqel\\.so")
    message(FATAL_ERROR "call_from_cpp_pkgconfig links libqel.so:\n${needed_cpp}")
  endif()
endif()

if(DEFINED PYTHON AND NOT PYTHON STREQUAL "")
  string(REPLACE "," ";" environment "${FOREIGN_ENVIRONMENT}")
  file(GLOB shared_core ${libdir}/libqel.so.[0-9])
  run("Loading the shared core from Python" ${CMAKE_COMMAND} -E env ${environment}
    ${PYTHON} ${EXAMPLES_SOURCE}/call_from_python.py ${shared_core})
endif()
file(REMOVE_RECURSE ${WORK_DIR})
