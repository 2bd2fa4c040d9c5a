// Finite-difference intervals and difference estimates of the derivative
// elements a user function leaves unset (marked -11111.0).
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/elementary.h"
#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"
#include "linalg/services.h"
#include "optim/fd_calls.h"
#include "optim/internal.h"

namespace qel {

namespace {

// Wraps qel_safe_div and discards its failure flag.
double sdiv(double a, double b) {
  int fail = 0;
  return qel_safe_div(a, b, &fail);
}

// Keeps the latest estimates whose forward-difference error was acceptable; the iteration-limit
// fallbacks below return them.
void save_values(QelFdState *st, double h, double fdest, double cdest, double sdest) {
  st->saved_h = h;
  st->saved_fdest = fdest;
  st->saved_cdest = cdest;
  st->saved_sdest = sdest;
}

// Turns the 0.0/1.0 state flags into trace text.
const char *truth(double flag) { return flag != 0.0 ? "TRUE\n" : "FALSE\n"; }

}  // namespace

// "Small derivative?" begins with "Small", the prefix report_row tests when it counts small bad
// elements.
const char *qel_fd_verdict_comment(QelFdVerdict verdict) {
  switch (verdict) {
    case QelFdVerdict::kGood: return "";
    case QelFdVerdict::kConstant: return "Constant?";
    case QelFdVerdict::kLinearOrOdd: return "Linear or odd?";
    case QelFdVerdict::kTooNonlinear: return "Too nonlinear?";
    case QelFdVerdict::kSmallDerivative: return "Small derivative?";
  }
  return "";
}

// Performs one iteration of the interval search. The caller evaluates f at x + h and x + 2h, calls
// this function, and repeats while *done is 0. st carries the flags, the factor and the saved
// estimates between calls, and *first must be 1 on the first call.
void qel_fd_interval_step(int trace, int *done, int *first, double epsa, double f_prec, double fx,
                          QelFdVerdict *verdict, int *iter, int it_limit, double *cdest, double *fdest, double *sdest,
                          double *errbnd, double f1, double f2, double *h, double *hopt, double *h_used,
                          QelFdState *st) {
  *iter += 1;
  // Kept so that the reducing branch can return to the previous iteration's estimates when h has
  // become too small.
  const double entry_cdest = *cdest;
  const double entry_sdest = *sdest;
  const double hh = *h;
  *fdest = sdiv(f1 - fx, hh);
  // fdest2 is the forward difference over 2h; the smaller of the two slopes sets fdcerr.
  const double fdest2 = sdiv(f2 - fx, 2.0 * hh);
  *cdest = sdiv(4.0 * f1 - 3.0 * fx - f2, 2.0 * hh);
  *sdest = sdiv(fx - 2.0 * f1 + f2, hh * hh);
  // These are cancellation-error ratios, epsa divided by the change in f. For example, epsa 1e-10,
  // h 1e-4 and sdest 2 give sdcerr = 1e-10 / (0.25 * 2 * 1e-8) = 0.02, inside [0.001, 0.1], so the
  // first call finishes.
  const double fdcerr = sdiv(epsa, 0.5 * std::fabs(hh) * std::min(std::fabs(*fdest), std::fabs(fdest2)));
  const double sdcerr = sdiv(epsa, 0.25 * std::fabs(*sdest) * hh * hh);
  if (trace) {
    qel_optimiser_debug_printf("\n\ne04xaz: *iter = %1" PRId64 "  fx = %12.6e  *h = %12.6e\n", std::int64_t{*iter}, fx,
                               hh);
    qel_optimiser_debug_printf("e04xaz: f1 = %12.6e  *fdest = %12.6e\n", f1, *fdest);
    qel_optimiser_debug_printf("e04xaz: f2 = %12.6e  fdest2 = %12.6e\n", f2, fdest2);
    qel_optimiser_debug_printf("e04xaz: *cdest = %12.6e  *sdest = %12.6e\n", *cdest, *sdest);
    qel_optimiser_debug_printf("e04xaz: fdcerr = %12.6e  sdcerr = %12.6e\n", fdcerr, sdcerr);
  }

  // First call: h is accepted if sdcerr is in [0.001, 0.1]. Below 0.001, te2big is set and h
  // shrinks; above 0.1, ce2big is set and h grows.
  if (*first) {
    *first = 0;
    *done = sdcerr >= 0.001 && sdcerr <= 0.1;
    st->te2big = sdcerr < 0.001 ? 1.0 : 0.0;
    st->ce2big = sdcerr > 0.1 ? 1.0 : 0.0;
    st->ce1big = fdcerr > 0.1 ? 1.0 : 0.0;
    if (st->ce1big == 0.0) save_values(st, *h, *fdest, *cdest, *sdest);
    // With f_prec 1e-16 the factor is 10^2.56 / 4, about 90.8. Shrinking uses ten times that,
    // about 908.
    st->factor = math::pow(f_prec, -0.16) / 4.0;
    if (st->te2big != 0.0) {
      st->factor *= 10.0;
      st->previous_h = *h;
      *h /= st->factor;
    } else if (st->ce2big != 0.0) {
      st->previous_h = *h;
      *h *= st->factor;
    }
  } else if (st->ce2big != 0.0) {
    // The interval is being enlarged.
    if (st->ce1big != 0.0 && fdcerr <= 0.1) {
      // The first growth of h that brings fdcerr within 0.1 clears ce1big and saves those
      // estimates.
      st->ce1big = 0.0;
      save_values(st, *h, *fdest, *cdest, *sdest);
    }
    *done = sdcerr <= 0.1;
    // h keeps growing by the factor until sdcerr falls to 0.1 or the iteration limit is reached.
    if (!*done) {
      st->previous_h = *h;
      *h *= st->factor;
    }
  } else if (st->te2big != 0.0) {
    // The interval is being reduced.
    *done = sdcerr > 0.1;
    // After shrinking, sdcerr went above 0.1, so h, sdest and cdest return to the values held
    // before this call.
    if (*done) {
      *h = st->previous_h;
      *sdest = entry_sdest;
      *cdest = entry_cdest;
    } else {
      if (fdcerr <= 0.1) {
        st->ce1big = 0.0;
        save_values(st, *h, *fdest, *cdest, *sdest);
      }
      *done = sdcerr >= 0.001;
      // h shrinks again until sdcerr reaches 0.001.
      if (!*done) {
        st->previous_h = *h;
        *h /= st->factor;
      }
    }
  }

  // hopt = 2 * sqrt(epsa / |sdest|). For example, epsa 1e-10 and sdest 2 give about 1.41e-5.
  // errbnd is the larger of the truncation bound and the gap between the forward and central
  // estimates.
  if (*done) {
    *h_used = std::fabs(*h);
    *hopt = sdiv(2.0 * std::sqrt(epsa), std::sqrt(std::fabs(*sdest)));
    *errbnd = std::max(std::fabs(*sdest) * *hopt, std::fabs(*fdest - *cdest));
    *verdict = 0.5 * std::fabs(*fdest) < *errbnd ? QelFdVerdict::kSmallDerivative : QelFdVerdict::kGood;
  } else {
    *done = *iter >= it_limit;
    // At the iteration limit the verdict follows the flag that still stands: ce1big first, then
    // ce2big, otherwise too nonlinear.
    if (*done) {
      // The forward error was never acceptable, so the element is taken as constant, with zero
      // estimates and the caller's hopt as the interval.
      if (st->ce1big != 0.0) {
        *verdict = QelFdVerdict::kConstant;
        *h_used = *hopt;
        *fdest = 0.0;
        *cdest = 0.0;
        *sdest = 0.0;
        *errbnd = 0.0;
      } else if (st->ce2big != 0.0) {
        *verdict = QelFdVerdict::kLinearOrOdd;
        *hopt = std::fabs(st->saved_h);
        *h_used = *hopt;
        *fdest = st->saved_fdest;
        *cdest = st->saved_cdest;
        *sdest = 0.0;
        *errbnd = sdiv(2.0 * epsa, *hopt);
      } else {
        *verdict = QelFdVerdict::kTooNonlinear;
        *hopt = std::fabs(st->saved_h);
        *h_used = *hopt;
        *fdest = st->saved_fdest;
        *cdest = st->saved_cdest;
        *sdest = st->saved_sdest;
        *errbnd = 0.5 * std::fabs(st->saved_sdest) * *hopt + sdiv(2.0 * epsa, *hopt);
      }
    }
  }
  // The flags are traced after every call, but the final result only once done.
  if (trace) {
    qel_optimiser_debug_printf("e04xaz: st->ce1big = %s", truth(st->ce1big));
    qel_optimiser_debug_printf("e04xaz: st->ce2big = %s", truth(st->ce2big));
    qel_optimiser_debug_printf("e04xaz: st->te2big = %s", truth(st->te2big));
    if (*done)
      qel_optimiser_debug_printf("\ne04xaz: *inform = %1" PRId64 "  *hopt = %-14.6e *errbnd = %-14.6e\n",
                                 std::int64_t{qel_fd_inform(*verdict)}, *hopt, *errbnd);
  }
}

// *inform is set only on the call that finishes the search.
void e04xaz(int trace, int *done, int *first, double epsa, double f_prec, double fx, int *inform, int *iter,
            int it_limit, double *cdest, double *fdest, double *sdest, double *errbnd, double f1, double f2,
            double *h, double *hopt, double *h_used, QelFdState *st) {
  // Starts at kGood so that an unfinished call leaves a defined value.
  QelFdVerdict verdict = QelFdVerdict::kGood;
  qel_fd_interval_step(trace, done, first, epsa, f_prec, fx, &verdict, iter, it_limit, cdest, fdest, sdest, errbnd, f1,
                       f2, h, hopt, h_used, st);
  if (*done) *inform = qel_fd_inform(verdict);
}

// ---------------------------------------------------------------------------
// Interval search

void qel_fd_intervals(Qel_DerivLevel *level, const QelDiffProblem &p, double *max_interval,
                      const QelDiffArrays &a, double *x, double *w, QelDiffControl *control,
                      const int digits[6], QelDerivInfo *info) {
  // Searches a forward and a central interval for each variable from its missing elements. It
  // tests constant candidates, then records counts and lowers the derivative level.
  const int n = p.n, ncnlin = p.ncnlin;
  const bool some_g = *level == Qel_SomeG_SomeJ || *level == Qel_SomeG_AllJ;
  const bool some_j = (*level == Qel_SomeG_SomeJ || *level == Qel_AllG_SomeJ) && ncnlin > 0;
  // Nothing is done when no derivatives are missing, or when control->mode is 1.
  if (!(some_g || some_j) || control->mode == 1) return;
  QelCallContext *comm = p.comm;
  comm->flag = 0;
  comm->first = 0;
  *max_interval = 0.0;
  int const_g = 0, const_j = 0;
  bool candidates = false;
  // Cleared so that only rows with missing elements are asked of confun.
  for (int i = 0; i < ncnlin; ++i) p.needc[i] = 0;
  const double eps = x02ajc();
  const int trace = qel_fd_trace(digits);
  const double sqrt_fprec = std::sqrt(p.f_prec);
  auto ujac = [&](int i, int j) -> double & { return a.cjacu[static_cast<std::ptrdiff_t>(i) * p.ldcju + j]; };
  auto wjac = [&](int i, int j) -> double & { return a.cjac[static_cast<std::ptrdiff_t>(i) * p.ldcj + j]; };

  for (int j = 0; j < n; ++j) {
    const double xj = x[j];
    int count = 0;
    double sum_sd = 0.0, sum_eps = 0.0, hfd = 0.0, hcd = 0.0, hmax = 0.0, errmax = 0.0;
    // hmin starts at eps^-0.3, about 5e4 for eps 2.2e-16, so the first hopt replaces it.
    double hmin = 1.0 / math::pow(eps, 0.3), errmin = 0.0;
    // These are signed distances to the bounds, with ±bigbnd standing in for an absent bound.
    const double lo = p.bl[j] > -p.bigbnd ? p.bl[j] - xj : -p.bigbnd;
    const double up = p.bu[j] < p.bigbnd ? p.bu[j] - xj : p.bigbnd;
    // Steps go toward the side with more room: negative when the midpoint of [lo, up] is below 0.
    const double sign = (lo + up) / 2.0 < 0.0 ? -1.0 : 1.0;
    // Rows 0..ncnlin-1 are the constraints, row ncnlin the objective.
    const int first_row = some_j ? 0 : ncnlin;
    // Rows cover the constraints only with some_j, and the objective only with some_g.
    const int last_row = some_g ? ncnlin : ncnlin - 1;
    for (int row = first_row; row <= last_row; ++row) {
      const bool objective = row == ncnlin;
      double &user = objective ? a.gradu[j] : ujac(row, j);
      // Only elements still marked missing are searched; each one found adds to count.
      if (!qel_is_marker(user, kDerivMissing)) continue;
      ++count;
      double fx;
      if (objective) {
        fx = a.objf;
      } else {
        p.needc[row] = 1;
        fx = a.c[row];
      }
      // epsa is the absolute accuracy of f. For xj 0 and f_prec 1e-16, hopt starts at 2e-8 and h
      // at 2e-7 toward the roomier side.
      const double epsa = (1.0 + std::fabs(fx)) * p.f_prec;
      double hopt = 2.0 * (1.0 + std::fabs(xj)) * sqrt_fprec;
      double h = sign * 10.0 * hopt;
      int first = 1, done = 0, iter = 0;
      QelFdVerdict verdict = QelFdVerdict::kGood;
      double cdest = 0.0, fdest = 0.0, sdest = 0.0, errbnd = 0.0, h_used = 0.0;
      // A fresh search state for each element, since st carries flags between calls.
      QelFdState st{};
      while (!done) {
        double f1, f2;
        // x is changed in place, so each early return restores x[j] first.
        x[j] = xj + h;
        if (!(objective ? fd_objective(p, x, &f1, a.gradu) : fd_constraint(p, x, a.c1, a.cjacu, row, &f1))) {
          x[j] = xj;
          return;
        }
        x[j] = xj + 2.0 * h;
        if (!(objective ? fd_objective(p, x, &f2, a.gradu) : fd_constraint(p, x, a.c1, a.cjacu, row, &f2))) {
          x[j] = xj;
          return;
        }
        // The search is limited to 3 iterations.
        qel_fd_interval_step(trace, &done, &first, epsa, p.f_prec, fx, &verdict, &iter, 3, &cdest, &fdest, &sdest,
                             &errbnd, f1, f2, &h, &hopt, &h_used, &st);
      }
      (objective ? a.grad[j] : wjac(row, j)) = cdest;
      // Constant or linear verdicts become candidates. They leave the missing count and are marked
      // for the confirmation pass below.
      if (verdict == QelFdVerdict::kConstant || verdict == QelFdVerdict::kLinearOrOdd) {
        candidates = true;
        if (objective) {
          ++const_g;
          --control->missing_g;
        } else {
          ++const_j;
          --control->missing_j;
        }
        user = kDerivConstantCandidate;
      }
      // The sums combine every missing element of this variable into one shared interval.
      sum_sd += std::fabs(sdest);
      sum_eps += epsa;
      if (hopt > hmax) {
        hmax = hopt;
        errmax = errbnd;
      }
      if (hopt < hmin) {
        hmin = hopt;
        errmin = errbnd;
      }
      // hcd is the largest interval among elements with a good verdict.
      if (verdict == QelFdVerdict::kGood) hcd = std::max(hcd, h_used);
    }
    if (count > 0) {
      // If hmin ended above hmax, both ends take the hmax values.
      if (hmin > hmax) {
        hmin = hmax;
        errmin = errmax;
      }
      // 2 * sqrt(sum_eps / sum_sd) is clamped to [hmin, hmax]. For example, sum_eps 1e-14 and
      // sum_sd 4 give hfd 1e-7 and errmax 4e-7.
      if (4.0 * sum_eps < hmin * hmin * sum_sd) {
        hfd = hmin;
        errmax = errmin;
      } else if (4.0 * sum_eps > hmax * hmax * sum_sd) {
        hfd = hmax;
      } else {
        hfd = 2.0 * std::sqrt(sum_eps / sum_sd);
        errmax = 2.0 * std::sqrt(sum_eps * sum_sd);
      }
      // Without a good verdict, the central interval defaults to ten times the forward one.
      if (hcd == 0.0) hcd = 10.0 * hfd;
      // The table read by qel_deriv_check_print: forward interval, central interval, error.
      info->fd_table[3 * static_cast<std::ptrdiff_t>(j)] = hfd;
      info->fd_table[3 * static_cast<std::ptrdiff_t>(j) + 1] = hcd;
      info->fd_table[3 * static_cast<std::ptrdiff_t>(j) + 2] = errmax;
    }
    *max_interval = std::max(*max_interval, hfd);
    // Intervals are stored relative to 1 + |xj|, and qel_fd_missing_derivs scales them back.
    // Variables with nothing missing get 0.
    a.fwd_int[j] = hfd / (1.0 + std::fabs(xj));
    a.cen_int[j] = hcd / (1.0 + std::fabs(xj));
    x[j] = xj;
  }

  // A candidate is confirmed when the difference quotient between a second point w and a point
  // halfway back to x equals the estimate from the search.
  if (candidates) {
    // Confirm the constant candidates between a second point w and points
    // halfway back to x.
    double s = 1.0 / n;
    // s starts at 1/n and shrinks by 0.97 per variable. For example, n 2 gives steps 0.5 and 0.485
    // toward the roomier side within [-1, 1].
    for (int j = 0; j < n; ++j) {
      const double lo = p.bl[j] > -p.bigbnd ? std::max(-1.0, p.bl[j] - x[j]) : -1.0;
      const double up = p.bu[j] < p.bigbnd && p.bu[j] > p.bl[j] ? std::min(1.0, p.bu[j] - x[j]) : 1.0;
      w[j] = (lo + up) / 2.0 >= 0.0 ? x[j] + s * up : x[j] + s * lo;
      s *= 0.97;
    }
    double f_w = 0.0;
    if (ncnlin > 0) {
      // Every constraint is evaluated at w into c2, and the objective into f_w, as the base
      // values.
      for (int i = 0; i < ncnlin; ++i) p.needc[i] = 1;
      if (!fd_constraint(p, w, a.c2, a.cjacu, -1, nullptr)) return;
    }
    if (!fd_objective(p, w, &f_w, a.gradu)) return;
    for (int j = 0; j < n; ++j) {
      const double yj = w[j];
      // Only coordinate j moves, to the midpoint of w[j] and x[j]; dx is that signed half-step.
      const double dx = (x[j] - yj) / 2.0;
      w[j] = yj + dx;
      int flagged = 0;
      for (int i = 0; i < ncnlin; ++i) {
        // Only rows whose element j is a constant candidate are evaluated.
        p.needc[i] = qel_is_marker(ujac(i, j), kDerivConstantCandidate) ? 1 : 0;
        flagged += p.needc[i];
      }
      if (flagged > 0) {
        if (!fd_constraint(p, w, a.c1, a.cjacu, -1, nullptr)) return;
        for (int i = 0; i < ncnlin; ++i) {
          if (p.needc[i] == 0) continue;
          const double quotient = (a.c1[i] - a.c2[i]) / dx;
          // Exact equality confirms the constant; otherwise the element returns to missing and the
          // counts are reversed.
          if (quotient == wjac(i, j)) {
            ujac(i, j) = quotient;
          } else {
            ujac(i, j) = kDerivMissing;
            ++control->missing_j;
            --const_j;
          }
        }
      }
      // The gradient candidate is tested the same way, against the estimate stored in a.grad.
      if (qel_is_marker(a.gradu[j], kDerivConstantCandidate)) {
        double fv;
        if (!fd_objective(p, w, &fv, a.gradu)) return;
        const double quotient = (fv - f_w) / dx;
        if (quotient == a.grad[j]) {
          a.gradu[j] = quotient;
        } else {
          a.gradu[j] = kDerivMissing;
          ++control->missing_g;
          --const_g;
        }
      }
      // Restored so that the next variable's point differs from w in its own coordinate only.
      w[j] = yj;
    }
  }

  // These counts feed the messages of qel_deriv_check_print.
  info->const_g = const_g;
  info->const_j = const_j;
  info->missing_g = control->missing_g;
  info->missing_j = control->missing_j;
  info->level_start = *level;
  Qel_DerivLevel lv = *level;
  // With no Jacobian elements left missing the level becomes AllJ, and with no gradient elements
  // left missing it becomes AllG. For example, SomeG_SomeJ with missing_j 0 and missing_g 2
  // becomes SomeG_AllJ.
  if (control->missing_j == 0) {
    if (lv == Qel_SomeG_SomeJ) lv = Qel_SomeG_AllJ;
    else if (lv == Qel_AllG_SomeJ) lv = Qel_AllG_AllJ;
  }
  if (control->missing_g == 0) {
    if (lv == Qel_SomeG_SomeJ) lv = Qel_AllG_SomeJ;
    else if (lv == Qel_SomeG_AllJ) lv = Qel_AllG_AllJ;
  }
  *level = lv;
  info->level = lv;
}

// ---------------------------------------------------------------------------
// Missing derivatives at x

void qel_fd_missing_derivs(bool central, const QelDiffProblem &p, double c_diff_int, double f_diff_int,
                           double *max_interval, const QelDiffArrays &a, double *x, int mode, int missing_j) {
  // Estimates every element still marked missing at x, one variable at a time, with a single step
  // shared by the gradient and all constraint rows.
  const int n = p.n, ncnlin = p.ncnlin;
  QelCallContext *comm = p.comm;
  comm->flag = 0;
  comm->first = 0;
  *max_interval = 0.0;
  for (int j = 0; j < n; ++j) {
    const double xj = x[j];
    int found = 0;
    // needc selects the rows whose element j is missing; found counts them.
    if (missing_j > 0 && ncnlin > 0) {
      for (int i = 0; i < ncnlin; ++i) {
        p.needc[i] = qel_is_marker(a.cjacu[static_cast<std::ptrdiff_t>(i) * p.ldcju + j], kDerivMissing) ? 1 : 0;
        found += p.needc[i];
      }
    }
    const bool grad_missing = qel_is_marker(a.gradu[j], kDerivMissing);
    if (found == 0 && !grad_missing) continue;
    const double lo = p.bl[j] > -p.bigbnd ? p.bl[j] - xj : -p.bigbnd;
    const double up = p.bu[j] < p.bigbnd ? p.bu[j] - xj : p.bigbnd;
    // Mode 1 uses the caller's fixed intervals, otherwise the per-variable ones. Both are relative
    // and are scaled by 1 + |xj|.
    double delta = central ? (mode == 1 ? c_diff_int : a.cen_int[j]) : (mode == 1 ? f_diff_int : a.fwd_int[j]);
    delta *= 1.0 + std::fabs(xj);
    *max_interval = std::max(*max_interval, delta);
    // The sign rule matches the interval search, stepping toward the side with more room.
    if ((lo + up) / 2.0 < 0.0) delta = -delta;
    double f_fwd = 0.0, f_back = 0.0;
    x[j] = xj + delta;
    if ((found > 0 && !fd_constraint(p, x, a.c1, a.cjacu, -1, nullptr)) ||
        (grad_missing && !fd_objective(p, x, &f_fwd, a.gradu))) {
      x[j] = xj;
      return;
    }
    // The central choice uses x + δ and x + 2δ in (4f1 − 3f0 − f2) / 2δ. For example, f = t² at 0
    // with δ 1 gives (4 − 0 − 4) / 2 = 0, the exact slope.
    if (central) {
      x[j] = xj + 2.0 * delta;
      if ((found > 0 && !fd_constraint(p, x, a.c2, a.cjacu, -1, nullptr)) ||
          (grad_missing && !fd_objective(p, x, &f_back, a.gradu))) {
        x[j] = xj;
        return;
      }
      for (int i = 0; i < ncnlin && found > 0; ++i)
        if (p.needc[i] != 0)
          a.cjac[static_cast<std::ptrdiff_t>(i) * p.ldcj + j] =
              (4.0 * a.c1[i] - 3.0 * a.c[i] - a.c2[i]) / (2.0 * delta);
      if (grad_missing) a.grad[j] = (4.0 * f_fwd - 3.0 * a.objf - f_back) / (2.0 * delta);
    } else {
      for (int i = 0; i < ncnlin && found > 0; ++i)
        if (p.needc[i] != 0)
          a.cjac[static_cast<std::ptrdiff_t>(i) * p.ldcj + j] = (a.c1[i] - a.c[i]) / delta;
      if (grad_missing) a.grad[j] = (f_fwd - a.objf) / delta;
    }
    // Restores x[j] before the next variable, so each estimate moves one coordinate only.
    x[j] = xj;
  }
}

}  // namespace qel
