// Checks of the user's first derivatives against finite differences: the
// record of the result, the driver and the two checks.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/elementary.h"
#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"
#include "linalg/interface/qel_f06.h"
#include "linalg/services.h"
#include "optim/fd_calls.h"
#include "optim/internal.h"

namespace qel {

namespace {

// Comments that mark records no check has filled. kObjReset marks objective records cleared before
// the element checks.
constexpr const char *kObjUnused = "Structure f_comp[i] not used";
constexpr const char *kConUnused = "Structure c_comp[i] not used";
constexpr const char *kObjReset = "Structure f_comp[j] not used";

// The count is raised to at least 1, so a zero request still gets a block. Null is returned when
// the byte size would not fit the int size taken by x04bbc.
template <class T>
T *allocate(std::int64_t count) {
  count = std::max<std::int64_t>(count, 1);
  if (count > static_cast<std::int64_t>(INT_MAX / sizeof(T))) return nullptr;
  return static_cast<T *>(x04bbc(static_cast<int>(count * static_cast<std::int64_t>(sizeof(T)))));
}

void clear_comp(QelDerivComp *c, const char *comment) {
  *c = QelDerivComp{};
  c->comment = comment;
}

// Kinds that include the simple objective check. The element kinds below are a subset.
bool is_obj_kind(Qel_GradientCheck k) {
  return k == Qel_SimpleCheck || k == Qel_CheckObj || k == Qel_CheckObjCon || k == Qel_XSimpleCheck ||
         k == Qel_XCheckObj || k == Qel_XCheckObjCon;
}
bool is_con_kind(Qel_GradientCheck k) {
  return k == Qel_SimpleCheck || k == Qel_CheckCon || k == Qel_CheckObjCon || k == Qel_XSimpleCheck ||
         k == Qel_XCheckCon || k == Qel_XCheckObjCon;
}
bool is_obj_element_kind(Qel_GradientCheck k) {
  return k == Qel_CheckObj || k == Qel_CheckObjCon || k == Qel_XCheckObj || k == Qel_XCheckObjCon;
}
bool is_con_element_kind(Qel_GradientCheck k) {
  return k == Qel_CheckCon || k == Qel_CheckObjCon || k == Qel_XCheckCon || k == Qel_XCheckObjCon;
}

// The direction of the simple checks before bound scaling: (1/n)(-r)^i.
void check_direction(int n, double *dx) {
  // n = 3 gives r = 0.9 and dx = 1/3, -0.3, 0.27. The alternating, slowly shrinking terms keep
  // every component nonzero.
  const double r = n <= 100 ? 0.9 : (n <= 250 ? 0.99 : 0.999);
  double term = 1.0 / n;
  for (int i = 0; i < n; ++i) {
    dx[i] = term;
    term *= -r;
  }
}

// The bound factor of component i of the simple-check direction.
double bound_factor(const QelDiffProblem &p, const double *x, int i) {
  // lo is the room below, at most 1 deep. up is the room above, at most 1, and is 1 when the upper
  // bound is infinite or not above bl. The side with more room wins. For x = 0, bl = -5 and bu =
  // 0.2 this gives lo = -1, up = 0.2 and a factor of -1. Both sides unbounded give 1.
  double lo = -1.0;
  if (p.bl[i] > -p.bigbnd && p.bl[i] - x[i] > -1.0) lo = p.bl[i] - x[i];
  const double up = p.bu[i] >= p.bigbnd || p.bu[i] <= p.bl[i] ? 1.0 : std::min(p.bu[i] - x[i], 1.0);
  return (lo + up) / 2.0 < 0.0 ? lo : up;
}

// The side of the element checks: -1 when the bounds leave more room below.
double element_side(const QelDiffProblem &p, const double *x, int j) {
  // Infinite bounds count as bigbnd of room. A tie at midpoint 0 picks the upper side.
  const double lo = p.bl[j] <= -p.bigbnd ? -p.bigbnd : p.bl[j] - x[j];
  const double up = p.bu[j] >= p.bigbnd ? p.bigbnd : p.bu[j] - x[j];
  return (lo + up) / 2.0 < 0.0 ? -1.0 : 1.0;
}

// The difference estimate of one element at x along variable j, with its
// verdict;
// `eval` gives the function value at x; false on a user stop, x[j]
// restored either way.
template <class Eval>
bool estimate_element(const QelDiffProblem &p, const int digits[6], double *x, int j, double fx, Eval eval,
                      double *estimate, double *hopt_out, int *itns, QelFdVerdict *verdict) {
  // epsa is the absolute error in fx. hopt starts at 2(1+|xj|)·sqrt(f_prec), and the first trial
  // interval is ten times that on the side element_side picks.
  const double xj = x[j];
  const double epsa = (1.0 + std::fabs(fx)) * p.f_prec;
  double hopt = 2.0 * (1.0 + std::fabs(xj)) * std::sqrt(p.f_prec);
  double h = element_side(p, x, j) * 10.0 * hopt;
  int first = 1, done = 0, iter = 0;
  double cdest = 0.0, fdest = 0.0, sdest = 0.0, errbnd = 0.0, h_used = 0.0;
  QelFdState st{};
  const int trace = qel_fd_trace(digits);
  while (!done) {
    double f1, f2;
    // Each round evaluates at xj+h and xj+2h. qel_fd_interval_step revises h, hopt and the
    // estimates until it sets done.
    x[j] = xj + h;
    if (!eval(&f1)) {
      x[j] = xj;
      return false;
    }
    x[j] = xj + 2.0 * h;
    if (!eval(&f2)) {
      x[j] = xj;
      return false;
    }
    qel_fd_interval_step(trace, &done, &first, epsa, p.f_prec, fx, verdict, &iter, 3, &cdest, &fdest, &sdest,
                         &errbnd, f1, f2, &h, &hopt, &h_used, &st);
  }
  // The central-difference estimate cdest is taken as the result.
  x[j] = xj;
  *estimate = cdest;
  *hopt_out = hopt;
  *itns = iter;
  return true;
}

// Fills the record of a checked element; returns its relative error.
double fill_comp(QelDerivComp *c, double user, double estimate, double hopt, int itns, QelFdVerdict verdict,
                 double tolbad, double eps) {
  c->checked = 1;
  c->estimate = estimate;
  // Relative error |estimate - user|/(|user|+1). An element is ok at most tolbad.
  c->rel_err = std::fabs(estimate - user) / (std::fabs(user) + 1.0);
  c->ok = c->rel_err <= tolbad;
  c->interval = hopt;
  c->itns = itns;
  c->comment = qel_fd_verdict_comment(verdict);
  // zero_const marks an element the differences found constant, whose user value is below eps^0.8
  // and which passed.
  c->zero_const = verdict == QelFdVerdict::kConstant && std::fabs(user) < math::pow(eps, 0.8) && c->ok;
  return c->rel_err;
}

}  // namespace

// Returns 0 on the first failed allocation and leaves earlier blocks in place. The caller must
// still call qel_deriv_info_free. c_comp is made only when ncnlin > 0, sized n·ncnlin.
int qel_deriv_info_init(int n, int ncnlin, QelDerivInfo *info) {
  *info = QelDerivInfo{};
  info->level = Qel_DerivNotSet;
  info->level_start = Qel_DerivNotSet;
  info->print_deriv = Qel_D_NotSet;
  const std::int64_t nn = std::max(n, 1);
  info->f_comp = allocate<QelDerivComp>(nn);
  if (info->f_comp == nullptr) return 0;
  for (std::int64_t i = 0; i < nn; ++i) clear_comp(&info->f_comp[i], kObjUnused);
  info->fd_table = allocate<double>(3 * nn);
  if (info->fd_table == nullptr) return 0;
  for (std::int64_t i = 0; i < 3 * nn; ++i) info->fd_table[i] = 0.0;
  if (ncnlin > 0) {
    const std::int64_t count = std::max<std::int64_t>(static_cast<std::int64_t>(n) * ncnlin, 1);
    info->c_comp = allocate<QelDerivComp>(count);
    if (info->c_comp == nullptr) return 0;
    for (std::int64_t i = 0; i < count; ++i) clear_comp(&info->c_comp[i], kConUnused);
  }
  return 1;
}

void qel_deriv_info_free(QelDerivInfo *info) {
  // Each block is released once and its pointer set to null, so blocks never allocated are skipped
  // and a second call does nothing.
  auto release = [](auto **ptr) {
    if (*ptr != nullptr) {
      void *p = *ptr;
      x04bdc(&p);
      *ptr = nullptr;
    }
  };
  release(&info->f_comp);
  release(&info->c_comp);
  release(&info->fd_table);
}

void qel_obj_grad_check(const QelDiffProblem &p, const int digits[6], const QelDerivCheckRanges &ranges, double h,
                        double objf, double *x, double *g, const double *gsave, double *work, int *result,
                        QelDerivInfo *info) {
  const int n = p.n;
  const double eps = x02ajc();
  // tolbad = eps^0.3, about 2e-5 for eps = 2.2e-16. A relative error of 0.9 or more counts as a
  // derivative error, and values in between are neither ok nor errors.
  const double tolbad = math::pow(eps, 0.3);
  QelCallContext *comm = p.comm;
  comm->first = 0;
  *result = 0;
  double *dx = work, *x1 = work + n;
  check_direction(n, dx);
  bool any = false;
  for (int i = 0; i < n; ++i) {
    // Missing gradient elements get a zero direction component, so they add nothing to either side
    // of the check.
    if (qel_is_marker(gsave[i], kDerivMissing)) {
      dx[i] = 0.0;
    } else {
      dx[i] *= bound_factor(p, x, i);
      any = true;
    }
  }
  // With every element missing there is nothing to check, and result stays 0.
  if (!any) return;

  // Simple check along dx.
  double gdx = 0.0;
  for (int i = 0; i < n; ++i) gdx += dx[i] == 0.0 ? 0.0 : gsave[i] * dx[i];
  for (int i = 0; i < n; ++i) x1[i] = x[i] + h * dx[i];
  double f1;
  comm->flag = 0;
  if (!fd_objective(p, x1, &f1, g)) return;
  // The forward-difference slope along dx is compared with gsave'dx.
  const double d = (f1 - objf) / h;
  int fail = 0;
  // The error is taken relative to |gsave'dx| + 1.
  const double e = qel_safe_div(std::fabs(d - gdx), std::fabs(gdx) + 1.0, &fail);
  if (e >= 0.9) *result = QE_DERIV_ERRORS;
  info->g_ok = e <= tolbad;
  info->g_dir = gdx;
  info->g_dir_diff = d;

  if (is_obj_element_kind(ranges.verify_grad)) {
    *result = 0;
    for (int j = 0; j < n; ++j) clear_comp(&info->f_comp[j], kObjReset);
    // The range is clipped to 1..n and made zero-based.
    const int start = std::max(ranges.obj_check_start, 1), stop = std::min(ranges.obj_check_stop, n);
    for (int j = start - 1; j < stop; ++j) {
      if (qel_is_marker(gsave[j], kDerivMissing)) continue;
      double estimate, hopt;
      int itns;
      QelFdVerdict verdict = QelFdVerdict::kGood;
      auto eval = [&](double *f) { return fd_objective(p, x, f, g); };
      if (!estimate_element(p, digits, x, j, objf, eval, &estimate, &hopt, &itns, &verdict)) return;
      if (fill_comp(&info->f_comp[j], gsave[j], estimate, hopt, itns, verdict, tolbad, eps) >= 0.9)
        *result = QE_DERIV_ERRORS;
    }
  }
  // g served as scratch for the evaluations. It is restored here, but not on the early user-stop
  // returns above.
  for (int i = 0; i < n; ++i) g[i] = gsave[i];
}

void qel_con_jac_check(Qel_DerivLevel level, const QelDiffProblem &p, const int digits[6],
                       const QelDerivCheckRanges &ranges, double h, const double *c, double *c1, double *c2,
                       double *x, double *cjac, const double *cjacsave, double *work, int *result,
                       QelDerivInfo *info) {
  const int n = p.n, ncnlin = p.ncnlin;
  *result = 0;
  if (ncnlin <= 0) return;
  const double eps = x02ajc();
  const double tolbad = math::pow(eps, 0.3);
  QelCallContext *comm = p.comm;
  comm->first = 0;
  // The saved Jacobian is stored by rows with stride ldcj. cjac uses ldcju.
  auto saved = [&](int i, int j) { return cjacsave[static_cast<std::ptrdiff_t>(i) * p.ldcj + j]; };
  double *dx = work, *x1 = work + n;
  check_direction(n, dx);
  int cols = 0;
  for (int j = 0; j < n; ++j) {
    bool missing = false;
    // A column with any missing element is left out of the direction.
    for (int i = 0; i < ncnlin && !missing; ++i) missing = qel_is_marker(saved(i, j), kDerivMissing);
    if (missing) {
      dx[j] = 0.0;
    } else {
      dx[j] *= bound_factor(p, x, j);
      ++cols;
    }
  }
  info->j_cols = cols;
  if (cols > 0) {
    // Simple check: the constraint with the largest error along dx.
    f06pac(NoTranspose, ncnlin, n, 1.0, cjacsave, p.ldcj, dx, 1, 0.0, c2, 1);
    for (int j = 0; j < n; ++j) x1[j] = x[j] + h * dx[j];
    for (int i = 0; i < ncnlin; ++i) p.needc[i] = 1;
    comm->flag = 0;
    if (!fd_constraint(p, x1, c1, cjac, -1, nullptr)) return;
    int kmax = 0;
    double errmax = -1.0;
    // The constraint with the largest absolute error along dx decides the simple check.
    for (int k = 0; k < ncnlin; ++k) {
      const double err = std::fabs((c1[k] - c[k]) / h - c2[k]);
      if (err > errmax) {
        errmax = err;
        kmax = k;
      }
    }
    int fail = 0;
    const double e = qel_safe_div(errmax, std::fabs(c2[kmax]) + 1.0, &fail);
    info->j_ok = e <= tolbad;
    // Unlike the objective check, an error here sets result only when the check also failed
    // tolbad.
    if (!info->j_ok && e >= 0.9) *result = QE_DERIV_ERRORS;
    info->j_err = e;
    info->j_row = kmax + 1;
  }

  if (is_con_element_kind(ranges.verify_grad)) {
    // At Qel_AllG_AllJ, cjac is refilled at x, after presetting its elements to the missing
    // marker, since the simple check evaluated it at x1.
    if (level == Qel_AllG_AllJ) {
      for (int i = 0; i < ncnlin; ++i)
        for (int j = 0; j < n; ++j) cjac[static_cast<std::ptrdiff_t>(i) * p.ldcju + j] = kDerivMissing;
      for (int i = 0; i < ncnlin; ++i) p.needc[i] = 1;
      comm->first = 0;
      comm->flag = 2;
      if (!fd_constraint(p, x, c1, cjac, -1, nullptr)) return;
    }
    // During the element checks, only the row being estimated is requested.
    for (int i = 0; i < ncnlin; ++i) p.needc[i] = 0;
    double emax = -1.0;
    const int start = std::max(ranges.con_check_start, 1), stop = std::min(ranges.con_check_stop, n);
    for (int j = start - 1; j < stop; ++j) {
      double colmax = -1.0;
      for (int i = 0; i < ncnlin; ++i) {
        // Records are laid out row by row, with constraint i at i·n + j.
        QelDerivComp *comp = &info->c_comp[static_cast<std::ptrdiff_t>(i) * n + j];
        *comp = QelDerivComp{};
        comp->comment = kConUnused;
        if (qel_is_marker(saved(i, j), kDerivMissing)) continue;
        p.needc[i] = 1;
        double estimate, hopt;
        int itns;
      QelFdVerdict verdict = QelFdVerdict::kGood;
        auto eval = [&](double *f) { return fd_constraint(p, x, c1, cjac, i, f); };
        if (!estimate_element(p, digits, x, j, c[i], eval, &estimate, &hopt, &itns, &verdict)) return;
        colmax = std::max(colmax, fill_comp(comp, saved(i, j), estimate, hopt, itns, verdict, tolbad, eps));
        p.needc[i] = 0;
      }
      emax = std::max(emax, colmax);
    }
    *result = emax >= 0.9 ? QE_DERIV_ERRORS : 0;
  }
  // cjac is restored from the saved copy.
  for (int i = 0; i < ncnlin; ++i)
    for (int j = 0; j < n; ++j) cjac[static_cast<std::ptrdiff_t>(i) * p.ldcju + j] = saved(i, j);
}

void qel_deriv_check(Qel_DerivLevel *level, int *nfun, int *ngrad, const QelDiffProblem &p, double xnorm,
                     double *x, double *objf, QelDiffArrays a, double *conf, double f_diff_int, double c_diff_int,
                     double *max_interval, double *work,
                     QelDiffControl *control, const int digits[6], const QelDerivCheckRanges &ranges, int *result,
                     QelDerivInfo *info) {
  const int n = p.n, ncnlin = p.ncnlin;
  QelCallContext *comm = p.comm;
  *result = 0;
  control->missing_g = 0;
  control->missing_j = 0;
  info->missing_g = 0;
  info->missing_j = 0;
  a.c = conf;

  // Constraints and Jacobian at x.
  if (ncnlin > 0) {
    // At the Some-J levels, elements are preset to the missing marker, so any left unset by the
    // user can be counted.
    const bool some_j = *level == Qel_SomeG_SomeJ || *level == Qel_AllG_SomeJ;
    if (some_j)
      for (int i = 0; i < ncnlin; ++i)
        for (int j = 0; j < n; ++j) a.cjacu[static_cast<std::ptrdiff_t>(i) * p.ldcju + j] = kDerivMissing;
    for (int i = 0; i < ncnlin; ++i) p.needc[i] = 1;
    comm->flag = 2;
    if (!fd_constraint(p, x, conf, a.cjacu, -1, nullptr)) return;
    int missing = 0;
    for (int i = 0; i < ncnlin; ++i)
      for (int j = 0; j < n; ++j) {
        const double v = a.cjacu[static_cast<std::ptrdiff_t>(i) * p.ldcju + j];
        a.cjac[static_cast<std::ptrdiff_t>(i) * p.ldcj + j] = v;
        if (some_j && qel_is_marker(v, kDerivMissing)) ++missing;
      }
    control->missing_j = missing;
    // Only on the first call, with nothing missing, is the level promoted to all-Jacobian.
    if (some_j && comm->first == 1 && missing == 0)
      *level = *level == Qel_SomeG_SomeJ ? Qel_SomeG_AllJ : Qel_AllG_AllJ;
  }

  // Objective and gradient at x.
  const bool some_g = *level == Qel_SomeG_SomeJ || *level == Qel_SomeG_AllJ;
  // Elements the user may omit start as the missing marker. At the all-gradient levels a different
  // fill is used.
  for (int j = 0; j < n; ++j) a.gradu[j] = some_g ? kDerivMissing : kDerivNotMissingFill;
  comm->flag = 2;
  if (!fd_objective(p, x, objf, a.gradu)) return;
  a.objf = *objf;
  int missing_g = 0;
  for (int j = 0; j < n; ++j) {
    a.grad[j] = a.gradu[j];
    if (some_g && qel_is_marker(a.gradu[j], kDerivMissing)) ++missing_g;
  }
  control->missing_g = missing_g;
  // The same promotion applies to the gradient. Clearing first below limits both promotions to the
  // first call.
  if (some_g && comm->first == 1 && missing_g == 0)
    *level = *level == Qel_SomeG_SomeJ ? Qel_AllG_SomeJ : Qel_AllG_AllJ;
  comm->first = 0;
  *nfun += 1;
  *ngrad += 1;

  // The checks.
  int con_result = 0, obj_result = 0;
  if (ranges.verify_grad != Qel_NoCheck) {
    // h = (1+xnorm)·sqrt(f_prec). For xnorm = 3 and f_prec = 1e-12 it is 4e-6.
    const double h = (1.0 + xnorm) * std::sqrt(p.f_prec);
    // The constraint check runs only when some Jacobian element is present. The product is formed
    // in 64 bits.
    if (static_cast<std::int64_t>(n) * ncnlin - control->missing_j > 0 && is_con_kind(ranges.verify_grad)) {
      qel_con_jac_check(*level, p, digits, ranges, h, conf, a.c1, a.c2, x, a.cjacu, a.cjac, work, &con_result,
                        info);
      if (comm->flag < 0) return;
    }
    if (control->missing_g < n && is_obj_kind(ranges.verify_grad)) {
      qel_obj_grad_check(p, digits, ranges, h, *objf, x, a.gradu, a.grad, work, &obj_result, info);
      if (comm->flag < 0) return;
    }
  }

  // Missing elements by differences.
  if (control->missing_g + control->missing_j > 0) {
    // Missing elements are filled by differences after intervals are chosen. Any user stop returns
    // with result still 0.
    qel_fd_intervals(level, p, max_interval, a, x, work, control, digits, info);
    if (comm->flag < 0) return;
    if (control->mode > 0) {
      qel_fd_missing_derivs(control->diff_level == 2, p, c_diff_int, f_diff_int, max_interval, a, x, control->mode,
                            control->missing_j);
      if (comm->flag < 0) return;
    }
  }
  *result = con_result == QE_DERIV_ERRORS || obj_result == QE_DERIV_ERRORS ? QE_DERIV_ERRORS : 0;
  info->missing_g = control->missing_g;
  info->missing_j = control->missing_j;
  info->level = *level;
}

}  // namespace qel
