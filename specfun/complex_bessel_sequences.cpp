// The sequences of H(1) or H(2), K, J and Y of complex argument z and
// orders fnu, fnu+1, ..., fnu+n-1 (Amos's algorithm): K from the right
// half plane routine, its continuation or the uniform expansions, after
// the overflow pre-test; H from K at the rotated argument -i mm z; J from I
// at -i z or i z; Y = (i/2)(H(2) - H(1)).
//
// Each computation is one template over the flavour and returns an
// outcome (the failure, and a warning held while the computation goes on);
// the by-reference and by-value workers differ only in how they report it.
#include <cmath>

#include "foundation/elementary.h"
#include "foundation/trig_reduction.h"
#include "specfun/complex_bessel_flavour.h"

namespace qel {
namespace complex_bessel {
namespace {


// What a sequence worker reports: argument failures, the failures of the
// computation and the two precision warnings.
enum class Event {
  kNone,
  kZeroZ,          // z = (0, 0)
  kNegativeOrder,  // fnu < 0 or NaN
  kScale,          // illegal scaling letter
  kCount,          // n <= 0
  kKind,           // m not 1 or 2
  kAzBound,        // |z| beyond the bound (or after a failed exponential)
  kFnBound,        // fnu + n - 1 beyond the bound
  kAzLoss,         // warning: |z| beyond the half bound
  kFnLoss,         // warning: fnu + n - 1 beyond the half bound
  kFnLarge,        // overflow: fnu + n - 1 too large
  kAzSmall,        // |z| below the underflow limit (results would overflow)
  kImLarge,        // J unscaled: Im z too large
  kTermination,    // an iteration did not meet its test (or a NaN z)
};

struct Outcome {
  Event fail = Event::kNone;
  Event warning = Event::kNone;
  double v1 = 0.0;  // the values of the failure's message
  double v2 = 0.0;
  double w1 = 0.0;  // the values of the warning's message
  double w2 = 0.0;
  Outcome &failed(Event e, double a = 0.0, double b = 0.0) {
    fail = e;
    v1 = a;
    v2 = b;
    return *this;
  }
};

// A member near underflow is multiplied by 1/tol before a product with c
// and by tol after it, so that the product keeps its digits.
QelComplex guarded_product(QelComplex c, QelComplex y, double ascle, double tol) {
  double atol = 1.0;
  if (std::fmax(std::fabs(y.re), std::fabs(y.im)) <= ascle) {
    y = y * (1.0 / tol);
    atol = tol;
  }
  return (c * y) * atol;
}

// The warnings and bound failures shared by H and K (step 2 and 3).
bool check_bounds(Outcome &out, double az, double fn, const ComplexBesselLimits &lim) {
  if (az > lim.bound) {
    out.failed(Event::kAzBound, az, lim.bound);
    return false;
  }
  if (fn > lim.bound) {
    out.failed(Event::kFnBound, fn, lim.bound);
    return false;
  }
  if (az > lim.half_bound) {
    out.warning = Event::kAzLoss;
    out.w1 = az;
    out.w2 = lim.half_bound;
  } else if (fn > lim.half_bound) {
    out.warning = Event::kFnLoss;
    out.w1 = fn;
    out.w2 = lim.half_bound;
  }
  return true;
}

// The failure of a negative count from the internal routines.
void count_failure(Outcome &out, int nw, double az, double fn, const ComplexBesselLimits &lim) {
  switch (count_failure_of(nw)) {
    case CountFailure::kExpFailed:
      out.failed(Event::kAzBound, az, lim.half_bound);
      break;
    case CountFailure::kOverflow:
      out.failed(Event::kFnLarge, fn);
      break;
    case CountFailure::kNoConvergence:
      out.failed(Event::kTermination);
      break;
  }
}

// K(fnu+k, zk), k = 0..n-1, at zk in either half plane: the pre-test and
// the method that suits.  `left` says whether zk is taken as lying in the
// left half plane (continuation with mr); `mr_left` the direction of the
// continuation and of the uniform expansion there.  Returns false with the
// failure in out; *nz the members set to zero.  all_zero_fails: when the
// pre-test sets every member to zero in the left half plane the result
// fails (the continuation of zero members would overflow).
template <class F>
bool k_sequence(QelComplex zk, double fnu, int kode, int n, bool left, int mr_left, bool k_worker, QelComplex cy[],
                int *nz, int *nn_out, Outcome &out, double az, const ComplexBesselLimits &lim) {
  const double fn = fnu + (n - 1);
  int nn = n;
  int nw = 0;
  *nz = 0;
  if (fnu > lim.fnul) {
    const int mr = left ? mr_left : 0;
    k_uniform<F>(zk, fnu, kode, mr, nn, cy, &nw, lim.tol, lim.elim, lim.alim);
    if (nw < 0) {
      count_failure(out, nw, az, fn, lim);
      return false;
    }
    *nz = nw;
    *nn_out = nn;
    return true;
  }
  if (fn > 1.0) {
    if (fn <= 2.0) {
      if (!(az > lim.tol) && -fn * math::log(0.5 * az) > lim.elim) {
        out.failed(Event::kFnLarge, fn);
        return false;
      }
    } else {
      int nuf = 0;
      overflow_test<F>(zk, fnu, kode, 2, nn, cy, &nuf, lim.tol, lim.elim, lim.alim);
      if (nuf < 0) {
        out.failed(Event::kFnLarge, fn);
        return false;
      }
      *nz += nuf;
      nn -= nuf;
      if (nn == 0) {
        // Every member underflowed and is zero: K in the right half plane
        // is that small, but its continuation would not be.
        if (zk.re < 0.0) {
          out.failed(Event::kFnLarge, fn);
          return false;
        }
        *nn_out = 0;
        return true;
      }
    }
  }
  if (!left) {
    k_right_half<F>(zk, fnu, kode, nn, cy, &nw, lim.tol, lim.elim, lim.alim);
    if (nw < 0) {
      count_failure(out, nw, az, fn, lim);
      return false;
    }
    *nz = nw;
  } else {
    if (k_worker && *nz != 0) {
      out.failed(Event::kFnLarge, fn);
      return false;
    }
    k_continuation<F>(zk, fnu, kode, mr_left, nn, cy, &nw, lim.rl, lim.fnul, lim.tol, lim.elim, lim.alim);
    if (nw < 0) {
      count_failure(out, nw, az, fn, lim);
      return false;
    }
    *nz = nw;
  }
  *nn_out = nn;
  return true;
}

// H(m)(fnu+k, z), k = 0..n-1.
template <class F>
Outcome hankel(int m, double fnu, QelComplex z, int n, int kode, QelComplex cy[], int *nz) {
  Outcome out;
  *nz = 0;
  if (is_zero(z)) return out.failed(Event::kZeroZ);
  if (!(fnu >= 0.0)) return out.failed(Event::kNegativeOrder, fnu);
  if (kode < 0) return out.failed(Event::kScale);
  if (n <= 0) return out.failed(Event::kCount);
  if (m != 1 && m != 2) return out.failed(Event::kKind);
  if (no_modulus(z)) return out.failed(Event::kTermination);
  const ComplexBesselLimits lim = limits<F>();
  const double fn = fnu + (n - 1);
  const double mm = 3.0 - 2.0 * m;
  QelComplex zn = {mm * z.im, -mm * z.re};  // -i mm z
  const double az = F::abs(z);
  if (!check_bounds(out, az, fn, lim)) return out;
  const double ufl = math::exp(-lim.elim);
  if (az < ufl) return out.failed(Event::kAzSmall, az, ufl);
  // Left half plane: Re zn < 0, or zn on the negative imaginary axis for
  // H(2), where the continuation gives the limit from the right side of
  // the cut.
  const bool cut = zn.re == 0.0 && zn.im < 0.0 && m == 2;
  const bool left = zn.re < 0.0 || cut;
  const int mr = static_cast<int>(-mm);
  if (fnu > lim.fnul && cut) zn = -zn;
  int nn = n;
  int nzk = 0;
  if (!k_sequence<F>(zn, fnu, kode, n, left, mr, false, cy, &nzk, &nn, out, az, lim)) {
    *nz = 0;
    return out;
  }
  *nz = nzk;
  if (nn == 0) return out;
  // H(m)(nu, z) = (-mm 2i/pi) e^{-mm i pi nu/2} K(nu, zn): the factor for
  // the lowest order, then times -i mm from member to member.
  const double sgn = qel_sign(kHalfPi, -mm);
  const int inu = static_cast<int>(fnu);
  const int inuh = inu / 2;
  const int ir = inu - 2 * inuh;
  const double arg = (fnu - (inu - ir)) * sgn;
  const double rhpi = 1.0 / sgn;
  const QelSinCos e = qel_sin_cos(arg);
  QelComplex c = {-rhpi * e.sin, rhpi * e.cos};
  if (inuh % 2 != 0) c = -c;
  const double ascle = ufl / lim.tol;
  for (int i = 0; i < nn; ++i) {
    cy[i] = guarded_product(c, cy[i], ascle, lim.tol);
    c = {mm * c.im, -mm * c.re};
  }
  return out;
}

// K(fnu+k, z), k = 0..n-1.
template <class F>
Outcome k_bessel(double fnu, QelComplex z, int n, int kode, QelComplex cy[], int *nz) {
  Outcome out;
  *nz = 0;
  if (is_zero(z)) return out.failed(Event::kZeroZ);
  if (!(fnu >= 0.0)) return out.failed(Event::kNegativeOrder, fnu);
  if (kode < 0) return out.failed(Event::kScale);
  if (n <= 0) return out.failed(Event::kCount);
  if (no_modulus(z)) return out.failed(Event::kTermination);
  const ComplexBesselLimits lim = limits<F>();
  const double fn = fnu + (n - 1);
  const double az = F::abs(z);
  if (!check_bounds(out, az, fn, lim)) return out;
  const double ufl = math::exp(-lim.elim);
  if (az < ufl) return out.failed(Event::kAzSmall, az, ufl);
  const bool left = z.re < 0.0;
  const int mr = z.im < 0.0 ? -1 : 1;
  int nn = n;
  if (!k_sequence<F>(z, fnu, kode, n, left, mr, true, cy, nz, &nn, out, az, lim)) *nz = 0;
  return out;
}

// J(fnu+k, z), k = 0..n-1, from I at -i z (Im z >= 0) or i z.
template <class F>
Outcome j_bessel(double fnu, QelComplex z, int n, int kode, QelComplex cy[], int *nz) {
  Outcome out;
  *nz = 0;
  if (!(fnu >= 0.0)) return out.failed(Event::kNegativeOrder, fnu);
  if (kode < 0) return out.failed(Event::kScale);
  if (n <= 0) return out.failed(Event::kCount);
  if (no_modulus(z)) return out.failed(Event::kTermination);
  const ComplexBesselLimits lim = limits<F>();
  const double fn = fnu + (n - 1);
  const double az = F::abs(z);
  if (az > lim.bound) return out.failed(Event::kAzBound, az, lim.bound);
  if (fn > lim.bound) return out.failed(Event::kFnBound, fn, lim.bound);
  if (az > lim.half_bound) {
    out.warning = Event::kAzLoss;
    out.w1 = az;
    out.w2 = lim.half_bound;
  } else if (fn > lim.half_bound) {
    out.warning = Event::kFnLoss;
    out.w1 = fn;
    out.w2 = lim.half_bound;
  }
  // J(nu, z) = e^{i pi nu/2} I(nu, -i z) for Im z >= 0; the conjugate
  // factors for Im z < 0.
  const int inu = static_cast<int>(fnu);
  const int inuh = inu / 2;
  const int ir = inu - 2 * inuh;
  const double arg = (fnu - (inu - ir)) * kHalfPi;
  const QelSinCos e = qel_sin_cos(arg);
  QelComplex c = {e.cos, e.sin};
  if (inuh % 2 != 0) c = -c;
  QelComplex cii = {0.0, 1.0};
  QelComplex zn = {z.im, -z.re};
  if (z.im < 0.0) {
    zn = -zn;
    c = conj(c);
    cii = {0.0, -1.0};
  }
  int nw = 0;
  i_right_half<F>(zn, fnu, kode, n, cy, &nw, lim.rl, lim.fnul, lim.tol, lim.elim, lim.alim);
  if (nw < 0) {
    *nz = 0;
    switch (count_failure_of(nw)) {
      case CountFailure::kExpFailed:
        return out.failed(Event::kAzBound, az, lim.half_bound);
      case CountFailure::kNoConvergence:
        return out.failed(Event::kTermination);
      case CountFailure::kOverflow:
        break;
    }
    return out.failed(Event::kImLarge, z.im, lim.elim);
  }
  *nz = nw;
  const double ascle = math::exp(-lim.elim) / lim.tol;
  for (int i = 0; i < n - nw; ++i) {
    cy[i] = guarded_product(c, cy[i], ascle, lim.tol);
    c = c * cii;
  }
  return out;
}

// Y from H(1) in cy and H(2) in cwrk (both computed, scaled as asked):
// Y = (i/2)(H(2) - H(1)), the scaled form with the factors that turn the
// Hankel scalings into exp(-|Im z|).  Returns the count of members set to
// zero.
template <class F>
int y_from_hankel(QelComplex z, int n, int kode, QelComplex cy[], const QelComplex cwrk[], int nz1, int nz2) {
  if (kode == 1) {
    for (int i = 0; i < n; ++i) cy[i] = {-0.5 * (cwrk[i].im - cy[i].im), 0.5 * (cwrk[i].re - cy[i].re)};
    return std::min(nz1, nz2);
  }
  const ComplexBesselLimits lim = limits<F>();
  const double tay = std::fabs(z.im + z.im);
  const double ey = tay < lim.elim ? math::exp(-tay) : 0.0;
  const QelSinCos e = qel_sin_cos(z.re);
  const double exr = e.cos;
  const double exi = e.sin;
  QelComplex c1;
  QelComplex c2;
  if (z.im >= 0.0) {
    c1 = {exr * ey, exi * ey};
    c2 = {exr, -exi};
  } else {
    c1 = {exr, exi};
    c2 = {exr * ey, -exi * ey};
  }
  const double ascle = math::exp(-lim.elim) / lim.tol;
  int nz = 0;
  for (int i = 0; i < n; ++i) {
    const QelComplex s = guarded_product(c2, cwrk[i], ascle, lim.tol) - guarded_product(c1, cy[i], ascle, lim.tol);
    cy[i] = {-0.5 * s.im, 0.5 * s.re};
    if (is_zero(s) && ey == 0.0) ++nz;
  }
  return nz;
}

// The failure number of the Hankel worker's warnings (its results lack
// precision), read from the rows that raise them.
constexpr int kHankelWarning = kS17dlfFailures[7].ierror;
static_assert(kS17dlfFailures[8].ierror == kHankelWarning, "the two warnings share one number");

// Y from its two Hankel sequences: call(m, out, &nz) computes H(m) into
// out and returns the Hankel worker's failure number.  A failure other
// than the warning ends Y with that number (nz 0); else the number is 0
// or the warning's and *nz Y's count.
template <class F, class Call>
int y_by_hankel(QelComplex z, int n, int kode, QelComplex cy[], QelComplex cwrk[], int *nz, Call call) {
  *nz = 0;
  int nz1 = 0;
  const int ifail1 = call(1, cy, &nz1);
  if (ifail1 != 0 && ifail1 != kHankelWarning) return ifail1;
  int nz2 = 0;
  const int ifail2 = call(2, cwrk, &nz2);
  if (ifail2 != 0 && ifail2 != kHankelWarning) return ifail2;
  *nz = y_from_hankel<F>(z, n, kode, cy, cwrk, nz1, nz2);
  return ifail2 == 0 && ifail1 == kHankelWarning ? kHankelWarning : ifail2;
}

// Y's argument checks (the same as H's, without m).
Event y_argument_failure(double fnu, QelComplex z, int n, int kode) {
  if (is_zero(z)) return Event::kZeroZ;
  if (!(fnu >= 0.0)) return Event::kNegativeOrder;
  if (kode < 0) return Event::kScale;
  if (n <= 0) return Event::kCount;
  return Event::kNone;
}

struct Args {
  double fnu;
  int n;
  int m;
  const char *scal;
};

// The by-value texts.
constexpr ValueWorkerFailure kS17dlfValueFailures[] = {
    {1, " ** On entry, Z = (0.0,0.0)"},
    {1, " ** On entry, FNU .LT. 0: FNU = %13.5e"},
    {1, " ** On entry, SCALE has an illegal value: SCALE = '%1.1s'"},
    {1, " ** On entry, N .LE. 0: N = %16ld"},
    {1, " ** On entry, M has illegal value: M = %16ld"},
    {5, " ** No computation because abs(Z) =%13.5e .GT.%13.5e"},
    {5, " ** No computation because FNU+N-1 = %13.5e .GT.%13.5e"},
    {4, " ** Results lack precision because abs(Z) = %13.5e .GT.%13.5e"},
    {4, " ** Results lack precision, FNU+N-1 = %13.5e .GT.%13.5e"},
    {3, " ** No computation because FNU+N-1 = %13.5e is too large."},
    {2, " ** No computation because abs(Z) = %13.5e .LT. %13.5e"},
    {6, " ** No computation - algorithm termination condition not met."},
};

constexpr ValueWorkerFailure kS17defValueFailures[] = {
    {1, " ** On entry, FNU .LT. 0: FNU = %13.5e"},
    {1, " ** On entry, SCALE has an illegal value: SCALE = '%1.1s'"},
    {1, " ** On entry, N .LE. 0: N = %16ld"},
    {4, " ** No computation because abs(Z) =?\?%13.5e .GT. %13.5e"},
    {4, " ** No computation because FNU+N-1 =%13.5e .GT. %13.5e"},
    {3, " ** Results lack precision because abs(Z) = %13.5e .GT. %13.5e"},
    {3, " ** Results lack precision because FNU+N-1 = %13.5e .GT. %13.5e"},
    {2, " ** No computation because imag(Z) =%13.5e .GT. %12.5e, SCALE = 'U'."},
    {5, " ** No computation - algorithm termination condition not met."},
};

// Y's own failures are its argument checks; the last row passes on the
// failure number of a Hankel call, with no text of its own.
constexpr ValueWorkerFailure kS17dcfValueFailures[] = {
    {1, " ** On entry, Z = (0.0,0.0)"},
    {1, " ** On entry, FNU .LT. 0: FNU = %13.5e"},
    {1, " ** On entry, SCALE has an illegal value: SCALE = '%1.1s'"},
    {1, " ** On entry, N .LE. 0: N = %16ld"},
    {6, nullptr},
};

using S17dlf = TwinFrames<kS17dlfFailures, kS17dlfValueFailures>;
using S17def = TwinFrames<kS17defFailures, kS17defValueFailures>;

// S17DLF's report in either flavour, by row position.
template <class F, class Frame>
void report_s17dlf(Frame &frame, Event e, double a, double b, const Args &x) {
  switch (e) {
    case Event::kZeroZ: fail_row<0>(frame); break;
    case Event::kNegativeOrder: fail_row<1>(frame, x.fnu); break;
    case Event::kScale: fail_row_letter<2>(frame, x.scal[0]); break;
    case Event::kCount: fail_row<3>(frame, x.n); break;
    case Event::kKind: fail_row<4>(frame, x.m); break;
    case Event::kAzBound: fail_row<5>(frame, a, b); break;
    case Event::kFnBound: fail_row<6>(frame, a, b); break;
    case Event::kAzLoss: fail_row<7>(frame, a, b); break;
    case Event::kFnLoss: fail_row<8>(frame, a, b); break;
    case Event::kFnLarge: fail_row<9>(frame, a); break;
    case Event::kAzSmall: fail_row<10>(frame, a, b); break;
    case Event::kImLarge:
    case Event::kTermination: fail_row<11>(frame); break;
    case Event::kNone: break;
  }
}

void report_s18dcf(RefWorkerFrame<kS18dcfFailures> &frame, Event e, double a, double b, const Args &x) {
  switch (e) {
    case Event::kZeroZ: frame.fail_message<99999>(); break;
    case Event::kNegativeOrder: frame.fail_message<99998>(x.fnu); break;
    case Event::kScale: frame.fail_message<99997>(x.scal[0]); break;
    case Event::kCount: frame.fail_message<99996>(x.n); break;
    case Event::kAzBound: frame.fail_message<99989>(a, b); break;
    case Event::kFnBound: frame.fail_message<99990>(a, b); break;
    case Event::kAzLoss: frame.fail_message<99995>(a, b); break;
    case Event::kFnLoss: frame.fail_message<99994>(a, b); break;
    case Event::kFnLarge: frame.fail_message<99992>(a); break;
    case Event::kAzSmall: frame.fail_message<99991>(a, b); break;
    case Event::kKind:
    case Event::kImLarge:
    case Event::kTermination: frame.fail_message<99993>(); break;
    case Event::kNone: break;
  }
}

// S17DEF's report in either flavour, by row position.
template <class F, class Frame>
void report_s17def(Frame &frame, Event e, double a, double b, const Args &x) {
  switch (e) {
    case Event::kNegativeOrder: fail_row<0>(frame, x.fnu); break;
    case Event::kScale: fail_row_letter<1>(frame, x.scal[0]); break;
    case Event::kCount: fail_row<2>(frame, x.n); break;
    case Event::kAzBound: fail_row<3>(frame, a, b); break;
    case Event::kFnBound: fail_row<4>(frame, a, b); break;
    case Event::kAzLoss: fail_row<5>(frame, a, b); break;
    case Event::kFnLoss: fail_row<6>(frame, a, b); break;
    case Event::kImLarge: fail_row<7>(frame, a, b); break;
    case Event::kZeroZ:
    case Event::kKind:
    case Event::kFnLarge:
    case Event::kAzSmall:
    case Event::kTermination: fail_row<8>(frame); break;
    case Event::kNone: break;
  }
}

// The reported event of an outcome: its failure, else its warning.
template <class Report>
void report_outcome(const Outcome &out, Report report) {
  if (out.fail != Event::kNone) {
    report(out.fail, out.v1, out.v2);
  } else if (out.warning != Event::kNone) {
    report(out.warning, out.w1, out.w2);
  }
}

// One call of a by-reference sequence worker: the length checks, the
// computation, the report of its outcome (report(frame, event, a, b)) and
// the exit.
template <const auto &Rows, class Compute, class Report>
void run_ref_worker(const char *name, int scal_len, char *errbuf, int errbuf_len, int *ifail, Compute compute,
                    Report report) {
  qel_check_char_length(scal_len, 1);
  RefWorkerFrame<Rows> frame(name, errbuf, errbuf_len);
  report_outcome(compute(), [&](Event e, double a, double b) { report(frame, e, a, b); });
  frame.finish(ifail);
}

}  // namespace

}  // namespace complex_bessel

using complex_bessel::Args;
using complex_bessel::Event;
using complex_bessel::Outcome;

void S17DLF(const int *m, const double *fnu, const QelComplex *z, const int *n, const char *scal, int scal_len,
            QelComplex cy[], int *nz, char *errbuf, int errbuf_len, int *ifail) {
  complex_bessel::run_ref_worker<kS17dlfFailures>(
      "S17DLF", scal_len, errbuf, errbuf_len, ifail,
      [&] {
        return complex_bessel::hankel<complex_bessel::RefFlavour>(*m, *fnu, *z, *n,
                                                                  complex_bessel::scale_choice(scal[0]), cy, nz);
      },
      [&](auto &frame, Event e, double a, double b) {
        complex_bessel::report_s17dlf<complex_bessel::RefFlavour>(frame, e, a, b, Args{*fnu, *n, *m, scal});
      });
}

void S18DCF(const double *fnu, const QelComplex *z, const int *n, const char *scal, int scal_len, QelComplex cy[],
            int *nz, char *errbuf, int errbuf_len, int *ifail) {
  complex_bessel::run_ref_worker<kS18dcfFailures>(
      "S18DCF", scal_len, errbuf, errbuf_len, ifail,
      [&] {
        return complex_bessel::k_bessel<complex_bessel::RefFlavour>(*fnu, *z, *n, complex_bessel::scale_choice(scal[0]),
                                                                    cy, nz);
      },
      [&](auto &frame, Event e, double a, double b) {
        complex_bessel::report_s18dcf(frame, e, a, b, Args{*fnu, *n, 0, scal});
      });
}

void S17DEF(const double *fnu, const QelComplex *z, const int *n, const char *scal, int scal_len, QelComplex cy[],
            int *nz, char *errbuf, int errbuf_len, int *ifail) {
  complex_bessel::run_ref_worker<kS17defFailures>(
      "S17DEF", scal_len, errbuf, errbuf_len, ifail,
      [&] {
        return complex_bessel::j_bessel<complex_bessel::RefFlavour>(*fnu, *z, *n, complex_bessel::scale_choice(scal[0]),
                                                                    cy, nz);
      },
      [&](auto &frame, Event e, double a, double b) {
        complex_bessel::report_s17def<complex_bessel::RefFlavour>(frame, e, a, b, Args{*fnu, *n, 0, scal});
      });
}

void S17DCF(const double *fnu, const QelComplex *z, const int *n, const char *scal, int scal_len, QelComplex cy[],
            int *nz, QelComplex cwrk[], char *errbuf, int errbuf_len, int *ifail) {
  qel_check_char_length(scal_len, 1);
  *nz = 0;
  const int kode = complex_bessel::scale_choice(scal[0]);
  const Event check = complex_bessel::y_argument_failure(*fnu, *z, *n, kode);
  if (check != Event::kNone) {
    // Its own checks have the message numbers of the Hankel worker's.
    RefWorkerFrame<kS17dlfFailures> frame("S17DCF", errbuf, errbuf_len);
    complex_bessel::report_s17dlf<complex_bessel::RefFlavour>(frame, check, 0.0, 0.0, Args{*fnu, *n, 0, scal});
    frame.finish(ifail);
    return;
  }
  // The Hankel calls report silently to a silent caller and print for any
  // other; their record is the one handed back.
  const int inner = *ifail == 1 ? 1 : -13;
  const int ierror = complex_bessel::y_by_hankel<complex_bessel::RefFlavour>(
      *z, *n, kode, cy, cwrk, nz, [&](int m, QelComplex out[], int *nzm) {
        int f = inner;
        S17DLF(&m, fnu, z, n, scal, scal_len, out, nzm, errbuf, errbuf_len, &f);
        return f;
      });
  // The failure number of a Hankel call passes on as S17DCF's own, with
  // no message records of its own.
  *ifail = qel_silent_exit_f("S17DCF", ierror, *ifail);
}

namespace byval {

int S17DLF(int m, double fnu, QelComplex z, int n, const char *scal, QelComplex *cy, int *nz, int *ifail,
           int scal_len) {
  (void)scal_len;
  complex_bessel::S17dlf::Value frame("S17DLF");
  const Outcome out =
      complex_bessel::hankel<complex_bessel::ValueFlavour>(m, fnu, z, n, complex_bessel::scale_choice(scal[0]), cy, nz);
  complex_bessel::report_outcome(out, [&](Event e, double a, double b) {
    complex_bessel::report_s17dlf<complex_bessel::ValueFlavour>(frame, e, a, b, Args{fnu, n, m, scal});
  });
  *ifail = frame.finish(*ifail);
  return *ifail;
}

int S17DEF(double fnu, QelComplex z, int n, const char *scal, QelComplex *cy, int *nz, int *ifail, int scal_len) {
  (void)scal_len;
  complex_bessel::S17def::Value frame("S17DEF");
  const Outcome out =
      complex_bessel::j_bessel<complex_bessel::ValueFlavour>(fnu, z, n, complex_bessel::scale_choice(scal[0]), cy, nz);
  complex_bessel::report_outcome(out, [&](Event e, double a, double b) {
    complex_bessel::report_s17def<complex_bessel::ValueFlavour>(frame, e, a, b, Args{fnu, n, 0, scal});
  });
  *ifail = frame.finish(*ifail);
  return *ifail;
}

int S17DCF(double fnu, QelComplex z, int n, const char *scal, QelComplex *cy, int *nz, QelComplex *cwrk, int *ifail,
           int scal_len) {
  ValueWorkerFrame<complex_bessel::kS17dcfValueFailures> frame("S17DCF");
  *nz = 0;
  const int kode = complex_bessel::scale_choice(scal[0]);
  switch (complex_bessel::y_argument_failure(fnu, z, n, kode)) {
    case Event::kZeroZ: frame.fail_row<0>(); break;
    case Event::kNegativeOrder: frame.fail_row<1>(fnu); break;
    case Event::kScale: frame.fail_row<2>(scal); break;
    case Event::kCount: frame.fail_row<3>(n); break;
    default: {
      const int inner = *ifail == 1 ? 1 : -13;
      frame.fail_row_numbered<4>(complex_bessel::y_by_hankel<complex_bessel::ValueFlavour>(
          z, n, kode, cy, cwrk, nz, [&](int m, QelComplex out[], int *nzm) {
            int f = inner;
            return S17DLF(m, fnu, z, n, scal, out, nzm, &f, scal_len);
          }));
      break;
    }
  }
  *ifail = frame.finish(*ifail);
  return *ifail;
}

}  // namespace byval
}  // namespace qel
