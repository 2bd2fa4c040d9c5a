// Inner products in double and in doubled precision.
//
// The doubled-precision sum is carried as a pair (s, e) whose exact sum is
// the running value.  Each product x*y is formed exactly as p + q by
// Dekker's splitting (each factor cut into a 26-bit high part and an exact
// low part with the constant 2^27 + 1) and added to the pair by a
// two-sum.  Every step depends on IEEE double operations rounded to
// nearest and performed in the order written: the build keeps the compiler
// from contracting them into fused multiply-adds, and the kernels put
// round-to-nearest into force for the duration of the accumulation.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "foundation/worker_frame.h"
#include "platform/fpu_mode.h"
#include "support/innerprod/internal.h"

namespace qel {

namespace {

constexpr const char *kName = "x03aac";

// 2^27 + 1: x*kSplit - (x*kSplit - x) keeps the high 26 bits of x.
constexpr double kSplit = 134217729.0;

struct Pair {
  double hi;
  double lo;
};

// (c1, c2) + sum a[i*stepa] * b[i*stepb] as a normalised pair.  Must run
// with round-to-nearest in force.
Pair accumulate_extended(const double *a, const double *b, std::int64_t n, std::ptrdiff_t stepa,
                         std::ptrdiff_t stepb, double c1, double c2) {
  double s = c1 + c2;
  double e = (c1 - s) + c2;
  for (std::int64_t i = 0; i < n; ++i) {
    const double x = a[i * stepa];
    const double y = b[i * stepb];
    double t = x * kSplit;
    const double hx = (x - t) + t;
    const double tx = x - hx;
    t = y * kSplit;
    const double hy = (y - t) + t;
    const double ty = y - hy;
    const double p = x * y;
    const double q = (((hx * hy - p) + hx * ty) + tx * hy) + tx * ty;
    const double big_s = s + p;
    double big_e;
    if (std::fabs(s) < std::fabs(p)) {
      big_e = (((p - big_s) + s) + e) + q;
    } else {
      big_e = (((s - big_s) + p) + q) + e;
    }
    s = big_e + big_s;
    e = (big_s - s) + big_e;
  }
  const double d1 = s + e;
  return Pair{d1, (s - d1) + e};
}

// c1 + sum a[i*stepa] * b[i*stepb], accumulated from the left.
double accumulate_plain(const double *a, const double *b, std::int64_t n, std::ptrdiff_t stepa,
                        std::ptrdiff_t stepb, double c1) {
  double d = c1;
  for (std::int64_t i = 0; i < n; ++i) d = d + a[i * stepa] * b[i * stepb];
  return d;
}

}  // namespace

void qel_dot_extended(const double *a, const double *b, int n, int stepa, int stepb, double c1, double c2,
                      double *d1, double *d2) {
  // The starting pair passes through volatile objects, so that it is read
  // only once the mode switch has taken effect (the compiler may not move
  // a volatile access across the call).
  volatile double start_hi = c1;
  volatile double start_lo = c2;
  const int setting = qel_fpu_double_mode();
  const Pair r = accumulate_extended(a, b, n, stepa, stepb, start_hi, start_lo);
  *d1 = r.hi;
  *d2 = r.lo;
  qel_fpu_restore_mode(setting);
}

void qel_dot_extended_f(const double *a, const double *b, const int *n, const int *stepa, const int *stepb,
                        const double *c1, const double *c2, double *d1, double *d2) {
  int setting = 0;
  qel_fpu_double_mode_f(&setting);
  const volatile double *hi = c1;
  const volatile double *lo = c2;
  const Pair r = accumulate_extended(a, b, *n, *stepa, *stepb, *hi, *lo);
  *d1 = r.hi;
  *d2 = r.lo;
  qel_fpu_restore_mode_f(&setting);
}

namespace {

constexpr WorkerFailure kX03aafFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, ISTEPA .le. 0: ISTEPA =',I16,'.')"},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, ISTEPB .le. 0: ISTEPB =',I16,'.')"},
    {.ierror = 2,
     .message = 99997,
     .lines = "(' ** On entry, ISIZEA .lt. (N-1)*ISTEPA+1:',/,'    ISIZEA =',I10,', N =',I10,', ISTEPA =',I10,"
              "'.')"},
    {.ierror = 2,
     .message = 99996,
     .lines = "(' ** On entry, ISIZEB .lt. (N-1)*ISTEPB+1:',/,'    ISIZEB =',I10,', N =',I10,', ISTEPB =',I10,"
              "'.')"},
};

// (n-1)*step + 1 in 64 bits: the product overflows an int for large
// arguments, and a short array must not pass the check.
std::int64_t span(int n, int step) { return (static_cast<std::int64_t>(n) - 1) * step + 1; }

}  // namespace

void X03AAF(const double *a, const int *isizea, const double *b, const int *isizeb, const int *n,
            const int *istepa, const int *istepb, const double *c1, const double *c2, double *d1, double *d2,
            const int *sw, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kX03aafFailures> frame("X03AAF", errbuf, errbuf_len);
  if (*istepa <= 0) {
    frame.fail_message<99999>(*istepa);
  } else if (*istepb <= 0) {
    frame.fail_message<99998>(*istepb);
  } else if (*isizea < span(*n, *istepa)) {
    frame.fail_message<99997>(*isizea, *n, *istepa);
  } else if (*isizeb < span(*n, *istepb)) {
    frame.fail_message<99996>(*isizeb, *n, *istepb);
  } else if (*sw != 0) {
    qel_dot_extended_f(a, b, n, istepa, istepb, c1, c2, d1, d2);
  } else {
    *d1 = accumulate_plain(a, b, *n, *istepa, *istepb, *c1);
    *d2 = 0.0;
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" void x03aac(const double a[], int /*isizea*/, const double b[], int /*isizeb*/, int n, int stepa, int stepb,
                       double c1, double c2, double *d1, double *d2, int sw, QelErrorRecord *fail) {
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{a, "a", n > 0}, {b, "b", n > 0}, {d1, "d1"}, {d2, "d2"}}) ||
      !qel_int_above(fail, kName, "stepa", stepa, 0, "0") || !qel_int_above(fail, kName, "stepb", stepb, 0, "0"))
    return;
  if (sw != 0) {
    qel_dot_extended(a, b, n, stepa, stepb, c1, c2, d1, d2);
  } else {
    *d1 = accumulate_plain(a, b, n, stepa, stepb, c1);
    *d2 = 0.0;
  }
  qel_report_success(kName, fail);
}
