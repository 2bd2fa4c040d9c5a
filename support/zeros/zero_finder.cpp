// The zero finder by reverse communication (the Bus-Dekker combination of
// bisection, linear and rational interpolation), shared by c05azc and the
// two flavours of C05AZF, which differ only in their machine constants,
// their arguments and their failure reports.
//
// The state lives in the caller's c[17]:
//   c[0], c[1]   the bracket end opposite the best point, and f there
//   c[2], c[3]   the best point so far, and f there
//   c[4], c[5]   the previous best point, and f there
//   c[6], c[7]   the point before that, kept for rational interpolation
//   c[8], c[9]   divided differences of the last rational interpolation
//   c[10]        the last step taken
//   c[11]        half the bracket at the last step
//   c[12]        the square root of the machine precision
//   c[13]        the safe minimum
//   c[14]        the larger |f| at the two starting points
//   c[15]        pole watch: 0, 1 (one large value), -1 (two in a row)
//   c[16]        interpolation steps in a row with the same bracket end
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/worker_frame.h"
#include "support/zeros/internal.h"

namespace qel {

namespace {

// The sign taken as +1 for a positive value and -1 otherwise.
double sign_of(double v) { return v > 0.0 ? 1.0 : -1.0; }

// A value that ends the search at once: an exact zero, or a NaN.
bool ends_search(double fx) { return fx == 0.0 || std::isnan(fx); }

}  // namespace

ZeroStep qel_zero_step(double *x, double *y, double fx, double xtol, int ir, double *c, int *ind, double eps,
                       double safe_min) {
  const int state = *ind;
  if (state != -1 && state != 1 && state != 2 && state != 3 && state != 4) return ZeroStep::kBadInd;
  if (!(xtol > 0.0)) return ZeroStep::kBadXtol;
  if (ir != 0 && ir != 1 && ir != 2) return ZeroStep::kBadIr;

  // Weights of |x| and of the absolute part in the tolerance.
  const double weight_x = ir == 1 ? 0.0 : 1.0;
  const double weight_abs = ir == 2 ? 0.0 : 1.0;

  auto found = [&]() {
    *y = *x;
    *ind = 0;
    return ZeroStep::kSuccess;
  };

  bool new_bracket_end = true;
  if (state == 1) {
    c[2] = *x;
    *ind = 2;
    return ZeroStep::kAskAgain;
  }
  if (state == -1 || state == 2) {
    if (state == -1) c[2] = *x;
    if (ends_search(fx)) return found();
    c[3] = fx;
    c[14] = std::fabs(fx);
    c[15] = 0.0;
    std::swap(*x, *y);
    c[1] = c[3];
    c[4] = *x;
    if (state == 2) {
      *ind = 3;
      return ZeroStep::kAskAgain;
    }
    fx = c[0];  // the caller's f(y)
  }
  if (state == -1 || state == 2 || state == 3) {
    if (ends_search(fx)) return found();
    if (sign_of(fx) == sign_of(c[1])) {
      *ind = 0;
      return ZeroStep::kSameSign;
    }
    c[5] = fx;
    c[12] = std::sqrt(eps);
    c[14] = std::max(c[14], std::fabs(fx));
    c[13] = safe_min;
    c[15] = 0.0;
  } else {  // state 4: fx is f at the point proposed last time
    if (ends_search(fx)) return found();
    c[3] = fx;
    if (std::fabs(fx) * c[12] > c[14]) {
      c[15] = c[15] == 0.0 ? 1.0 : -1.0;
    } else {
      c[15] = 0.0;
    }
    if ((c[1] < 0.0 && 0.0 < c[3]) || (c[3] < 0.0 && 0.0 <= c[1])) {
      // The bracket end stays; count the interpolation steps against it.
      c[16] = c[10] == c[11] ? 0.0 : std::trunc(c[16] + 0.1) + 1.0;
      new_bracket_end = false;
    }
  }

  if (new_bracket_end) {
    c[0] = c[4];
    c[1] = c[5];
    c[16] = 0.0;
  }

  // The best point is the one with the smaller |f|.
  if (std::fabs(c[3]) > std::fabs(c[1])) {
    if (c[0] != c[4]) {
      c[6] = c[4];
      c[7] = c[5];
    }
    std::swap(c[0], c[2]);
    std::swap(c[1], c[3]);
    c[4] = c[0];
    c[5] = c[1];
    *x = c[2];
  }

  auto too_small = [&]() {
    *x = c[2];
    *ind = 0;
    return ZeroStep::kXtolSmall;
  };

  // Tolerance test.
  const double m = std::max(weight_x * std::fabs(c[2]), weight_abs);
  const double tol = 0.5 * xtol * m;
  const double limit = 2.0 * eps * m;
  c[11] = (c[0] - c[2]) / 2.0;
  if (c[11] == 0.0) return too_small();
  if (std::fabs(c[11]) <= tol) {
    *ind = 0;
    if (c[15] < 0.0) {
      *x = c[2];
      return ZeroStep::kPole;
    }
    *y = c[0];
    return ZeroStep::kSuccess;
  }
  if (std::fabs(c[11]) <= limit) return too_small();

  // The step: bisection after three interpolation steps against the same
  // bracket end, otherwise a secant or rational interpolation step, at
  // least one tolerance long and never beyond the midpoint.
  if (c[16] >= 2.5) {
    c[10] = c[11];
  } else {
    const double stol = std::copysign(tol, c[11]);
    double p = (c[2] - c[4]) * c[3];
    double q;
    if (c[16] <= 1.5) {
      q = c[5] - c[3];
    } else {
      if (c[6] == c[2] || c[6] == c[4]) return too_small();
      c[8] = (c[7] - c[3]) / (c[6] - c[2]);
      c[9] = (c[7] - c[5]) / (c[6] - c[4]);
      p = p * c[9];
      q = c[8] * c[5] - c[9] * c[3];
    }
    if (p < 0.0) {
      p = -p;
      q = -q;
    }
    if (std::fabs(p) <= c[13] || p <= q * stol) {
      c[10] = stol;
    } else if (p < q * c[11]) {
      c[10] = p / q;
    } else {
      c[10] = c[11];
    }
  }

  c[6] = c[4];
  c[7] = c[5];
  c[4] = c[2];
  c[5] = c[3];
  c[2] = c[2] + c[10];
  *x = c[2];
  *y = c[0];
  *ind = 4;
  return ZeroStep::kAskAgain;
}

namespace {

constexpr WorkerFailure kC05azfFailures[] = {
    {.ierror = 2, .message = 99999, .lines = "(' ** On entry, IND .ne. -1, 1, 2, 3, or 4: IND =',I16,'.')"},
    {.ierror = 3, .message = 99998, .lines = "(' ** On entry, TOLX .le. 0.0: TOLX =',E12.4,'.')"},
    {.ierror = 3, .message = 99997, .lines = "(' ** On entry, IR .ne. 0, 1, or 2: IR =',I16,'.')"},
    {.ierror = 1,
     .message = 99996,
     .lines = "(' ** On entry, f(X) and f(Y) have the same sign with f(X) .ne. 0.0.')"},
    {.ierror = 5,
     .message = 99995,
     .lines = "(' ** The tolerance TOLX has been set too small for the problem',/,"
              "'    being solved. However, the values X and Y returned may well',/,"
              "'    be good approximations to the zero.',/,'    TOLX =',E12.4,'.')"},
    {.ierror = 4, .message = 99994, .lines = "(' ** Interval may contain a pole rather than a zero.')"},
};

// The by-value worker reports through its failure number only.
constexpr ValueWorkerFailure kC05azfValueFailures[] = {
    {2, nullptr}, {3, nullptr}, {3, nullptr}, {1, nullptr}, {4, nullptr}, {5, nullptr},
};

}  // namespace

void C05AZF(double *x, double *y, const double *fx, const double *tolx, const int *ir, double *c, int *ind,
            char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kC05azfFailures> frame("C05AZF", errbuf, errbuf_len);
  const int ind_on_entry = *ind;
  const ZeroStep step = qel_zero_step(x, y, *fx, *tolx, *ir, c, ind, qel_machine_precision(), qel_safe_range());
  switch (step) {
    case ZeroStep::kAskAgain:
      qel_coded_error_finish(errbuf);  // IFAIL is left alone until the end
      return;
    case ZeroStep::kSuccess:
      break;
    case ZeroStep::kBadInd:
      *ind = 0;
      frame.fail_message<99999>(ind_on_entry);
      break;
    case ZeroStep::kBadXtol:
      *ind = 0;
      frame.fail_message<99998>(*tolx);
      break;
    case ZeroStep::kBadIr:
      *ind = 0;
      frame.fail_message<99997>(*ir);
      break;
    case ZeroStep::kSameSign:
      frame.fail_message<99996>();
      break;
    case ZeroStep::kXtolSmall:
      frame.fail_message<99995>(*tolx);
      break;
    case ZeroStep::kPole:
      frame.fail_message<99994>();
      break;
  }
  frame.finish(ifail);
}

namespace byval {

void C05AZF(double *x, double *y, const double *fx, double tolx, int ir, double *c, int *ind, int *ifail) {
  ValueWorkerFrame<kC05azfValueFailures> frame("C05AZF");
  const ZeroStep step = qel_zero_step(x, y, *fx, tolx, ir, c, ind, x02ajc(), x02akc());
  switch (step) {
    case ZeroStep::kAskAgain:
      return;  // IFAIL is left alone until the end
    case ZeroStep::kSuccess:
      break;
    case ZeroStep::kBadInd:
      *ind = 0;
      frame.fail_row<0>();
      break;
    case ZeroStep::kBadXtol:
      *ind = 0;
      frame.fail_row<1>();
      break;
    case ZeroStep::kBadIr:
      *ind = 0;
      frame.fail_row<2>();
      break;
    case ZeroStep::kSameSign:
      frame.fail_row<3>();
      break;
    case ZeroStep::kPole:
      frame.fail_row<4>();
      break;
    case ZeroStep::kXtolSmall:
      frame.fail_row<5>();
      break;
  }
  *ifail = frame.finish(*ifail);
}

}  // namespace byval

}  // namespace qel

using namespace qel;

extern "C" void c05azc(double *x, double *y, double *fx, double xtol, int ir, double c[], int *ind,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "c05azc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{x, "x"}, {y, "y"}, {fx, "fx"}, {c, "c"}, {ind, "ind"}})) return;
  const int ind_on_entry = *ind;
  switch (qel_zero_step(x, y, *fx, xtol, ir, c, ind, x02ajc(), x02akc())) {
    case ZeroStep::kAskAgain:
    case ZeroStep::kSuccess:
      return;
    case ZeroStep::kBadInd:
      qel_report<QE_ARG_INVALID>(fail, kName, "ind", ind_on_entry, "ind", "-1, 1, 2, 3, 4");
      return;
    case ZeroStep::kBadXtol:
      *ind = 0;
      qel_report<QE_REAL_ARG_LE>(fail, kName, "xtol", "0.0", "xtol", xtol);
      return;
    case ZeroStep::kBadIr:
      *ind = 0;
      qel_report<QE_ARG_INVALID>(fail, kName, "ir", ir, "ir", "0, 1, 2");
      return;
    case ZeroStep::kSameSign:
      qel_report<QE_FUNC_END_VAL>(fail, kName, "x", "y", "x");
      return;
    case ZeroStep::kPole: {
      // The interval between the best point and the value y holds.
      char interval[96];
      std::snprintf(interval, sizeof interval, "[%.8g, %.8g]", std::min(*x, *y), std::max(*x, *y));
      qel_report<QE_PROBABLE_POLE>(fail, kName, interval);
      return;
    }
    case ZeroStep::kXtolSmall:
      qel_report<QE_XTOL_TOO_SMALL>(fail, kName, xtol);
      return;
  }
}
