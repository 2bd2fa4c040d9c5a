// Hypergeometric variates on the seeded generators, directly or through a
// reference vector: the number of marked items in a sample of ns taken
// without replacement from np items of which m are marked.
#include <cmath>
#include <cstdint>

#include "foundation/elementary.h"
#include "foundation/public_routine.h"
#include "foundation/services.h"
#include "random/discrete_checks.h"
#include "random/discrete_walk.h"
#include "random/internal.h"

namespace qel {

namespace {

constexpr WorkerFailure kG05mlfFailures[] = {
    qel_n_below_one_row(1, 99999),
    {.ierror = 3,
     .message = 99997,
     .lines = "(' ** On entry, NP .lt. 0: NP = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, np = %s.\nConstraint: np >= 0. "},
    {.ierror = 4,
     .message = 99996,
     .lines = "(' ** On entry, M .gt. NP or M .lt. 0:',/,4X,'M = ',I16,', NP = ',I16,'.')",
     .code = QE_INT_2,
     .text = "QE_INT_2:\n    On entry, m > np or m < 0:\n    m = %s, np = %s."},
    {.ierror = 5,
     .message = 99995,
     .lines = "(' ** On entry, NS .gt. NP or NS .lt. 0:',/,4X,'NS = ',I16,', NP = ',I16,'.')",
     .code = QE_INT_2,
     .text = "QE_INT_2:\n    On entry, ns > np or ns < 0:\n    ns = %s, np = %s."},
    qel_mode_beyond_three_row(6, 99994),
    {.ierror = 7,
     .message = 99993,
     .lines = "(' ** NS or NP or M is not the same as when R was set up ','in a previous call',/,4X,'or the data in R "
              "has been cor','rupted.')",
     .code = QE_PREV_CALL,
     .text = "QE_PREV_CALL:\n    ns or np or m is not the same as when r was set up in a previous call\n    or the "
             "data in r has been corrupted."},
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** On entry, NR not large enough',/,4X,'NR = ',I16,' Mi','nimum length required = ',I16,'.')"},
    // A stored count or guide entry of the vector lies outside it.
    qel_corrupt_vector_row(8, 99992),
};

struct Hypergeometric {
  std::int64_t ns, np, m;
  std::int64_t lo, hi, k0;
  WalkStart start;

  Hypergeometric(std::int64_t ns_, std::int64_t np_, std::int64_t m_) : ns(ns_), np(np_), m(m_) {
    const std::int64_t lo0 = std::max<std::int64_t>(ns + m - np, 0);
    const std::int64_t hi0 = std::min(ns, m);
    const double nsd = static_cast<double>(ns), npd = static_cast<double>(np), md = static_cast<double>(m);
    double mu, s;
    if (np > 1) {
      mu = nsd * md / npd;
      s = 7.15 * std::sqrt(mu * (npd - md) * (npd - nsd) / (npd * (npd - 1.0)));
    } else {
      mu = nsd * md;
      s = 0.0;
    }
    double t = mu + s + 8.5, d = mu - s;
    const double half = npd / 2.0;
    const bool shifted = (nsd > half && md < half) || (nsd < half && md > half);
    if (shifted) {
      t = t + 1.0 - 8.5;
      d = d + 1.0 - 8.5;
    }
    lo = std::max(qel_walk_trunc64(d), lo0);
    hi = std::min(qel_walk_trunc64(t), hi0);
    k0 = qel_walk_trunc64(mu);
    if (!shifted && lo == lo0) {
      start = WalkStart::Bottom;
    } else if (shifted && hi == hi0) {
      start = WalkStart::Top;
    } else {
      start = WalkStart::Mode;
    }
  }

  // prod over i = 1 .. a of (np - a + i - b)/(np - a + i).
  long double end_probability(std::int64_t a, std::int64_t b) const {
    if (a > b) std::swap(a, b);
    long double p = 1.0L;
    for (std::int64_t i = 1; i <= a; ++i)
      p *= static_cast<long double>(np - a + i - b) / static_cast<long double>(np - a + i);
    return p;
  }

  long double first() const {
    if (start == WalkStart::Bottom)
      return ns + m - np <= 0 ? end_probability(ns, m) : end_probability(np - ns, np - m);
    if (start == WalkStart::Top) return ns <= m ? end_probability(ns, np - m) : end_probability(np - ns, m);
    const std::int64_t v = np - ns - m + k0;
    // A mode at an end of the support (where Stirling's series does not
    // apply): the end's own product.  k0 = 0 or v = 0 is the bottom LO0;
    // k0 = m or k0 = ns is the top HI0.  The products have fewer than
    // sqrt(np) factors there.
    if (k0 < 1 || v < 1) return ns + m - np <= 0 ? end_probability(ns, m) : end_probability(np - ns, np - m);
    if (m - k0 < 1 || ns - k0 < 1) return ns <= m ? end_probability(ns, np - m) : end_probability(np - ns, m);
    const long double nsd = ns, npd = np, md = m, kd = k0, vd = v;
    const long double delta = qel_stirling4(ns) + qel_stirling4(m) + qel_stirling4(np - ns) +
                              qel_stirling4(np - m) - qel_stirling5(k0) - qel_stirling5(m - k0) -
                              qel_stirling5(ns - k0) - qel_stirling5(v) - qel_stirling3(np);
    return qel_walk_power(nsd * md / (kd * npd), k0) *
           qel_walk_power((npd - nsd) * md / ((md - kd) * npd), m - k0) *
           qel_walk_power((npd - md) * nsd / ((nsd - kd) * npd), ns - k0) *
           qel_walk_power((npd - nsd) * (npd - md) / (npd * vd), v) *
           std::sqrt(nsd * md * (npd - nsd) * (npd - md) /
                     (kWalkTwoPi * npd * kd * (md - kd) * (nsd - kd) * vd)) *
           qel_exp_series(delta, 6);
  }
  long double up(long double prev, std::int64_t k) const {
    return prev * (static_cast<long double>(m + 1 - k) * static_cast<long double>(ns + 1 - k)) /
           (static_cast<long double>(k) * static_cast<long double>(k + np - m - ns));
  }
  long double down(long double pk, std::int64_t k) const {
    return pk * (static_cast<long double>(k) * static_cast<long double>(k + np - m - ns)) /
           (static_cast<long double>(m + 1 - k) * static_cast<long double>(ns + 1 - k));
  }
};

// The stored ratios; 0 for an empty population (where ns = m = 0).
double ratio(int a, int np) { return np == 0 ? 0.0 : static_cast<double>(a) / np; }

}  // namespace

void qel_hypergeom_setup_f(const int *ns, const int *np, const int *m, double r[], const int *nr) {
  r[0] = ratio(*ns, *np);
  r[1] = ratio(*m, *np);
  qel_walk_setup(Hypergeometric(*ns, *np, *m), r, nr);
}

void qel_hypergeom_direct_f(const int *ns, const int *np, const int *m, const int *n, int x[], int *igen,
                            int iseed[4]) {
  qel_walk_direct(Hypergeometric(*ns, *np, *m), *n, x, igen, iseed);
}

void G05MLF(const int *mode, const int *ns, const int *np, const int *m, const int *n, int x[], int *igen,
            int iseed[4], double r[], const int *nr, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG05mlfFailures> frame("G05MLF", errbuf, errbuf_len);
  const double eps = qel_machine_precision();
  if (*n < 1) {
    frame.fail_message<99999>(*n);
  } else if (*np < 0) {
    frame.fail_message<99997>(*np);
  } else if (*m > *np || *m < 0) {
    frame.fail_message<99996>(*m, *np);
  } else if (*ns > *np || *ns < 0) {
    frame.fail_message<99995>(*ns, *np);
  } else if (*mode < 0 || *mode > 3) {
    frame.fail_message<99994>(*mode);
  } else if (*mode == 3) {
    qel_hypergeom_direct_f(ns, np, m, n, x, igen, iseed);
  } else if (*mode == 1) {
    // Compared so that a NaN in the vector is refused.
    if (!(std::fabs(r[0] - ratio(*ns, *np)) <= 10.0 * eps) || !(std::fabs(r[1] - ratio(*m, *np)) <= 10.0 * eps)) {
      frame.fail_message<99993>();
    } else if (qel_ref_vector_draw_f(x, n, r, nr, igen, iseed) != 0) {
      frame.fail_message<99992>();
    }
  } else {
    const Hypergeometric d(*ns, *np, *m);
    const int minimum = static_cast<int>(d.hi - d.lo + 7);
    if (*nr < minimum) {
      frame.fail_message<99998>(*nr, minimum);
    } else {
      qel_hypergeom_setup_f(ns, np, m, r, nr);
      if (*mode == 2 && qel_ref_vector_draw_f(x, n, r, nr, igen, iseed) != 0) frame.fail_message<99992>();
    }
  }
  frame.finish(ifail);
}

// The vector length g05mlc assumes: trunc(20 sqrt(v) + 22), v the variance
// ns m (np - m)(np - ns)/(np^2 (np - 1)) (0 when np <= 1).  The table
// covers at most 14.3 standard deviations plus 10.5 values, so this always
// leaves room for the guide.
int qel_hypergeom_length(int ns, int np, int m) {
  double v = 0.0;
  if (np > 1) {
    const double npd = np;
    v = static_cast<double>(ns) * m / npd * (npd - m) * (npd - ns) / (npd * (npd - 1.0));
  }
  return qel_clamped_length(20.0 * std::sqrt(v) + 22.0);
}

}  // namespace qel

using namespace qel;

extern "C" void g05mlc(int mode, int ns, int np, int m, int n, int x[], int igen, int iseed[4], double r[],
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g05mlc";
  qel_public_routine<kG05mlfFailures>(
      kName, fail, {{x, "x"}, {iseed, "iseed"}, {r, "r"}}, [&](char *errbuf, int *ifail) {
        if (!qel_mode_up_to_three(fail, kName, mode)) return false;
        const int nr = qel_hypergeom_length(ns, np, m);
        G05MLF(&mode, &ns, &np, &m, &n, x, &igen, iseed, r, &nr, errbuf, kCodedErrorLength, ifail);
        return true;
      });
}
