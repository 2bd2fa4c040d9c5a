# cmake -DNM=<nm> -DFILES=<archive or object>;... [-DALLOW_SQRT=ON] [-DEXPECTED=<names>]
#       -P check_runtime_math.cmake
#
# Keeps the C runtime's elementary functions out of the library: every
# build computes exp, log, pow, sin, ... with the library's own copies
# (foundation/elementary.h), so that Linux, 64-bit and 32-bit Windows give
# the same bits whatever runtime they link and whatever the host's x87
# control word.  The check lists the symbols the named archives and objects
# leave undefined and fails on any that is such a function of a C runtime
# (float, double and long double flavours, glibc's _finite entries,
# msvcrt's _hypot), complex arithmetic of the runtime or of libgcc
# (__divdc3, __muldc3: libgcc's 32-bit Windows copies compute on the x87
# unit) or libgcc's integer powers, and, unless ALLOW_SQRT (a build without
# optimisation, where the compiler does not inline it), sqrt.  The exact
# operations (floor, ldexp, frexp, lround, ...) give the same bits
# everywhere and may stay.
#
# With EXPECTED, the check is itself checked: it succeeds only when the
# names it finds (without decoration) are exactly those listed
# (see check_runtime_math_fixture/).
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED NM OR NOT DEFINED FILES)
  message(FATAL_ERROR "usage: cmake -DNM=<nm> -DFILES=<file>;... [-DALLOW_SQRT=ON] [-DEXPECTED=<names>] -P check_runtime_math.cmake")
endif()

set(functions exp exp2 expm1 exp10 log log2 log10 log1p pow sin cos tan sincos asin acos atan atan2 sinh cosh
  tanh asinh acosh atanh cbrt hypot erf erfc lgamma lgamma_r tgamma gamma fmod remainder j0 j1 jn y0 y1 yn
  cabs carg cexp clog cpow csqrt csin ccos ctan csinh ccosh ctanh)
if(NOT ALLOW_SQRT)
  list(APPEND functions sqrt)
endif()
set(forbidden __divdc3 __muldc3 __divxc3 __mulxc3 __powidf2 __powixf2 _hypot _hypotf _cabs)
foreach(f ${functions})
  list(APPEND forbidden ${f} ${f}f ${f}l __${f}_finite __${f}f_finite __${f}l_finite)
endforeach()

set(found "")
foreach(file ${FILES})
  execute_process(COMMAND ${NM} -u ${file} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} -u ${file} failed: ${err}")
  endif()
  string(REPLACE "\n" ";" lines "${out}")
  set(member "${file}")
  foreach(line ${lines})
    if(line MATCHES "^(.*):$")
      set(member "${CMAKE_MATCH_1}")
      continue()
    endif()
    if(NOT line MATCHES "^[ \t]*U[ \t]+([^ \t@]+)")
      continue()
    endif()
    set(symbol "${CMAKE_MATCH_1}")
    # 32-bit Windows puts an underscore before every C name (so its
    # hypot is _hypot and msvcrt's _hypot is __hypot), and glibc's
    # references carry their version after an @.  The undecorated name is
    # tried first.
    set(name "${symbol}")
    if(name MATCHES "^_(.+)$")
      set(undecorated "${CMAKE_MATCH_1}")
      if(undecorated IN_LIST forbidden)
        set(name "${undecorated}")
      endif()
    endif()
    if(name IN_LIST forbidden)
      list(APPEND found ${name})
      message(STATUS "${member}: calls the C runtime's ${symbol}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES found)
list(SORT found)

if(DEFINED EXPECTED)
  set(expected ${EXPECTED})
  list(SORT expected)
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "The check found [${found}], where its fixture calls [${expected}]")
  endif()
  message(STATUS "The check finds what its fixture calls: ${found}")
elseif(found)
  message(FATAL_ERROR "The library calls the C runtime's ${found}: use foundation/elementary.h")
endif()
