// Helpers of the quadrature tests: calling both flavours on one integrand,
// and releasing the interval record.
#pragma once

#include <string>
#include <vector>

#include "foundation/worker.h"
#include "support/quadrature/internal.h"

namespace qel::quadtest {

// The by-reference integrand that calls a by-value one: the first word
// carries the QelIntegrand, the second its comm pointer.
struct RefCarrier {
  QelIntegrand f;
  void *comm;
};

inline double carried_integrand(const double *x, void *u1, void *) {
  const RefCarrier *c = static_cast<const RefCarrier *>(u1);
  return c->f(*x, c->comm);
}

// Releases the four arrays of a record (null pointers are left alone).
inline void release(QelQuadIntervals &qp) {
  for (double **p : {&qp.left_ends, &qp.right_ends, &qp.interval_results, &qp.interval_errors}) {
    if (*p != nullptr) {
      void *v = *p;
      x04bdc(&v);
      *p = nullptr;
    }
  }
}

// A record the reporter stores into without printing.
inline QelErrorRecord quiet_record() {
  QelErrorRecord rec{};
  rec.code = -1;
  return rec;
}

// Outcome of a call of D01AJF or D01AMF.
struct WorkerCall {
  double result = 0.0;
  double abserr = 0.0;
  int ifail = 1;
  std::vector<double> w;
  std::vector<int> iw;
  std::string record;  // the coded record up to its NUL
};

inline WorkerCall call_d01ajf(QelIntegrand f, void *comm, double a, double b, double epsabs, double epsrel, int lw,
                              int liw) {
  WorkerCall c;
  c.w.assign(static_cast<std::size_t>(lw > 0 ? lw : 1), -7.0);
  c.iw.assign(static_cast<std::size_t>(liw > 0 ? liw : 1), -7);
  RefCarrier carrier{f, comm};
  QelCodedError errbuf = {};
  D01AJF(qel_quad_user_function(&carried_integrand), qel_call_integrand, &a, &b, &epsabs, &epsrel, &c.result,
         &c.abserr, c.w.data(), &lw, c.iw.data(), &liw, &carrier, nullptr, errbuf, kCodedErrorLength, &c.ifail);
  c.record.assign(errbuf);
  return c;
}

inline WorkerCall call_d01amf(QelIntegrand f, void *comm, double bound, int inf, double epsabs, double epsrel,
                              int lw, int liw) {
  WorkerCall c;
  c.w.assign(static_cast<std::size_t>(lw > 0 ? lw : 1), -7.0);
  c.iw.assign(static_cast<std::size_t>(liw > 0 ? liw : 1), -7);
  RefCarrier carrier{f, comm};
  QelCodedError errbuf = {};
  D01AMF(qel_quad_user_function(&carried_integrand), qel_call_integrand, &bound, &inf, &epsabs, &epsrel, &c.result,
         &c.abserr, c.w.data(), &lw, c.iw.data(), &liw, &carrier, nullptr, errbuf, kCodedErrorLength, &c.ifail);
  c.record.assign(errbuf);
  return c;
}

}  // namespace qel::quadtest
