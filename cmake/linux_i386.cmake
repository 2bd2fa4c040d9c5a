# How the programs of the 32-bit Linux build run here: natively where the
# kernel runs 32-bit programs (most x86_64 kernels do; some disable it),
# else under qemu-i386.  Decided at every configure, by compiling and
# running a program that does nothing: the answer changes with the kernel
# (or a binfmt entry), so a build tree must not keep an old one.
# QEL_I386_NATIVE holds this configure's answer.
block(SCOPE_FOR VARIABLES PROPAGATE native)
  set(probe_dir ${PROJECT_BINARY_DIR}/i386_probe)
  file(WRITE ${probe_dir}/probe.c "int main(void) { return 0; }\n")
  separate_arguments(flags NATIVE_COMMAND "${CMAKE_C_FLAGS}")
  execute_process(COMMAND ${CMAKE_C_COMPILER} ${flags} probe.c -o probe WORKING_DIRECTORY ${probe_dir}
    RESULT_VARIABLE built OUTPUT_QUIET ERROR_QUIET)
  if(NOT built EQUAL 0)
    message(FATAL_ERROR "${CMAKE_C_COMPILER} ${CMAKE_C_FLAGS} cannot build a 32-bit program: run scripts/deps.sh --i386")
  endif()
  set(native OFF)
  execute_process(COMMAND ${probe_dir}/probe RESULT_VARIABLE ran OUTPUT_QUIET ERROR_QUIET)
  if(ran EQUAL 0)
    set(native ON)
  endif()
endblock()
set(QEL_I386_NATIVE ${native} CACHE INTERNAL "The kernel runs the 32-bit programs of this build natively" FORCE)
if(native)
  message(STATUS "32-bit programs run natively here")
else()
  find_program(QEL_QEMU_I386 qemu-i386 REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEL_QEMU_I386} -L /)
  message(STATUS "This kernel does not run 32-bit programs: the tests run under ${QEL_QEMU_I386}")
endif()
