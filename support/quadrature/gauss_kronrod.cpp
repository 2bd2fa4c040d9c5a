// The building blocks of the adaptive quadrature: the 21-point Gauss-Kronrod
// rule on a finite interval, the 15-point rule on a range mapped onto
// (0, 1], one step of the epsilon algorithm, and the upkeep of the list of
// subintervals ordered by error estimate.  One piece of code serves both
// flavours; they differ in how the integrand is reached and in their
// machine constants.
#include <algorithm>
#include <cmath>

#include "foundation/elementary.h"
#include "foundation/flavour.h"
#include "foundation/services.h"
#include "support/quadrature/internal.h"
#include "support/quadrature/kronrod_rules.h"

namespace qel {

namespace {

struct Machine {
  double eps;
  double uflow;
};

// The constants of a flavour (foundation/flavour.h).
template <class Flavour>
Machine machine() {
  return {Flavour::precision(), Flavour::safe()};
}

// Steps shared by both rules once the Kronrod sum K, the Gauss sum G, the
// sum of |values| and the deviation sum are known.
void finish_rule(double K, double G, double absum, double dev, double h, const Machine &m, double *R, double *E,
                 double *A, double *D) {
  *R = K * h;
  *A = absum * std::fabs(h);
  *D = dev * std::fabs(h);
  *E = std::fabs((K - G) * h);
  if (*D != 0.0 && *E != 0.0) *E = *D * std::min(1.0, math::pow(200.0 * *E / *D, 1.5));
  if (*A > m.uflow / (50.0 * m.eps)) *E = std::max(50.0 * m.eps * *A, *E);
}

// The 21-point rule; `f(x)` gives one value.
template <class Eval>
void kronrod21(Eval &&f, double a, double b, const Machine &m, double *R, double *E, double *A, double *D) {
  using namespace quad;
  const double mid = 0.5 * (a + b);
  const double h = 0.5 * (b - a);
  const double fm = f(mid);
  double K = kWgk21[10] * fm;
  double absum = std::fabs(K);
  double G = 0.0;
  double fv1[10];
  double fv2[10];
  for (int j = 1; j <= 5; ++j) {  // Gauss abscissae xi2, xi4, ..., xi10
    const int jtw = 2 * j - 1;     // 0-based position of xi(2j)
    const double absc = h * kXgk21[jtw];
    const double f1 = f(mid - absc);
    const double f2 = f(mid + absc);
    fv1[jtw] = f1;
    fv2[jtw] = f2;
    const double fsum = f1 + f2;
    G += kWg10[j - 1] * fsum;
    K += kWgk21[jtw] * fsum;
    absum += kWgk21[jtw] * (std::fabs(f1) + std::fabs(f2));
  }
  for (int j = 1; j <= 5; ++j) {  // Kronrod-only abscissae xi1, xi3, ..., xi9
    const int jtwm1 = 2 * j - 2;
    const double absc = h * kXgk21[jtwm1];
    const double f1 = f(mid - absc);
    const double f2 = f(mid + absc);
    fv1[jtwm1] = f1;
    fv2[jtwm1] = f2;
    const double fsum = f1 + f2;
    K += kWgk21[jtwm1] * fsum;
    absum += kWgk21[jtwm1] * (std::fabs(f1) + std::fabs(f2));
  }
  const double mean = K * 0.5;
  double dev = kWgk21[10] * std::fabs(fm - mean);
  for (int j = 0; j < 10; ++j) dev += kWgk21[j] * (std::fabs(fv1[j] - mean) + std::fabs(fv2[j] - mean));
  finish_rule(K, G, absum, dev, h, m, R, E, A, D);
}

// The 15-point rule on the t-interval [a, b]; `g(x)` gives the integrand
// at x, already summed with its value at -x on the whole line.
template <class Eval>
void kronrod15_infinite(Eval &&g, double bound, int inf, double a, double b, const Machine &m, double *R,
                        double *E, double *A, double *D) {
  using namespace quad;
  const double s = inf == -1 ? -1.0 : 1.0;
  const double mid = 0.5 * (a + b);
  const double h = 0.5 * (b - a);
  const double gc = g(bound + s * (1.0 - mid) / mid) / mid / mid;
  double G = kWg15[7] * gc;
  double K = kWgk15[7] * gc;
  double absum = std::fabs(K);
  double fv1[7];
  double fv2[7];
  for (int j = 0; j < 7; ++j) {
    const double absc = h * kXgk15[j];
    const double t1 = mid - absc;
    const double t2 = mid + absc;
    const double x1 = bound + s * (1.0 - t1) / t1;
    const double x2 = bound + s * (1.0 - t2) / t2;
    const double v1 = g.first(x1);
    const double v2 = g.first(x2);
    const double w1 = g.second(x1, v1);
    const double w2 = g.second(x2, v2);
    const double g1 = w1 / t1 / t1;
    const double g2 = w2 / t2 / t2;
    fv1[j] = g1;
    fv2[j] = g2;
    const double fsum = g1 + g2;
    G += kWg15[j] * fsum;
    K += kWgk15[j] * fsum;
    absum += kWgk15[j] * (std::fabs(g1) + std::fabs(g2));
  }
  const double mean = K * 0.5;
  double dev = kWgk15[7] * std::fabs(gc - mean);
  for (int j = 0; j < 7; ++j) dev += kWgk15[j] * (std::fabs(fv1[j] - mean) + std::fabs(fv2[j] - mean));
  finish_rule(K, G, absum, dev, h, m, R, E, A, D);
}

// The integrand of the 15-point rule: at each pair of nodes the values at
// x1 and x2 come first, then (whole line) those at -x1 and -x2.
template <class F>
struct MappedIntegrand {
  F f;
  bool both_sides;
  double operator()(double x) {  // the centre: f(x), then f(-x)
    double v = f(x);
    if (both_sides) v += f(-x);
    return v;
  }
  double first(double x) { return f(x); }
  double second(double x, double v) { return both_sides ? v + f(-x) : v; }
};

template <class F>
MappedIntegrand<F> mapped(F f, int inf) {
  return MappedIntegrand<F>{f, inf == 2};
}

// The ordering of the error list, 1-based as its description.
void order_errors(int limit, int last, int *maxerr, double *errmax, const double *elist, int *iord, int *nrmax) {
  auto E = [elist](int k) { return elist[k - 1]; };
  auto I = [iord](int k) -> int & { return iord[k - 1]; };
  if (last <= 2) {
    I(1) = 1;
    I(2) = 2;
  } else {
    *errmax = E(*maxerr);
    // Move maxerr up while its estimate exceeds the one above it.
    while (*nrmax > 1) {
      const int isucc = I(*nrmax - 1);
      if (*errmax <= E(isucc)) break;
      I(*nrmax) = isucc;
      --*nrmax;
    }
    const int top = last > limit / 2 + 2 ? limit + 3 - last : last;
    const double errmin = E(last);
    const int jbnd = top - 1;
    int i = *nrmax + 1;
    bool stopped = false;
    for (; i <= jbnd; ++i) {
      const int isucc = I(i);
      if (*errmax >= E(isucc)) {
        stopped = true;
        break;
      }
      I(i - 1) = isucc;
    }
    if (!stopped) {
      I(jbnd) = *maxerr;
      I(top) = last;
    } else {
      I(i - 1) = *maxerr;
      int k = jbnd;
      bool placed = false;
      for (int j = i; j <= jbnd; ++j) {
        const int isucc = I(k);
        if (errmin < E(isucc)) {
          I(k + 1) = last;
          placed = true;
          break;
        }
        I(k + 1) = isucc;
        --k;
      }
      if (!placed) I(i) = last;
    }
  }
  *maxerr = I(*nrmax);
  *errmax = E(*maxerr);
}

// One step of the epsilon algorithm, 1-based on the table.
void extrapolate(int *n, double *epstab, double *result, double *abserr, double *res3la, int *nres, double eps,
                 double oflow) {
  auto T = [epstab](int k) -> double & { return epstab[k - 1]; };
  ++*nres;
  *abserr = oflow;
  *result = T(*n);
  if (*n >= 3) {
    T(*n + 2) = T(*n);
    const int newelm = (*n - 1) / 2;
    T(*n) = oflow;
    const int num = *n;
    int k1 = *n;
    bool converged = false;
    for (int i = 1; i <= newelm; ++i) {
      const int k2 = k1 - 1;
      const int k3 = k1 - 2;
      double res = T(k1 + 2);
      const double e0 = T(k3);
      const double e1 = T(k2);
      const double e2 = res;
      const double e1abs = std::fabs(e1);
      const double delta2 = e2 - e1;
      const double err2 = std::fabs(delta2);
      const double tol2 = std::max(std::fabs(e2), e1abs) * eps;
      const double delta3 = e1 - e0;
      const double err3 = std::fabs(delta3);
      const double tol3 = std::max(e1abs, std::fabs(e0)) * eps;
      if (err2 <= tol2 && err3 <= tol3) {
        // e0, e1 and e2 agree to machine accuracy: take the newest.
        *result = res;
        *abserr = err2 + err3;
        converged = true;
        break;
      }
      const double e3 = T(k1);
      T(k1) = e1;
      const double delta1 = e1 - e3;
      const double err1 = std::fabs(delta1);
      const double tol1 = std::max(e1abs, std::fabs(e3)) * eps;
      if (err1 <= tol1 || err2 <= tol2 || err3 <= tol3) {
        *n = i + i - 1;
        break;
      }
      const double ss = 1.0 / delta1 + 1.0 / delta2 - 1.0 / delta3;
      // Irregular behaviour (a NaN counts as irregular): drop the rest.
      if (!(std::fabs(ss * e1) > 1.0e-4)) {
        *n = i + i - 1;
        break;
      }
      res = e1 + 1.0 / ss;
      T(k1) = res;
      k1 -= 2;
      const double error = err2 + std::fabs(res - e2) + err3;
      if (error <= *abserr) {
        *abserr = error;
        *result = res;
      }
    }
    if (converged) {
      // The table keeps at most 50 elements: the next step appends one and
      // writes two places beyond it.
      if (*n >= 50) *n = 49;
    } else {
      if (*n == 50) *n = 49;
      int ib = num % 2 == 0 ? 2 : 1;
      const int ie = newelm + 1;
      for (int i = 1; i <= ie; ++i) {
        T(ib) = T(ib + 2);
        ib += 2;
      }
      if (num != *n) {
        int indx = num - *n + 1;
        for (int i = 1; i <= *n; ++i) T(i) = T(indx++);
      }
      if (*nres < 4) {
        res3la[*nres - 1] = *result;
        *abserr = oflow;
      } else {
        *abserr = std::fabs(*result - res3la[2]) + std::fabs(*result - res3la[1]) + std::fabs(*result - res3la[0]);
        res3la[0] = res3la[1];
        res3la[1] = res3la[2];
        res3la[2] = *result;
      }
    }
  }
  *abserr = std::max(*abserr, 0.5 * eps * std::fabs(*result));
}

}  // namespace

// ---------------------------------------------------------------------------

void qel_quad_kronrod21(QelIntegrand f, double a, double b, double *R, double *E, double *A, double *D, int *count,
                        void *comm) {
  kronrod21(
      [&](double x) {
        const double v = f(x, comm);
        ++*count;
        return v;
      },
      a, b, machine<ValueFlavour>(), R, E, A, D);
}

void qel_quad_kronrod21_f(QuadUserFunction F, QuadEvaluator ev, const double *a, const double *b, double *R,
                          double *E, double *A, double *D, void *u1, void *u2) {
  kronrod21([&](double x) { return ev(F, &x, u1, u2); }, *a, *b, machine<RefFlavour>(), R, E, A, D);
}

void qel_quad_kronrod15_infinite(QelIntegrand f, double bound, int inf, double a, double b, double *R, double *E,
                                 double *A, double *D, int *count, void *comm) {
  auto g = mapped(
      [&](double x) {
        const double v = f(x, comm);
        ++*count;
        return v;
      },
      inf);
  kronrod15_infinite(g, bound, inf, a, b, machine<ValueFlavour>(), R, E, A, D);
}

void qel_quad_kronrod15_infinite_f2(QuadUserFunction F, QuadEvaluator ev, const double *bound, const int *inf,
                                    const double *a, const double *b, double *R, double *E, double *A, double *D,
                                    void *u1, void *u2) {
  auto g = mapped([&](double x) { return ev(F, &x, u1, u2); }, *inf);
  kronrod15_infinite(g, *bound, *inf, *a, *b, machine<RefFlavour>(), R, E, A, D);
}

void qel_quad_kronrod15_infinite_f(QuadUserFunction F, QuadEvaluator4 ev, const double *bound, const int *inf,
                                   const double *a, const double *b, double *R, double *E, double *A, double *D,
                                   void *u1, void *u2, void *u3, void *u4) {
  auto g = mapped([&](double x) { return ev(F, &x, u1, u2, u3, u4); }, *inf);
  kronrod15_infinite(g, *bound, *inf, *a, *b, machine<RefFlavour>(), R, E, A, D);
}

void qel_quad_order_errors(int limit, int last, int *maxerr, double *errmax, const double *elist, int *iord,
                           int *nrmax) {
  order_errors(limit, last, maxerr, errmax, elist, iord, nrmax);
}

void qel_quad_order_errors_f(const int *limit, const int *last, int *maxerr, double *errmax, const double *elist,
                             int *iord, int *nrmax) {
  order_errors(*limit, *last, maxerr, errmax, elist, iord, nrmax);
}

void qel_quad_extrapolate(int *n, double *epstab, double *result, double *abserr, double *res3la, int *nres) {
  const Machine m = machine<ValueFlavour>();
  extrapolate(n, epstab, result, abserr, res3la, nres, m.eps, 1.0 / m.uflow);
}

void qel_quad_extrapolate_f(int *n, double *epstab, double *result, double *abserr, double *res3la, int *nres) {
  const Machine m = machine<RefFlavour>();
  extrapolate(n, epstab, result, abserr, res3la, nres, m.eps, 1.0 / m.uflow);
}

}  // namespace qel
