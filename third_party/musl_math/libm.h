/* What musl's math sources expect of <math.h>, <features.h> and musl's
 * internal libm.h, for the copies in this folder (see README.md).  Written
 * for the library; the helper macros below are musl's own (MIT licence,
 * COPYRIGHT).
 *
 * Every function the copies define is renamed to qel_libm_<name> here,
 * before the sources see its name, so that they neither define nor call
 * the C runtime's functions of the same names.  The copies compute in
 * SSE2 doubles without fused multiply-adds on every build: they give the
 * same bits on Linux, 64-bit and 32-bit Windows, whatever the host's x87
 * control word. */
#ifndef QEL_MUSL_MATH_LIBM_H
#define QEL_MUSL_MATH_LIBM_H

#include <float.h>
#include <stdint.h>

#if FLT_EVAL_METHOD != 0
#error "the elementary functions must be compiled for SSE2 doubles (-msse2 -mfpmath=sse on 32-bit x86)"
#endif
#if defined(__FP_FAST_FMA) && __FP_FAST_FMA
#error "the elementary functions must be compiled without fused multiply-add"
#endif

/* ---- The names -------------------------------------------------------- */

#define exp qel_libm_exp
#define log qel_libm_log
#define log2 qel_libm_log2
#define log10 qel_libm_log10
#define pow qel_libm_pow
#define expm1 qel_libm_expm1
#define log1p qel_libm_log1p
#define cbrt qel_libm_cbrt
#define hypot qel_libm_hypot
#define fmod qel_libm_fmod
#define floor qel_libm_floor
#define scalbn qel_libm_scalbn
#define sin qel_libm_sin
#define cos qel_libm_cos
#define sincos qel_libm_sincos
#define tan qel_libm_tan
#define asin qel_libm_asin
#define acos qel_libm_acos
#define atan qel_libm_atan
#define atan2 qel_libm_atan2
#define sinh qel_libm_sinh
#define cosh qel_libm_cosh
#define tanh qel_libm_tanh
#define asinh qel_libm_asinh
#define acosh qel_libm_acosh
#define atanh qel_libm_atanh
#define erf qel_libm_erf
#define erfc qel_libm_erfc
#define tgamma qel_libm_tgamma
#define __lgamma_r qel_libm_lgamma_r
#define __sin qel_libm_kernel_sin
#define __cos qel_libm_kernel_cos
#define __tan qel_libm_kernel_tan
#define __rem_pio2 qel_libm_rem_pio2
#define __rem_pio2_large qel_libm_rem_pio2_large
#define __expo2 qel_libm_expo2
#define __math_oflow qel_libm_math_oflow
#define __math_uflow qel_libm_math_uflow
#define __math_xflow qel_libm_math_xflow
#define __math_invalid qel_libm_math_invalid
#define __math_divzero qel_libm_math_divzero
#define __exp_data qel_libm_exp_data
#define __log_data qel_libm_log_data
#define __log2_data qel_libm_log2_data
#define __pow_log_data qel_libm_pow_log_data

/* The declarations (see also the tables' headers). */
double exp(double);
double log(double);
double log2(double);
double log10(double);
double pow(double, double);
double expm1(double);
double log1p(double);
double cbrt(double);
double hypot(double, double);
double fmod(double, double);
double floor(double);
double scalbn(double, int);
double sin(double);
double cos(double);
void sincos(double, double *, double *);
double tan(double);
double asin(double);
double acos(double);
double atan(double);
double atan2(double, double);
double sinh(double);
double cosh(double);
double tanh(double);
double asinh(double);
double acosh(double);
double atanh(double);
double erf(double);
double erfc(double);
double tgamma(double);
double __lgamma_r(double, int *);
double __sin(double, double, int);
double __cos(double, double);
double __tan(double, double, int);
int __rem_pio2(double, double *);
int __rem_pio2_large(double *, double *, int, int, int);
double __expo2(double, double);
double __math_xflow(uint32_t, double);
double __math_uflow(uint32_t);
double __math_oflow(uint32_t);
double __math_divzero(uint32_t);
double __math_invalid(double);

/* What <math.h> gives them: the exact operations as the compiler's own
 * (sqrt is the instruction: the sources are compiled with
 * -fno-math-errno), and the classification macros. */
typedef double double_t;
typedef float float_t;
#define fabs(x) __builtin_fabs(x)
#define sqrt(x) __builtin_sqrt(x)
#define isnan(x) __builtin_isnan(x)
#define isinf(x) __builtin_isinf(x)
#define isfinite(x) __builtin_isfinite(x)
#define signbit(x) __builtin_signbit(x)
#define INFINITY __builtin_inf()
#define NAN __builtin_nan("")

/* What musl's <features.h> gives them: the functions are the library's
 * internal ones (hidden by the library's link), and the aliases of a C
 * runtime have no place here. */
#define hidden
#define weak_alias(old, new)

/* ---- musl's helpers ---------------------------------------------------- */

/* Support non-nearest rounding mode.  */
#define WANT_ROUNDING 1
#define issignaling_inline(x) 0
#define TOINT_INTRINSICS 0

#ifdef __GNUC__
#define predict_true(x) __builtin_expect(!!(x), 1)
#define predict_false(x) __builtin_expect(x, 0)
#else
#define predict_true(x) (x)
#define predict_false(x) (x)
#endif

static inline double eval_as_double(double x)
{
	double y = x;
	return y;
}

static inline double fp_barrier(double x)
{
	volatile double y = x;
	return y;
}

static inline void fp_force_evalf(float x)
{
	volatile float y;
	y = x;
}

static inline void fp_force_eval(double x)
{
	volatile double y;
	y = x;
}

#define FORCE_EVAL(x) do {                        \
	if (sizeof(x) == sizeof(float)) {         \
		fp_force_evalf(x);                \
	} else {                                  \
		fp_force_eval(x);                 \
	}                                         \
} while(0)

#define asuint(f) ((union{float _f; uint32_t _i;}){f})._i
#define asfloat(i) ((union{uint32_t _i; float _f;}){i})._f
#define asuint64(f) ((union{double _f; uint64_t _i;}){f})._i
#define asdouble(i) ((union{uint64_t _i; double _f;}){i})._f

#define EXTRACT_WORDS(hi,lo,d)                    \
do {                                              \
  uint64_t __u = asuint64(d);                     \
  (hi) = __u >> 32;                               \
  (lo) = (uint32_t)__u;                           \
} while (0)

#define GET_HIGH_WORD(hi,d)                       \
do {                                              \
  (hi) = asuint64(d) >> 32;                       \
} while (0)

#define GET_LOW_WORD(lo,d)                        \
do {                                              \
  (lo) = (uint32_t)asuint64(d);                   \
} while (0)

#define INSERT_WORDS(d,hi,lo)                     \
do {                                              \
  (d) = asdouble(((uint64_t)(hi)<<32) | (uint32_t)(lo)); \
} while (0)

#define SET_HIGH_WORD(d,hi)                       \
  INSERT_WORDS(d, hi, (uint32_t)asuint64(d))

#define SET_LOW_WORD(d,lo)                        \
  INSERT_WORDS(d, asuint64(d)>>32, lo)

#endif
