// D01AJF and D01AMF: by-reference adaptive quadrature over a finite
// interval and over an infinite range, with the subinterval lists in the
// caller's workspace, sorted by left end on return.
#include <algorithm>
#include <cmath>

#include "foundation/worker_frame.h"
#include "support/quadrature/internal.h"
#include "support/ranking/internal.h"

namespace qel {

// Calls a user integrand through its by-reference signature, and runs the two adaptive quadrature
// front ends D01AJF and D01AMF. Each one checks LW and LIW (and INF for D01AMF) and splits W into
// four lists of LIMIT entries for the worker. It then compacts and sorts those lists with the
// M01DAF/M01EAF workers and turns the worker's IER into a coded failure. The frame records at most
// one message, and finish writes IFAIL.
double qel_call_integrand(QuadUserFunction fn, const double *p1, void *p2, void *p3) {
  return reinterpret_cast<QuadRefIntegrand>(fn)(p1, p2, p3);
}

namespace {

#define QEL_LW_LINES "(' ** On entry, LW .lt. 4: LW =',I16,'.')"
#define QEL_LIW_LINES "(' ** On entry, LIW .lt. 1: LIW =',I16,'.')"
#define QEL_LIMIT_LINES \
  "(' ** The maximum number of subdivisions (LIMIT) has been reached:',/,'    LIMIT = ',I16,'   LW = ',I16,'   LIW = ',I16,'.')"
#define QEL_ROUNDOFF_LINES \
  "(' ** Round-off error prevents the requested tolerance from being achieved:',/,'    EPSABS = ',1PE8.1,'  EPSREL = ',1PE8.1,'.')"
#define QEL_BAD_LINES \
  "(' ** Extremely bad integrand behaviour occurs around the subinterval',/,'    (',1PE15.7,' , ',1PE15.7,' ).')"
#define QEL_EXTRAPOLATION_LINES "(' ** Round-off error is detected in the extrapolation table.')"
#define QEL_DIVERGENCE_LINES "(' ** The integral is probably divergent or slowly convergent.')"

// Each row links a message number to its IFAIL value, and both LW and LIW failures use IFAIL 6.
// The numbers here do not match kD01amfFailures, because that table has an extra INF row.
constexpr WorkerFailure kD01ajfFailures[] = {
    {.ierror = 6, .message = 99999, .lines = QEL_LW_LINES},
    {.ierror = 6, .message = 99998, .lines = QEL_LIW_LINES},
    {.ierror = 1, .message = 99997, .lines = QEL_LIMIT_LINES},
    {.ierror = 2, .message = 99996, .lines = QEL_ROUNDOFF_LINES},
    {.ierror = 3, .message = 99995, .lines = QEL_BAD_LINES},
    {.ierror = 4, .message = 99994, .lines = QEL_EXTRAPOLATION_LINES},
    {.ierror = 5, .message = 99993, .lines = QEL_DIVERGENCE_LINES},
};

constexpr WorkerFailure kD01amfFailures[] = {
    {.ierror = 6, .message = 99999, .lines = QEL_LW_LINES},
    {.ierror = 6, .message = 99998, .lines = QEL_LIW_LINES},
    {.ierror = 6,
     .message = 99997,
     .lines = "(' ** On entry, INF .ne. -1 and INF .ne. 1 and INF .ne. 2',/,'    INF =',I16,'.')"},
    {.ierror = 1, .message = 99996, .lines = QEL_LIMIT_LINES},
    {.ierror = 2, .message = 99995, .lines = QEL_ROUNDOFF_LINES},
    {.ierror = 3, .message = 99994, .lines = QEL_BAD_LINES},
    {.ierror = 3,
     .message = 99993,
     .lines = "(' ** Extremely bad integrand behaviour occurs around one of the subintervals',/,'    (',1PE15.7,"
              "' , ',1PE15.7,' ) or',/,'    (',1PE15.7,' , ',1PE15.7,' ).')"},
    {.ierror = 4, .message = 99992, .lines = QEL_EXTRAPOLATION_LINES},
    {.ierror = 5, .message = 99991, .lines = QEL_DIVERGENCE_LINES},
};

#undef QEL_LW_LINES
#undef QEL_LIW_LINES
#undef QEL_LIMIT_LINES
#undef QEL_ROUNDOFF_LINES
#undef QEL_BAD_LINES
#undef QEL_EXTRAPOLATION_LINES
#undef QEL_DIVERGENCE_LINES

// Moves the lists of n subintervals down to lie contiguously in W, zeroes
// the rest of W, and sorts the four lists by left end.  IW(1) = n after.
void compact_and_sort(double *w, int lw, int limit, int *iw, char *errbuf, int errbuf_len) {
  // The quadrature worker leaves the subinterval count in IW(1).
  const int n = iw[0];
  // With n == limit the four lists already sit back to back. Example: limit 5, n 3 moves W(6..8)
  // to W(4..6), W(11..13) to W(7..9) and W(16..18) to W(10..12). Each destination lies at or
  // before its source, so a forward copy is correct even where the ranges overlap.
  if (n < limit) {
    for (int part = 1; part <= 3; ++part)
      std::copy(w + static_cast<std::ptrdiff_t>(part) * limit, w + static_cast<std::ptrdiff_t>(part) * limit + n,
                w + static_cast<std::ptrdiff_t>(part) * n);
  }
  // Everything past the 4n compacted entries is cleared, from W(4n+1) to W(LW).
  std::fill(w + 4 * static_cast<std::ptrdiff_t>(n), w + lw, 0.0);
  const int one = 1;
  int ifail = 0;
  M01DAF(w, &one, &n, "A", 1, iw, errbuf, errbuf_len, &ifail);
  for (int part = 0; part < 4; ++part) {
    ifail = 0;
    // All four lists are rearranged by the same ranks, which keeps each subinterval's entries
    // together. When M01EAF succeeds it leaves IW as it found it, so the ranks are still there for
    // the next list.
    M01EAF(w + static_cast<std::ptrdiff_t>(part) * n, &one, &n, iw, errbuf, errbuf_len, &ifail);
  }
  iw[0] = n;
}

}  // namespace

void D01AJF(QuadUserFunction F, QuadEvaluator ev, const double *a, const double *b, const double *epsabs,
            const double *epsrel, double *result, double *abserr, double *w, const int *lw, int *iw, const int *liw,
            void *u1, void *u2, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kD01ajfFailures> frame("D01AJF", errbuf, errbuf_len);
  if (*lw < 4) {
    frame.fail_message<99999>(*lw);
  } else if (*liw < 1) {
    frame.fail_message<99998>(*liw);
  } else {
    // Example: LW = 1000 and LIW = 100 give limit 100, while LW = 10 gives 2. The checks above
    // guarantee limit >= 1.
    const int limit = std::min(*lw / 4, *liw);
    // The worker gets the magnitudes of the tolerances, but the round-off message reports the
    // caller's signed values.
    const double abs_epsabs = std::fabs(*epsabs);
    const double abs_epsrel = std::fabs(*epsrel);
    int neval = 0;
    int ier = 0;
    double x1 = 0.0, x2 = 0.0;
    qel_quad_adaptive_f(F, ev, a, b, &abs_epsabs, &abs_epsrel, w, w + limit, w + 2 * static_cast<std::ptrdiff_t>(limit),
                        w + 3 * static_cast<std::ptrdiff_t>(limit), &limit, iw, result, abserr, &neval, &ier, &x1,
                        &x2, u1, u2);
    // Compaction and sorting happen before IER is examined, so W and IW are in sorted form even
    // when a failure is reported.
    compact_and_sort(w, *lw, limit, iw, errbuf, errbuf_len);
    // An IER of 0, or any value that is not listed, records no failure.
    switch (ier) {
      case 1:
        frame.fail_message<99997>(limit, *lw, *liw);
        break;
      case 2:
        frame.fail_message<99996>(*epsabs, *epsrel);
        break;
      case 3:
        frame.fail_message<99995>(x1, x2);
        break;
      case 4:
        frame.fail_message<99994>();
        break;
      case 5:
        frame.fail_message<99993>();
        break;
      default:
        break;
    }
  }
  // The frame turns whatever failure was recorded into IFAIL, or reports success if none was.
  frame.finish(ifail);
}

void D01AMF(QuadUserFunction F, QuadEvaluator ev, const double *bound, const int *inf, const double *epsabs,
            const double *epsrel, double *result, double *abserr, double *w, const int *lw, int *iw,
            const int *liw, void *u1, void *u2, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kD01amfFailures> frame("D01AMF", errbuf, errbuf_len);
  if (*lw < 4) {
    frame.fail_message<99999>(*lw);
  } else if (*liw < 1) {
    frame.fail_message<99998>(*liw);
  } else if (*inf != -1 && *inf != 1 && *inf != 2) {
    frame.fail_message<99997>(*inf);
  } else {
    const int limit = std::min(*lw / 4, *liw);
    const double abs_epsabs = std::fabs(*epsabs);
    const double abs_epsrel = std::fabs(*epsrel);
    int neval = 0;
    int ier = 0;
    double x1 = 0.0, x2 = 0.0, x3 = 0.0, x4 = 0.0;
    qel_quad_adaptive_infinite_f(F, ev, bound, inf, &abs_epsabs, &abs_epsrel, w, w + limit,
                                 w + 2 * static_cast<std::ptrdiff_t>(limit),
                                 w + 3 * static_cast<std::ptrdiff_t>(limit), &limit, iw, result, abserr, &neval, &ier,
                                 &x1, &x2, &x3, &x4, u1, u2);
    compact_and_sort(w, *lw, limit, iw, errbuf, errbuf_len);
    switch (ier) {
      case 1:
        frame.fail_message<99996>(limit, *lw, *liw);
        break;
      case 2:
        frame.fail_message<99995>(*epsabs, *epsrel);
        break;
      case 3:
        // With INF = 2 the worker's four values x1..x4 are reported as two candidate subintervals.
        // For the other INF values only x1 and x2 are reported.
        if (*inf == 2) {
          frame.fail_message<99993>(x1, x2, x3, x4);
        } else {
          frame.fail_message<99994>(x1, x2);
        }
        break;
      case 4:
        frame.fail_message<99992>();
        break;
      case 5:
        frame.fail_message<99991>();
        break;
      default:
        break;
    }
  }
  frame.finish(ifail);
}

}  // namespace qel
