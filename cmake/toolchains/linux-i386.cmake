# 32-bit x86 Linux with the host's multilib GCC (gcc -m32, gfortran -m32)
# and Debian's i386 multiarch GoogleTest.  Doubles are computed in SSE2 as
# on the 64-bit builds, not on the x87 stack, and so are the reference BLAS
# and LAPACK, which the build compiles (cmake/reference_blas_lapack.cmake).
# The programs run natively where the kernel runs 32-bit programs, else
# under qemu-i386 (decided by cmake/linux_i386.cmake).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_Fortran_COMPILER gfortran)
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_Fortran_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/lib/i386-linux-gnu)
set(QEL_LINUX_I386 ON)
