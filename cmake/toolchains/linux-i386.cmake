# 32-bit x86 Linux with the host's multilib GCC (gcc -m32, gfortran -m32)
# and Debian's i386 multiarch GoogleTest.  Doubles are computed in SSE2 as
# on the 64-bit builds, not on the x87 stack, and so are the reference BLAS
# and LAPACK, which the build compiles (cmake/reference_blas_lapack.cmake).
# The programs run natively where the kernel runs 32-bit programs, else
# under qemu-i386 (decided by cmake/linux_i386.cmake).
set(QEL_LINUX_I386 ON)
