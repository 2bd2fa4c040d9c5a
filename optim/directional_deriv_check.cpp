// Checks of a user gradient (e04hcc) and of user second derivatives
// (e04hdc) along two fixed directions: the gradient against forward
// differences of function values, the second derivatives against forward
// differences of gradients.  The directions are built by a fixed recurrence,
// so every call checks the same directions.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/error_codes.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "linalg/services.h"
#include "optim/internal.h"

namespace qel {

double qel_vec_dot(int n, const double *x, const double *y) {
  const int one = 1;
  return n > 0 ? ddot_(&n, x, &one, y, &one) : 0.0;
}

void qel_check_directions(int n, double *p1, double *p2) {
  double r = 0.5726;
  p2[0] = r;
  p1[0] = (1.0 - r) * (1.0 - r);
  double s1 = 0.32787076, s2 = 0.10459727717600001;
  if (n < 2) {
    p1[0] = 0.0;
    return;
  }
  for (int i = 1; i < n; ++i) {
    r *= r;
    if (r < 0.1) r += 0.88;
    const double t = 1.0 - r;
    p1[i] = t * t;
    p2[i] = r;
    s1 += r * r;
    s2 += r * t * t;
  }
  const double c = s1 / s2, w = 1.0 / (1.0 + c);
  for (int i = 0; i < n; ++i) p1[i] = (p2[i] - c * p1[i]) * w;
}

void qel_packed_quadratic_form(int n, const double *hesl, const double *hesd, const double *p, double *hp,
                               double *php) {
  for (int i = 0; i < n; ++i) hp[i] = hesd[i] * p[i];
  for (int i = 1; i < n; ++i) {
    const double *row = hesl + qel_packed_offset(i, 0);
    for (int j = 0; j < i; ++j) {
      hp[i] += row[j] * p[j];
      hp[j] += row[j] * p[i];
    }
  }
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += p[i] * hp[i];
  *php = s;
}

namespace {

// The workspace of both checks (`count` doubles) cleared; false after
// reporting that it could not be had.
bool workspace_ready(const char *routine, const Workspace<double> &work, std::int64_t count, QelErrorRecord *fail) {
  if (!work) {
    qel_report<QE_ALLOC_FAIL>(fail, routine);
    return false;
  }
  std::fill(work.get(), work.get() + count, 0.0);
  return true;
}

// The end of both checks: a user stop reported with its flag, then success.
void report_end(const char *routine, const QelCallContext *comm, QelErrorRecord *fail) {
  if (comm->flag < 0) {
    qel_report<QE_USER_STOP>(fail, routine, comm->flag);
    if (fail != nullptr) fail->errnum = comm->flag;
  }
  qel_report_success(routine, fail);
}

}  // namespace

}  // namespace qel

using namespace qel;

extern "C" void e04hcc(int n, QelObjectiveFunction objfun, const double x[], double *objf, double g[],
                       QelCallContext *comm, QelErrorRecord *fail) {
  constexpr const char *kNameHcc = "e04hcc";
  // p1, p2, the trial point and the gradient there.
  qel_clear_record(fail);
  if (!qel_int_at_least(fail, kNameHcc, "n", n, 1, "1") ||
      !qel_arrays_given(fail, kNameHcc,
                        {{reinterpret_cast<const void *>(objfun), "objfun"}, {x, "x"}, {objf, "objf"}, {g, "g"}}))
    return;
  const std::int64_t size = 4 * static_cast<std::int64_t>(n);
  Workspace<double> work(size);
  if (!workspace_ready(kNameHcc, work, size, fail)) return;
  QelCallContext local{};
  if (comm == nullptr) comm = &local;
  double *p1 = work.get(), *p2 = p1 + n, *y = p2 + n, *gy = y + n;
  const double h = std::sqrt(x02ajc());

  comm->nf += 1;
  comm->flag = 2;
  objfun(n, x, objf, g, comm);
  comm->first = 0;
  if (comm->flag >= 0) {
    qel_check_directions(n, p1, p2);
    const double f = *objf, a1 = qel_vec_dot(n, g, p1), a2 = qel_vec_dot(n, g, p2);
    double f1 = f, f2 = f;
    if (n != 1) {
      for (int i = 0; i < n; ++i) y[i] = x[i] + h * p1[i];
      comm->nf += 1;
      comm->flag = 2;
      objfun(n, y, &f1, gy, comm);
    }
    if (comm->flag >= 0) {
      const double d1 = (f1 - f) / h;
      for (int i = 0; i < n; ++i) y[i] = x[i] + h * p2[i];
      comm->nf += 1;
      comm->flag = 2;
      objfun(n, y, &f2, gy, comm);
      if (comm->flag >= 0) {
        const double d2 = (f2 - f) / h - a2;
        // Written so that a NaN value or gradient fails the check.
        if (!((d1 - a1) * (d1 - a1) < h * (1.0 + a1 * a1) && d2 * d2 < h * (1.0 + a2 * a2)))
          qel_report<QE_DERIV_ERRORS>(fail, kNameHcc, "");
      }
    }
  }
  report_end(kNameHcc, comm, fail);
}

extern "C" void e04hdc(int n, QelObjectiveFunction objfun, QelHessianFunction hessfun, const double x[],
                       double g[], double hesl[], double hesd[], QelCallContext *comm, QelErrorRecord *fail) {
  constexpr const char *kNameHdc = "e04hdc";
  // p1, p2, the trial point, the gradient there and H p.
  qel_clear_record(fail);
  if (!qel_int_at_least(fail, kNameHdc, "n", n, 1, "1") ||
      !qel_arrays_given(fail, kNameHdc,
                        {{reinterpret_cast<const void *>(objfun), "objfun"},
                         {reinterpret_cast<const void *>(hessfun), "hessfun"},
                         {x, "x"},
                         {g, "g"},
                         {hesl, "hesl", n > 1},
                         {hesd, "hesd"}}))
    return;
  const std::int64_t size = 5 * static_cast<std::int64_t>(n);
  Workspace<double> work(size);
  if (!workspace_ready(kNameHdc, work, size, fail)) return;
  QelCallContext local{};
  if (comm == nullptr) comm = &local;
  double *p1 = work.get(), *p2 = p1 + n, *y = p2 + n, *gy = y + n, *hp = gy + n;
  const double eps = x02ajc(), h = std::sqrt(eps), h2 = math::pow(eps, 0.25);

  // The evaluations at x itself are not counted.
  double f = 0.0;
  comm->flag = 2;
  objfun(n, x, &f, g, comm);
  if (comm->flag >= 0) {
    for (int i = 0; i < n; ++i) hesd[i] = g[i];
    hessfun(n, x, hesl, hesd, comm);
  }
  if (comm->flag >= 0) {
    qel_check_directions(n, p1, p2);
    const double *dirs[2] = {p1, p2};
    const double slopes[2] = {qel_vec_dot(n, g, p1), qel_vec_dot(n, g, p2)};
    bool failed = false;
    for (int k = 0; k < 2 && n != 1 && !failed && comm->flag >= 0; ++k) {
      const double *p = dirs[k];
      for (int i = 0; i < n; ++i) y[i] = x[i] + h * p[i];
      double php = 0.0, fy = 0.0;
      qel_packed_quadratic_form(n, hesl, hesd, p, hp, &php);
      comm->flag = 2;
      objfun(n, y, &fy, gy, comm);
      if (comm->flag < 0) break;
      comm->flag = 2;
      // Written so that a NaN gradient or second derivative fails.
      failed = !(std::fabs(php - (qel_vec_dot(n, p, gy) - slopes[k]) / h) <= (1.0 + std::fabs(php)) * h2);
    }
    if (comm->flag >= 0 && !failed) comm->flag = 0;
  }
  if (comm->flag > 0) qel_report<QE_DERIV_ERRORS>(fail, kNameHdc, "");
  report_end(kNameHdc, comm, fail);
}
