// d01sjc and d01smc: adaptive quadrature over a finite interval and over an
// infinite or semi-infinite range, handing the subintervals back in a
// QelQuadIntervals record whose four arrays the caller releases.
#include <cmath>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/services.h"
#include "foundation/workspace.h"
#include "support/quadrature/internal.h"
#include "support/ranking/internal.h"

namespace qel {

namespace {

// The four arrays of the record while the routine holds them.
struct IntervalArrays {
  double *left = nullptr;
  double *right = nullptr;
  double *errors = nullptr;
  double *results = nullptr;

  void release() {
    for (double **p : {&left, &right, &errors, &results}) {
      void *v = *p;
      if (v != nullptr) x04bdc(&v);
      *p = nullptr;
    }
  }
};

double *allocate_doubles(int count) {
  const std::int64_t bytes = static_cast<std::int64_t>(count) * static_cast<std::int64_t>(sizeof(double));
  if (bytes > INT32_MAX) return nullptr;
  return static_cast<double *>(x04bbc(static_cast<int>(bytes)));
}

// Allocates the four arrays in the order left ends, right ends, error
// estimates, results; on a failure releases what it had.
bool allocate(IntervalArrays &arr, int count) {
  if ((arr.left = allocate_doubles(count)) != nullptr && (arr.right = allocate_doubles(count)) != nullptr &&
      (arr.errors = allocate_doubles(count)) != nullptr && (arr.results = allocate_doubles(count)) != nullptr)
    return true;
  arr.release();
  return false;
}

// Which loop runs.
struct FiniteRange {
  double a;
  double b;
};
struct InfiniteRange {
  double bound;
  int inf;
};

void run_loop(const FiniteRange &r, QelIntegrand f, double epsabs, double epsrel, IntervalArrays &arr, int limit,
              int *iord, double *result, double *abserr, int *ier, int *count, char *message, void *comm) {
  int neval = 0;
  qel_quad_adaptive(f, r.a, r.b, epsabs, epsrel, arr.left, arr.right, arr.errors, arr.results, limit, iord, result,
                    abserr, &neval, ier, count, message, comm);
}

void run_loop(const InfiniteRange &r, QelIntegrand f, double epsabs, double epsrel, IntervalArrays &arr, int limit,
              int *iord, double *result, double *abserr, int *ier, int *count, char *message, void *comm) {
  int neval = 0;
  qel_quad_adaptive_infinite(f, r.bound, r.inf, epsabs, epsrel, arr.left, arr.right, arr.errors, arr.results,
                             limit, iord, result, abserr, &neval, ier, count, message, comm);
}

// The steps after the argument checks, common to both routines.
template <class Range>
void integrate(const char *routine, const Range &range, QelIntegrand f, double epsabs, double epsrel,
               int max_num_subint, double *result, double *abserr, QelQuadIntervals *qp, void *comm,
               QelErrorRecord *fail) {
  IntervalArrays arr;
  if (!allocate(arr, max_num_subint)) {
    qel_report<QE_ALLOC_FAIL>(fail, routine);
    return;
  }
  int interval_count = 0;
  int evaluations = 0;
  int ier = 0;
  char message[kMessageSize] = {};
  {
    Workspace<int> iord(max_num_subint);
    if (!iord) {
      arr.release();
      qel_report<QE_ALLOC_FAIL>(fail, routine);
      return;
    }
    qp->left_ends = arr.left;
    qp->right_ends = arr.right;
    qp->interval_results = arr.results;
    qp->interval_errors = arr.errors;
    run_loop(range, f, std::fabs(epsabs), std::fabs(epsrel), arr, max_num_subint, iord.get(), result, abserr, &ier,
             &evaluations, message, comm);
    interval_count = iord[0];
    qp->interval_count = interval_count;
    qp->evaluation_count = evaluations;
  }

  // Sort the subintervals by their left ends; the unused tail is zero.
  for (int i = interval_count; i < max_num_subint; ++i) {
    arr.left[i] = 0.0;
    arr.right[i] = 0.0;
    arr.errors[i] = 0.0;
    arr.results[i] = 0.0;
  }
  {
    Workspace<int> rank(interval_count);
    if (!rank) {
      arr.release();
      qp->left_ends = nullptr;
      qp->right_ends = nullptr;
      qp->interval_results = nullptr;
      qp->interval_errors = nullptr;
      qel_report<QE_ALLOC_FAIL>(fail, routine);
      return;
    }
    QelErrorRecord local{};
    m01dsc(arr.left, interval_count, static_cast<int>(sizeof(double)), qel_compare_double_diff, Qel_Ascending,
           rank.get(), &local);
    m01zac(rank.get(), interval_count, &local);
    for (double *list : {arr.left, arr.right, arr.errors, arr.results})
      m01esc(list, interval_count, static_cast<int>(sizeof(double)), static_cast<int>(sizeof(double)), rank.get(),
             &local);
  }

  switch (ier) {
    case 0:
      qel_report_success(routine, fail);
      break;
    case 1:
      qel_report<QE_QUAD_MAX_SUBDIV>(fail, routine, "max_num_subint", max_num_subint);
      break;
    case 2:
      qel_report<QE_QUAD_ROUNDOFF_TOL>(fail, routine, epsabs, epsrel);
      break;
    case 3:
      qel_error_report(message, QE_QUAD_BAD_SUBDIV, routine, fail);
      break;
    case 4:
      qel_report<QE_QUAD_ROUNDOFF_EXTRAPL>(fail, routine);
      break;
    case 5:
      qel_report<QE_QUAD_NO_CONV>(fail, routine);
      break;
    case 7:
      qel_error_report(message, QE_QUAD_BAD_SUBDIV_INTS, routine, fail);
      break;
    default:
      qel_report<QE_INTERNAL_ERROR>(fail, routine);
      break;
  }
}

// The checks that both routines make first: the function and the outputs
// are given (null ones reported before anything else is done), then
// max_num_subint >= 1.  True when all pass.
bool common_arguments_given(const char *routine, QelIntegrand f, double *result, double *abserr,
                            QelQuadIntervals *qp, int max_num_subint, QelErrorRecord *fail) {
  return qel_arrays_given(fail, routine,
                          {{reinterpret_cast<const void *>(f), "f"}, {result, "result"}, {abserr, "abserr"}, {qp, "qp"}}) &&
         qel_int_at_least(fail, routine, "max_num_subint", max_num_subint, 1, "1");
}

}  // namespace

}  // namespace qel

using namespace qel;

extern "C" {

void d01sjc(QelIntegrand f, double a, double b, double epsabs, double epsrel, int max_num_subint, double *result,
            double *abserr, QelQuadIntervals *qp, void *comm, QelErrorRecord *fail) {
  constexpr const char *kName = "d01sjc";
  qel_clear_record(fail);
  if (!common_arguments_given(kName, f, result, abserr, qp, max_num_subint, fail)) return;
  integrate(kName, FiniteRange{a, b}, f, epsabs, epsrel, max_num_subint, result, abserr, qp, comm, fail);
}

void d01smc(QelIntegrand f, Qel_InfiniteRange boundinf, double bound, double epsabs, double epsrel,
            int max_num_subint, double *result, double *abserr, QelQuadIntervals *qp, void *comm,
            QelErrorRecord *fail) {
  constexpr const char *kName = "d01smc";
  qel_clear_record(fail);
  if (!common_arguments_given(kName, f, result, abserr, qp, max_num_subint, fail) ||
      !qel_enum_in(fail, kName, "boundinf", boundinf, {Qel_UpperSemiInfinite, Qel_LowerSemiInfinite, Qel_Infinite}))
    return;
  // The range as the loop codes it: 1 upward, -1 downward, 2 both ways.
  const int inf = boundinf == Qel_UpperSemiInfinite ? 1 : boundinf == Qel_LowerSemiInfinite ? -1 : 2;
  integrate(kName, InfiniteRange{bound, inf}, f, epsabs, epsrel, max_num_subint, result, abserr, qp, comm, fail);
}

}  // extern "C"
