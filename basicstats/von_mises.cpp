// The von Mises distribution function on (-pi, pi]: a backward series in
// the ratios of modified Bessel functions I_k(vk)/I_{k-1}(vk) for moderate
// concentrations, and a Normal approximation above vk = 50.
#include <cmath>

#include "basicstats/internal.h"
#include "foundation/elementary.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/trig_reduction.h"
#include "foundation/worker.h"
#include "foundation/worker_frame.h"

namespace qel {

namespace {

constexpr WorkerFailure kG01erfFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, VK .lt. 0.0: VK = ',E13.5,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, vk = %s.\nConstraint: vk >= 0.0."},
};

double von_mises_cdf(double t, double vk) {
  const int zero = 0;
  const double pi = qel_pi_f(&zero);
  const double two_pi = 2.0 * pi;
  const double b = math::fmod(t, two_pi);
  if (b == -pi) return 0.0;
  if (b == 0.0) return 0.5;
  if (b == pi) return 1.0;
  double c = math::fmod(b + pi, two_pi);
  if (c < 0.0) c += two_pi;
  const double y = c - pi;
  double result;
  if (vk > 50.0) {
    const double cc = 24.0 * vk;
    const double v = cc - 50.1;
    const double r = std::sqrt((cc + 54.0 / (347.0 / v + 26.0 - cc) - 6.0) / 6.0);
    const double z = r * math::sin(y / 2.0);
    const double s = z * z;
    const double yy = (s * (s + 1.75) + 83.5) / (v - s + 3.0) - (cc - 2.0 * s - 16.0) / 3.0;
    double arg = z - z * s / (yy * yy);
    // For vk beyond about 1e230 (and at infinity) s (s + 1.75) and z s
    // overflow and the correction becomes inf/inf; it tends to 0 there
    // (about (v - s)^2 / s^3), so z itself is the argument.
    if (std::isnan(arg) && !std::isnan(z)) arg = z;
    int inner = 0;
    result = qel_normal_lower_tail_f(&arg, &inner);
  } else {
    double sum = 0.0;
    if (vk != 0.0) {
      const int p = static_cast<int>(vk / 2.0 - 100.0 / (vk + 5.0) + 28.0);
      const QelSinCos ey = qel_sin_cos(y);
      const QelSinCos epy = qel_sin_cos(p * y);
      const double sy = ey.sin, cy = ey.cos;
      double sk = epy.sin, ck = epy.cos;
      double h = 0.0;
      for (int k = p - 1; k >= 1; --k) {
        // sin(k y), cos(k y) from sin((k + 1) y), cos((k + 1) y).
        const double s_next = sk * cy - ck * sy;
        const double c_next = ck * cy + sk * sy;
        sk = s_next;
        ck = c_next;
        h = 1.0 / (h + 2.0 * k / vk);
        sum = h * (sk / k + sum);
      }
    }
    result = (c / 2.0 + sum) / pi;
  }
  if (result < 0.0) return 0.0;
  if (result >= 1.0) return 1.0;
  return result;
}

}  // namespace

double G01ERF(const double *t, const double *vk, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG01erfFailures> frame("G01ERF", errbuf, errbuf_len);
  double result = 0.0;
  if (!(*vk >= 0.0))
    frame.fail_message<99999>(*vk);
  else
    result = von_mises_cdf(*t, *vk);
  frame.finish(ifail);
  return result;
}

}  // namespace qel

using namespace qel;

extern "C" double g01erc(double t, double vk, QelErrorRecord *fail) {
  constexpr const char *kName = "g01erc";
  double result = 0.0;
  qel_public_routine<kG01erfFailures>(kName, fail, {}, [&](char *errbuf, int *ifail) {
    result = G01ERF(&t, &vk, errbuf, kCodedErrorLength, ifail);
  });
  return result;
}
