// The Jacobian elliptic functions sn, cn and dn of a real argument u and a
// real parameter m: s21cac and its by-reference worker S21CAF.
//
// The worker uses the descending Landen (arithmetic-geometric mean)
// transformation: the stages a_k, b_k of the AGM of 1 and sqrt(1 - m) are
// stored, the amplitude is started as u times the AGM's limit, and a
// backward recurrence over the stages gives cot of the amplitude of the
// original parameter, from which sn, cn and dn follow.  A parameter above 1
// is taken to its reciprocal first (sn(u|m) = sn(u sqrt m | 1/m)/sqrt m, and
// cn and dn exchange).
#include <cmath>

#include "foundation/elementary.h"
#include "foundation/public_routine.h"
#include "foundation/services.h"
#include "foundation/trig_reduction.h"
#include "foundation/worker_frame.h"
#include "specfun/internal.h"

namespace qel {
namespace {

constexpr int kMaxStages = 30;

constexpr WorkerFailure kS21cafFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, abs(U) is too large: abs(U) = ',E13.5/'    it must be less than ',E13.5,'.')",
     .code = QE_REAL_2,
     .text = "QE_REAL_2:\n    On entry, abs(u) is too large: abs(u) = %s\n    it must be less than %s."},
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** On entry, abs(M) is too large when used in conjunction with the supplied'/"
              "'    argument U: abs(M) = ',E13.5,' it must be less than',E13.5,'.')",
     .code = QE_REAL_2,
     .text = "QE_REAL_2:\n    On entry, abs(m) is too large when used in conjunction with the supplied\n"
             "    argument u: abs(m) = %s it must be less than %s."},
};

struct JacobiValues {
  double sn, cn, dn;
};

// sn, cn, dn for a parameter m other than 0 and 1, by the AGM stages.
JacobiValues landen(double u, double m, double tolerance) {
  double mc = 1.0 - m;
  const bool reciprocal = mc < 0.0;
  double root_m = 1.0;
  if (reciprocal) {
    mc = (m - 1.0) / m;
    root_m = std::sqrt(m);
    u *= root_m;
  }
  double a_k[kMaxStages];
  double b_k[kMaxStages];
  double a = 1.0;
  double b = std::sqrt(mc);
  double c = (1.0 + b) / 2.0;
  a_k[0] = 1.0;
  b_k[0] = b;
  int stored = 1;
  if (std::fabs(1.0 - b) > tolerance) {
    for (;;) {
      const double mc_next = a * b;
      if (stored == kMaxStages) break;
      a_k[stored] = c;
      b_k[stored] = std::sqrt(mc_next);
      b = b_k[stored];
      c = (b + c) / 2.0;
      a = a_k[stored];
      ++stored;
      if (!(std::fabs(a - b) > tolerance * a)) break;
    }
  }
  const int last = stored - 1;
  const QelSinCos e = qel_sin_cos(u * c);
  double sn = e.sin;
  double cn = e.cos;
  double dn = 1.0;
  if (sn != 0.0) {
    double r = cn / sn;
    double cc = c * r;
    for (int k = last; k >= 0; --k) {
      const double t = cc * r;
      cc *= dn;
      dn = (t + b_k[k]) / (a_k[k] + t);
      r = cc / a_k[k];
    }
    const double q = 1.0 / std::sqrt(cc * cc + 1.0);
    sn = sn >= 0.0 ? q : -q;
    cn = cc * sn;
  }
  if (reciprocal) {
    const double t = cn;
    cn = dn;
    dn = t;
    sn /= root_m;
  }
  return {sn, cn, dn};
}

}  // namespace

void S21CAF(const double *u, const double *m, double *sn, double *cn, double *dn, char *errbuf, int errbuf_len,
            int *ifail) {
  RefWorkerFrame<kS21cafFailures> frame("S21CAF", errbuf, errbuf_len);
  const double safe_min = qel_safe_range();
  const double big = std::sqrt(1.0 / safe_min);
  const double tolerance = std::sqrt(qel_machine_precision());
  const double uv = *u;
  const double mv = *m;
  JacobiValues v{0.0, 0.0, 0.0};
  // A NaN u (or, with a tiny u, a NaN m) fails its check.
  if (!(std::fabs(uv) <= big)) {
    frame.fail_message<99999>(std::fabs(uv), big);
  } else if (std::fabs(uv) < 1.0 / big && !(std::fabs(mv) <= big)) {
    frame.fail_message<99998>(std::fabs(mv), big);
  } else if (std::fabs(uv) < 1.0 / big) {
    v = {uv, 1.0, 1.0};
  } else if (mv == 0.0) {
    const QelSinCos e = qel_sin_cos(uv);
    v = {e.sin, e.cos, 1.0};
  } else if (mv == 1.0) {
    const double sech = std::fabs(uv) < math::log(1.0 / safe_min) ? 1.0 / math::cosh(uv) : 0.0;
    v = {math::tanh(uv), sech, sech};
  } else {
    v = landen(uv, mv, tolerance);
  }
  frame.finish(ifail);
  *sn = v.sn;
  *cn = v.cn;
  *dn = v.dn;
}

}  // namespace qel

using namespace qel;

extern "C" void s21cac(double u, double m, double *sn, double *cn, double *dn, QelErrorRecord *fail) {
  constexpr const char *kName = "s21cac";
  qel_public_routine<kS21cafFailures>(kName, fail, {{sn, "sn"}, {cn, "cn"}, {dn, "dn"}},
                                      [&](char *errbuf, int *ifail) {
                                        S21CAF(&u, &m, sn, cn, dn, errbuf, kCodedErrorLength, ifail);
                                      });
}
