// The psi (digamma) function and its derivatives for real argument:
// s14acc (psi(x) - ln x), s14adc (scaled derivatives W(k, x) =
// (-1)^(k+1) psi^(k)(x) / k!) and s14aec (psi^(k)(x) for any real x), with
// their workers S14ACF, S14ADF (by reference), the by-value copy of S14ADF
// and S14AEF.
//
// All rest on one core, Amos's algorithm for derivatives of the psi
// function: an asymptotic expansion at a shifted argument followed by
// backward recurrence, or direct sums for high orders at small x.  The core
// exists in a by-value and a by-reference copy that differ only in the
// machine constants they read.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/internal.h"
#include "foundation/worker.h"
#include "specfun/internal.h"
#include "specfun/gamma_tables.h"

namespace qel {
namespace {

// Core status values.
constexpr int kPsiOk = 0;
constexpr int kPsiBadX = 1;
constexpr int kPsiBadN = 2;
constexpr int kPsiBadKode = 3;
constexpr int kPsiBadM = 4;
constexpr int kPsiUnderflow = 5;
constexpr int kPsiOverflow = 6;
constexpr int kPsiWorkspace = 7;

constexpr int kMaxRecurrence = 100;  // longest backward recurrence
constexpr double kLog10Of2 = 0.30102999566398119;

struct PsiConstants {
  double eps;       // relative machine precision
  double safe_min;  // smallest positive normal number
  int digits;       // mantissa digits in base 2
};

PsiConstants by_value_constants() { return {x02ajc(), x02akc(), 53}; }
PsiConstants by_ref_constants() { return {qel_machine_precision(), qel_safe_range(), qel_mantissa_digits()}; }

// B(1) .. B(22) of the expansion, indexed from 1.
double bernoulli(int k) { return tables::kPsiBernoulli[static_cast<std::size_t>(k - 1)]; }

void psi_core(double x, int n, int kode, int m, double ans[], int *ierr, const PsiConstants &c) {
  *ierr = kPsiOk;
  if (x <= 0.0) {
    *ierr = kPsiBadX;
  } else if (n < 0) {
    *ierr = kPsiBadN;
  } else if (kode != 1 && kode != 2) {
    *ierr = kPsiBadKode;
  } else if (m < 1) {
    *ierr = kPsiBadM;
  }
  if (*ierr != kPsiOk) return;

  // Highest order, in floating point so that n + m - 1 cannot overflow.
  const double nn = static_cast<double>(n) + static_cast<double>(m) - 1.0;
  double fn = nn;
  const double fnp = fn + 1.0;
  const double wdtol = std::fmax(c.eps, 5e-19);
  const double elim = -std::log(c.safe_min);
  const double xln = std::log(x);

  if (std::fabs(xln * fnp) >= elim) {
    *ierr = xln * fnp > 0.0 ? kPsiUnderflow : kPsiOverflow;
    return;
  }

  if (x < wdtol) {
    ans[0] = std::pow(x, -(static_cast<double>(n) + 1.0));
    for (int j = 1; j < m; ++j) ans[j] = ans[j - 1] / x;
    if (n == 0 && kode == 2) ans[0] += xln;
    return;
  }

  // Where the asymptotic expansion is accurate.
  const double rln = std::fmin(kLog10Of2 * c.digits, 18.06);
  double fln = std::fmax(rln, 3.0) - 3.0;
  const double yint = 3.5 + 0.4 * fln;
  const double slope = 0.21 + fln * (0.0006038 * fln + 0.008677);
  const double xmin = std::floor(yint + slope * fn) + 1.0;

  if (n != 0) {
    double arg = (-std::fmin(xln, 0.0) - 2.302 * rln) / n;
    arg = std::fmin(arg, 0.0);
    const double e = std::exp(arg);
    const double xm = std::fabs(arg) < 1e-3 ? -arg : 1.0 - e;
    fln = x * xm / e;
    if (xmin - x > 7.0 && fln < 15.0) {
      // Direct sums of (x + i)^-(k+1).
      const int nt = static_cast<int>(fln) + 1;
      std::array<double, 16> trm{};
      const double np = static_cast<double>(n) + 1.0;
      double t = std::exp(-np * xln);
      double s = t;
      double den = x;
      for (int i = 1; i <= nt; ++i) {
        den += 1.0;
        trm[i] = std::pow(den, -np);
        s += trm[i];
      }
      ans[0] = s;
      for (int j = 1; j < m; ++j) {
        t /= x;
        s = t;
        const double tols = t * wdtol / 5.0;
        den = x;
        for (int i = 1; i <= nt; ++i) {
          den += 1.0;
          trm[i] /= den;
          s += trm[i];
          if (trm[i] < tols) break;
        }
        ans[j] = s;
      }
      return;
    }
  }

  // Shift the argument up to xmin where needed.
  double xdmy = x;
  double xdmln = xln;
  double xinc = 0.0;
  if (x < xmin) {
    xinc = xmin - std::trunc(x);
    xdmy = x + xinc;
    xdmln = std::log(xdmy);
  }

  // Asymptotic expansion for the highest order at xdmy.
  double t = fn * xdmln;
  if (std::fmax(std::fabs(t), std::fmax(std::fabs(2.0 * xdmln), std::fabs(t + xdmln))) > elim) {
    *ierr = kPsiUnderflow;
    return;
  }
  double tss = std::exp(-t);
  const double tt = 0.5 / xdmy;
  double t1 = tt;
  if (fn != 0.0) t1 = tt + 1.0 / fn;
  const double tst = wdtol * tt;
  const double rxsq = 1.0 / (xdmy * xdmy);
  const double ta = 0.5 * rxsq;
  t = fnp * ta;
  double s = t * bernoulli(3);
  std::array<double, 23> trm{};
  if (std::fabs(s) >= tst) {
    double tk = 2.0;
    for (int k = 4; k <= 22; ++k) {
      t = t * ((tk + fn + 1.0) / (tk + 1.0)) * ((tk + fn) / (tk + 2.0)) * rxsq;
      trm[k] = t * bernoulli(k);
      if (std::fabs(trm[k]) < tst) break;
      s += trm[k];
      tk += 2.0;
    }
  }
  s = (s + t1) * tss;

  int nx = 0;
  std::array<double, kMaxRecurrence + 1> trmr{};
  if (xinc != 0.0) {
    // Backward recurrence from xdmy to x.
    if (xinc > kMaxRecurrence) {
      *ierr = kPsiWorkspace;
      return;
    }
    nx = static_cast<int>(xinc);
    if (fn != 0.0) {
      double xm = xinc - 1.0;
      double fx = x + xm;
      for (int i = 1; i <= nx; ++i) {
        trmr[i] = std::pow(fx, -fnp);
        s += trmr[i];
        xm -= 1.0;
        fx = x + xm;
      }
    }
  }

  // Order 0 with a shift: psi recurrence.
  auto finish_order_zero = [&](double s0) {
    if (xinc != 0.0) {
      for (int i = 1; i <= nx; ++i) s0 += 1.0 / (x + (nx - i));
    }
    if (kode == 2) {
      ans[0] = xdmy != x ? s0 - std::log(xdmy / x) : s0;
    } else {
      ans[0] = s0 - xdmln;
    }
  };

  if (fn == 0.0) {
    finish_order_zero(s);
    return;
  }
  ans[m - 1] = s;

  // Lower orders by the same expansion, reusing the terms.
  for (int j = m - 2; j >= 0; --j) {
    fn -= 1.0;
    tss *= xdmy;
    t1 = tt;
    if (fn != 0.0) t1 = tt + 1.0 / fn;
    t = (fn + 1.0) * ta;
    s = t * bernoulli(3);
    if (std::fabs(s) >= tst) {
      double tk = 4.0 + fn;
      for (int k = 4; k <= 22; ++k) {
        trm[k] = trm[k] * (fn + 1.0) / tk;
        if (std::fabs(trm[k]) < tst) break;
        s += trm[k];
        tk += 2.0;
      }
    }
    s = (s + t1) * tss;
    if (fn == 0.0) {
      finish_order_zero(s);
      return;
    }
    if (xinc != 0.0) {
      double xm = xinc - 1.0;
      double fx = x + xm;
      for (int i = 1; i <= nx; ++i) {
        trmr[i] *= fx;
        s += trmr[i];
        xm -= 1.0;
        fx = x + xm;
      }
    }
    ans[j] = s;
  }
}

}  // namespace

void qel_psi_derivatives(double x, int n, int kode, int m, double ans[], int *ierr) {
  psi_core(x, n, kode, m, ans, ierr, by_value_constants());
}

void qel_psi_derivatives_f(const double *x, const int *n, const int *kode, const int *m, double ans[],
                           int *ierr) {
  psi_core(*x, *n, *kode, *m, ans, ierr, by_ref_constants());
}

// ---------------------------------------------------------------------------
// By-reference workers

double S14ACF(const double *x, char *errbuf, int errbuf_len, int *ifail) {
  qel_coded_error_start(errbuf, errbuf_len);
  char records[3 * kMessageRecordLength];
  std::memset(records, ' ', sizeof records);
  int ierror = 0;
  int nrec = 0;
  double result = 0.0;
  const double xv = *x;
  int status = kPsiBadX;
  if (!(xv <= 0.0)) {
    double ans[1] = {0.0};
    const int n = 0;
    const int kode = 2;
    const int m = 1;
    qel_psi_derivatives_f(x, &n, &kode, &m, ans, &status);
    if (status == kPsiOk) result = -ans[0];
  }
  // Failure rows by core status: IERROR, message number, lines ending in x.
  struct Row {
    int status;
    int ierror;
    int number;
    const char *lines;
  };
  static constexpr Row kRows[] = {
      {kPsiBadX, 1, 99999, "(' ** On entry, X .le. 0.0: X =',1PE13.5,'.')"},
      {kPsiUnderflow, 2, 99998,
       "(' ** Computation halted due to likelihood of underflow. X may be'/'    too large. X =',1PE13.5,'.')"},
      {kPsiOverflow, 3, 99997,
       "(' ** Computation halted due to likelihood of overflow. X may be'/'    too small. X =',1PE13.5,'.')"},
  };
  for (const auto &row : kRows) {
    if (row.status != status) continue;
    ierror = row.ierror;
    nrec = qel_fortran_write(records, kMessageRecordLength, 3, row.lines, {xv});
    qel_coded_error_write(errbuf, "(A,3(1X,I5),1X,1PE13.5)", {"S14ACF", ierror, row.number, 1, xv});
  }
  qel_coded_error_finish(errbuf);
  *ifail = qel_error_exit_f(ifail, &ierror, "S14ACF", 6, &nrec, records, kMessageRecordLength);
  return result;
}

void S14ADF(const double *x, const int *n, const int *m, double ans[], char *errbuf, int errbuf_len,
            int *ifail) {
  qel_coded_error_start(errbuf, errbuf_len);
  char records[3 * kMessageRecordLength];
  std::memset(records, ' ', sizeof records);
  int ierror = 0;
  int nrec = 0;
  const double xv = *x;
  const int nv = *n;
  const int mv = *m;
  constexpr int kRecs = 3;
  constexpr int kLen = kMessageRecordLength;
  if (xv <= 0.0) {
    ierror = 1;
    nrec = qel_fortran_write(records, kLen, kRecs, "(' ** On entry, X .le. 0.0: X =',1PE13.5,'.')", {xv});
    qel_coded_error_write(errbuf, "(A,3(1X,I5),1X,1PE13.5)", {"S14ADF", ierror, 99999, 1, xv});
  } else if (nv < 0) {
    ierror = 2;
    nrec = qel_fortran_write(records, kLen, kRecs, "(' ** On entry, N .lt. 0: N =',I16,'.')", {nv});
    qel_coded_error_write(errbuf, "(A,3(1X,I5),1X,I16)", {"S14ADF", ierror, 99998, 1, nv});
  } else if (mv < 1) {
    ierror = 3;
    nrec = qel_fortran_write(records, kLen, kRecs, "(' ** On entry, M .lt. 1: M =',I16,'.')", {mv});
    qel_coded_error_write(errbuf, "(A,3(1X,I5),1X,I16)", {"S14ADF", ierror, 99997, 1, mv});
  } else {
    const int kode = 1;
    int status = kPsiOk;
    qel_psi_derivatives_f(x, n, &kode, m, ans, &status);
    if (status == kPsiUnderflow || status == kPsiOverflow) {
      // Both carry x, n and m; the texts differ.
      const bool underflow = status == kPsiUnderflow;
      ierror = underflow ? 4 : 5;
      nrec = qel_fortran_write(
          records, kLen, kRecs,
          underflow ? "(' ** Computation halted due to likelihood of underflow. Either X or N + M - 1 is'/"
                      "'    too large. X =',1PE13.5,', N =',I16,', M =',I16,'.')"
                    : "(' ** Computation halted due to likelihood of overflow. Either X is too small or'/"
                      "'    N + M - 1 is too large.'/'    X =',1PE13.5,', N =',I16,', M =',I16,'.')",
          {xv, nv, mv});
      qel_coded_error_write(errbuf, "(A,3(1X,I5),1X,1PE13.5,2(1X,I16))",
                            {"S14ADF", ierror, underflow ? 99996 : 99995, 3, xv, nv, mv});
    } else if (status == kPsiWorkspace) {
      ierror = 6;
      nrec = qel_fortran_write(
          records, kLen, kRecs,
          "(' ** There is not enough internal workspace to continue computation.'/"
          "'    M is probably too large.')",
          std::initializer_list<FortranItem>{});
      qel_coded_error_write(errbuf, "(A,3(1X,I5))", {"S14ADF", ierror, 99994, 0});
    }
  }
  qel_coded_error_finish(errbuf);
  *ifail = qel_error_exit_f(ifail, &ierror, "S14ADF", 6, &nrec, records, kMessageRecordLength);
}

// ---------------------------------------------------------------------------
// By-value workers

namespace byval {

int S14ADF(double x, int n, int m, double ans[], int *ifail) {
  char text[512];
  text[0] = '\0';
  int ierror = 0;
  const long nl = n;
  const long ml = m;
  if (x <= 0.0) {
    ierror = 1;
    std::snprintf(text, sizeof text, " ** On entry, X.le.0.0 : X = %13.5e", x);
  } else if (n < 0) {
    ierror = 2;
    std::snprintf(text, sizeof text, " ** On entry, N.lt.0 : N =%16ld", nl);
  } else if (m < 1) {
    ierror = 3;
    std::snprintf(text, sizeof text, " ** On entry, M.lt.1 : M =%16ld", ml);
  } else {
    int status = kPsiOk;
    qel_psi_derivatives(x, n, 1, m, ans, &status);
    if (status == kPsiUnderflow) {
      ierror = 4;
      std::snprintf(text, sizeof text,
                    " ** Computation halted due to likelihood of underflow. Either X or N + M - 1 is\n"
                    "    too large. X = %13.5e, N =%16ld, M =%16ld",
                    x, nl, ml);
    } else if (status == kPsiOverflow) {
      ierror = 5;
      std::snprintf(text, sizeof text,
                    " ** Computation halted due to likelihood of overflow. Either X is too small or\n"
                    "    N + M - 1 is too large.\n    X = %13.5e, N =%16ld, M =%16ld",
                    x, nl, ml);
    } else if (status == kPsiWorkspace) {
      ierror = 6;
      std::snprintf(text, sizeof text,
                    " ** There is not enough internal workspace to continue computation.\n"
                    "    M is probably too large.");
    }
  }
  const int nrec = ierror != 0 ? 1 : 0;
  *ifail = qel_error_exit(*ifail, ierror, "S14ADF", nrec, text);
  return *ifail;
}

namespace {

constexpr std::array<double, 7> kFactorial = {1, 1, 2, 6, 24, 120, 720};

// Below this bound a negative argument is taken by the reflection formula
// instead of the upward recurrence, whose length grows with |x|.
constexpr double kReflectionBound = -1000.0;

// pi^(k+1) times the k-th derivative of cot at pi*x, i.e. d^k/dx^k of
// pi cot(pi x), for a non-integer x.  The k-th derivative of cot is a
// polynomial D_k in c = cot: D_0 = c, D_(j+1) = -(1 + c^2) D_j'(c).
double pi_cot_derivative(double x, int k) {
  const double r = x - std::nearbyint(x);  // exact; cot has period 1 in x
  const double pi = 3.141592653589793;
  const double c = std::cos(pi * r) / std::sin(pi * r);
  std::array<double, 9> p{};  // coefficients of D_j, constant term first
  p[1] = 1.0;
  for (int j = 0; j < k; ++j) {
    std::array<double, 9> d{};  // D_j'
    for (int i = 1; i < 9; ++i) d[i - 1] = i * p[i];
    std::array<double, 9> next{};  // -(1 + c^2) D_j'
    for (int i = 0; i < 9; ++i) {
      next[i] -= d[i];
      if (i + 2 < 9) next[i + 2] -= d[i];
    }
    p = next;
  }
  double value = p[8];
  for (int i = 7; i >= 0; --i) value = value * c + p[i];
  return std::pow(pi, k + 1) * value;
}

}  // namespace

double S14AEF(double x, int k, int *ifail) {
  char text[512];
  text[0] = '\0';
  int ierror = 0;
  double result = 0.0;
  if (k < 0) {
    ierror = 1;
    std::snprintf(text, sizeof text, "\n ** On entry, K .lt. 0: K = %16ld", static_cast<long>(k));
  } else if (k > 6) {
    ierror = 1;
    std::snprintf(text, sizeof text, "\n ** On entry, K .gt. 6: K = %16ld", static_cast<long>(k));
  } else if (x <= 0.0 && (x - (std::trunc(x) - 1.0) == 1.0 || x == std::trunc(x))) {
    // The first test also takes x within rounding of 0 as 0; the second
    // catches the integers beyond 2^53, where x - (trunc(x) - 1) rounds.
    ierror = 1;
    std::snprintf(text, sizeof text,
                  "\n ** On entry, X is too close to a non-positive integer: X =  %13.5e", x);
  } else {
    const double sign_k = (k % 2 == 0) ? 1.0 : -1.0;
    double sum = 0.0;
    double xx = x;
    bool reflected = false;
    if (x < kReflectionBound) {
      // psi^(k)(x) = (-1)^k psi^(k)(1 - x) - d^k/dx^k [pi cot(pi x)]
      xx = 1.0 - x;
      sum = pi_cot_derivative(x, k);
      reflected = true;
    } else {
      while (xx < 0.0) {
        const double term = std::pow(xx, k + 1) * sign_k;
        if (std::fabs(term) < x02akc()) {
          ierror = 3;
          break;
        }
        sum += kFactorial[k] / term;
        xx += 1.0;
      }
    }
    if (ierror == 0) {
      double w = 0.0;
      int inner = 1;
      S14ADF(xx, k, 1, &w, &inner);
      if (inner == 4) {
        ierror = 2;
      } else if (inner == 5) {
        ierror = 3;
      } else if (inner != 0) {
        ierror = inner - 2;
      } else {
        // (-1)^(k+1) k! W(k, xx) = psi^(k)(xx); reflected: (-1)^k psi^(k)(1 - x).
        // W itself stays below 1/safe minimum (the core checks that), but
        // k! W may overflow for k >= 3 at small xx: that is the overflow
        // failure.
        const double scaled = kFactorial[k] * w;
        if (std::isinf(scaled)) {
          ierror = 3;
        } else {
          const double psi_k = -sign_k * scaled;
          result = reflected ? sign_k * psi_k - sum : psi_k - sum;
        }
      }
    }
    if (ierror == 2) {
      std::snprintf(text, sizeof text, "\n ** Evaluation abandoned due to likelihood of underflow.");
    } else if (ierror == 3) {
      std::snprintf(text, sizeof text, "\n ** Evaluation abandoned due to likelihood of overflow.");
    }
    if (ierror != 0) result = 0.0;
  }
  const int nrec = ierror != 0 ? 1 : 0;
  *ifail = qel_error_exit(*ifail, ierror, "S14AEF", nrec, text);
  return result;
}

}  // namespace byval
}  // namespace qel

// ---------------------------------------------------------------------------
// Public routines

namespace {

constexpr qel::CodedMessage kS14accMessages[] = {
    {99999, QE_REAL, "QE_REAL:\n    On entry, x = %s.\nConstraint: x > 0.0.", 1},
    {99998, QE_UNDERFLOW_LIKELY,
     "QE_UNDERFLOW_LIKELY:\n    Computation halted due to likelihood of underflow.  x may be\n"
     "    too large. x = %s.",
     1},
    {99997, QE_OVERFLOW_LIKELY,
     "QE_OVERFLOW_LIKELY:\n    Computation halted due to likelihood of overflow.  x may be\n"
     "    too small. x = %s.",
     1},
};

constexpr qel::CodedMessage kS14adcMessages[] = {
    {99999, QE_REAL, "QE_REAL:\n    On entry, x = %s.\nConstraint: x > 0.0.", 1},
    {99998, QE_INT, "QE_INT:\n    On entry, n = %s.\nConstraint: n >= 0.", 1},
    {99997, QE_INT, "QE_INT:\n    On entry, m = %s.\nConstraint: m >= 1.", 1},
    {99996, QE_UNDERFLOW_LIKELY,
     "QE_UNDERFLOW_LIKELY:\n    Computation abandoned due to the likelihood of underflow.", 0},
    {99995, QE_OVERFLOW_LIKELY,
     "QE_OVERFLOW_LIKELY:\n    Computation abandoned due to the likelihood of overflow.", 0},
    {99994, QE_INTERNAL_WORKSPACE,
     "QE_INTERNAL_WORKSPACE:\n    There is not enough internal workspace to continue computation.\n"
     "    m is probably too large.",
     0},
};

}  // namespace

extern "C" double s14acc(double x, QelErrorRecord *fail) {
  using namespace qel;
  qel_clear_record(fail);
  QelCodedError errbuf = {};
  int ifail = 1;
  const double result = S14ACF(&x, errbuf, kCodedErrorLength, &ifail);
  if (ifail != 0) {
    qel_report_coded_error(fail, "s14acc", ifail, errbuf, kS14accMessages,
                           static_cast<int>(std::size(kS14accMessages)));
  }
  qel_report_success("s14acc", fail);
  return result;
}

extern "C" void s14adc(double x, int n, int m, double ans[], QelErrorRecord *fail) {
  using namespace qel;
  qel_clear_record(fail);
  if (ans == nullptr) {
    qel_report_table(fail, "s14adc", QE_BAD_PARAM, "ans");
    return;
  }
  QelCodedError errbuf = {};
  int ifail = 1;
  S14ADF(&x, &n, &m, ans, errbuf, kCodedErrorLength, &ifail);
  if (ifail != 0) {
    qel_report_coded_error(fail, "s14adc", ifail, errbuf, kS14adcMessages,
                           static_cast<int>(std::size(kS14adcMessages)));
  }
  qel_report_success("s14adc", fail);
}

extern "C" double s14aec(double x, int k, QelErrorRecord *fail) {
  using namespace qel;
  int ifail = 1;
  const double result = byval::S14AEF(x, k, &ifail);
  if (fail != nullptr) fail->errnum = ifail;
  switch (ifail) {
    case 0:
      qel_error_report(nullptr, 0, "s14aec", fail);
      break;
    case 1:
      if (k < 0 || k > 6) {
        qel_report_table(fail, "s14aec", QE_INT, "k", static_cast<long>(k), "0 <= k <= 6");
      } else {
        qel_report_table(fail, "s14aec", QE_REAL, "x", x,
                         "x must not be too close to a non-positive integer");
      }
      break;
    case 2:
      qel_error_report(nullptr, QE_UNDERFLOW_LIKELY, "s14aec", fail);
      break;
    case 3:
      qel_error_report(nullptr, QE_OVERFLOW_LIKELY, "s14aec", fail);
      break;
    default:
      qel_error_report(nullptr, QE_INTERNAL_ERROR, "s14aec", fail);
      break;
  }
  return result;
}
