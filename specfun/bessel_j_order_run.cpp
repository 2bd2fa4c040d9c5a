// J(nu, z) of complex z for the run of orders nu = a, a+s, ..., a+nl
// (0 <= a < 1, s the sign of nl), each member by the J worker on its own;
// a negative order by the reflection
//   J(-mu, z) = cos(mu pi) J(mu, z) - sin(mu pi) Y(mu, z).
#include <cmath>
#include <cstdlib>

#include "foundation/elementary.h"
#include "foundation/worker.h"
#include "foundation/worker_frame.h"
#include "specfun/internal_complex_bessel.h"
#include "specfun/phase_reduction.h"

namespace qel {

void S18GKF(const QelComplex *z, const double *a, const int *nl, QelComplex b[], char *errbuf, int errbuf_len,
            int *ifail) {
  RefWorkerFrame<kS18gkfFailures> frame("S18GKF", errbuf, errbuf_len);
  // The run's length in 64 bits: |INT_MIN| does not fit an int.
  const long long count = std::llabs(static_cast<long long>(*nl));
  const bool zero = z->re == 0.0 && z->im == 0.0;
  if (!(*a >= 0.0)) {
    frame.fail_message<99998>(*a);
  } else if (*a >= 1.0) {
    frame.fail_message<99997>(*a);
  } else if (*nl > 101 || *nl < -101) {
    frame.fail_message<99996>(count);
  } else if (*nl < 0 && zero) {
    frame.fail_message<99999>(*nl);
  } else if (std::isnan(z->re) || std::isnan(z->im)) {
    // A NaN argument meets no termination test: no computation.
    frame.fail_message<99992>();
  }
  if (frame.failed()) {
    frame.finish(ifail);
    return;
  }

  const double step = *nl < 0 ? -1.0 : 1.0;
  QelCodedError local = {};
  char unscaled = 'U';
  const int one = 1;
  double nu = *a;
  int ifail_j = 0;
  int ifail_y = 0;
  bool j_failed = false;
  bool y_failed = false;
  for (long long i = 0; i <= count; ++i) {
    const double mu = std::fabs(nu);
    QelComplex cj = {0.0, 0.0};
    int nz = 0;
    ifail_j = 1;
    S17DEF(&mu, z, &one, &unscaled, 1, &cj, &nz, local, kCodedErrorLength, &ifail_j);
    if (ifail_j != 0 && ifail_j != 3) {
      j_failed = true;
      break;
    }
    if (nu >= 0.0) {
      b[i] = cj;
    } else {
      QelComplex cy = {0.0, 0.0};
      QelComplex cwrk = {0.0, 0.0};
      ifail_y = 1;
      S17DCF(&mu, z, &one, &unscaled, 1, &cy, &nz, &cwrk, local, kCodedErrorLength, &ifail_y);
      if (ifail_y != 0 && ifail_y != 4) {
        y_failed = true;
        break;
      }
      // cos(mu pi) and sin(mu pi) with mu reduced exactly modulo 2, so that
      // an integer order gives exactly +-1 and 0: sin(k pi) rounded to about
      // 1e-16 times a large Y would swamp a small J.
      const double r = math::fmod(mu, 2.0);
      double s = 0.0;
      double c = 0.0;
      phase::sin_cos_pi(r > 1.0 ? r - 2.0 : r, &s, &c);
      b[i] = {c * cj.re - s * cy.re, c * cj.im - s * cy.im};
    }
    nu += step;
  }

  if (j_failed || y_failed) {
    const int v = j_failed ? ifail_j : ifail_y;
    if ((j_failed && v == 2) || (y_failed && (v == 2 || v == 3))) {
      frame.fail_message<99995>();
    } else if ((j_failed && v == 4) || (y_failed && v == 5)) {
      frame.fail_message<99993>();
    } else if ((j_failed && v == 5) || (y_failed && v == 6)) {
      frame.fail_message<99992>();
    } else {
      // An inner argument failure, which the checks above rule out: the
      // failure number alone, with no message.
      *ifail = qel_silent_exit_f("S18GKF", j_failed ? 2 : 3, *ifail);
      return;
    }
  } else if (ifail_j == 3 || ifail_y == 4) {
    frame.fail_message<99994>();
  }
  frame.finish(ifail);
}

}  // namespace qel
