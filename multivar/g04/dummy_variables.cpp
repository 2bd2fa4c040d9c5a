// Dummy variables for a factor: g04eac checks its arguments and runs the
// body of the by-value worker G04EAF, which counts the observations at each
// level and builds the columns in column order: orthogonal polynomials over
// the level values by the three-term recurrence, Helmert contrasts weighted
// by the level counts, indicators against the first or the last level, or
// one indicator per level.  g04eac turns the columns into row order.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/plain_worker.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/text_output.h"
#include "foundation/worker_frame.h"
#include "foundation/workspace.h"
#include "linalg/qel_f01.h"
#include "linalg/services.h"
#include "multivar/g04/internal.h"
#include "support/services.h"

namespace qel {
namespace {

enum : std::size_t {
  kFewLevels,
  kFewObservations,
  kShortLdx,
  kBadType,
  kValuesNotDistinct,
  kBadLevel,
  kMissingLevel,
  kZeroPolynomial,
};

constexpr ValueWorkerFailure kG04eafFailures[] = {
    {1, " ** On entry, LEVELS .lt. 2: LEVELS = %16ld"},
    {1, " ** On entry, N .lt. LEVELS: N = %16ld LEVELS = %16ld"},
    {1, " ** On entry, LDX .lt. N: LDX = %16ld N = %16ld"},
    {1, " ** On entry, TYPE is not valid: TYPE = %1.1s"},
    {2, " ** On entry, not all values of V are distinct"},
    {2, " ** On entry, element %16ld of IFACT is not valid"},
    {2, " ** On entry, not all levels are present in IFACT"},
    {3, " ** The %16ld%3.3s polynomial has all elements zero"},
};

// The number under which the body gives g04eac the cause of a failure:
// the position, counted from 1, of the row of G04EAF that it raises.
// Several of those rows share a failure number, and g04eac reports each
// row its own way.
constexpr int by_row(std::size_t row) { return static_cast<int>(row) + 1; }

// How g04eac reports the failures of the dummy variables, each by the row
// of G04EAF it decodes: v not distinct, the first observation i whose
// level is out of range (i, factor[i]), a level without observations, a
// polynomial of zeros.  Its arguments are checked before the call: a
// failure of an argument row is an internal error.
constexpr PlainFailure kG04eacFailures[] = {
    {.ierror = by_row(kFewLevels), .code = QE_INTERNAL_ERROR},
    {.ierror = by_row(kValuesNotDistinct),
     .code = QE_ARRAY_CONS,
     .args = args("v", "all values of v must be distinct")},
    {.ierror = by_row(kBadLevel),
     .code = QE_INT_ARRAY_CONS,
     .args = args("factor", word(0), word(1), "1 <= ", "factor", word(0), "<= levels")},
    {.ierror = by_row(kMissingLevel), .code = QE_G04EA_LEVELS, .args = args("factor")},
    {.ierror = by_row(kZeroPolynomial), .code = QE_G04EA_ORTHO_POLY},
};

// True when the ascending values a[0..m) are strictly increasing.
bool strictly_increasing(const double *a, int m) {
  for (int i = 1; i < m; ++i)
    if (!(a[i] > a[i - 1])) return false;
  return true;
}

// The body of G04EAF.  Each failure is raised on the by-value frame, as
// G04EAF's failure number and message, and as the cause that g04eac
// reports, numbered by the same row; a failure of the argument rows is
// given as the first's.
void dummy_columns(ValueWorkerFrame<kG04eafFailures> &frame, PlainOutcome<kG04eacFailures> &cause,
                   const char *type, int n, int levels, const int *factor, double *x, int ldx, const double *v,
                   double *level_counts) {
  const char kind = qel_upper_letter(type);
  if (levels < 2) frame.fail<kFewLevels>(levels);
  else if (n < levels) frame.fail<kFewObservations>(n, levels);
  else if (ldx < n) frame.fail<kShortLdx>(ldx, n);
  else if (kind != 'P' && kind != 'H' && kind != 'F' && kind != 'L' && kind != 'C') fail_row_letter<kBadType>(frame, kind);
  if (frame.failed()) return cause.fail<by_row(kFewLevels)>();

  // The level values must be distinct: sorted, they rise strictly.
  if (kind == 'P') {
    std::copy(v, v + levels, level_counts);
    int sort_fail = 1;
    byval::M01CAF(level_counts, 1, levels, "A", &sort_fail);
    if (!strictly_increasing(level_counts, levels)) {
      frame.fail<kValuesNotDistinct>();
      return cause.fail<by_row(kValuesNotDistinct)>();
    }
  }
  std::fill(level_counts, level_counts + levels, 0.0);
  for (int i = 0; i < n; ++i) {
    const int level = factor[i];
    if (level < 1 || level > levels) {
      frame.fail<kBadLevel>(i + 1);
      return cause.fail<by_row(kBadLevel)>(i, level);
    }
    level_counts[level - 1] += 1.0;
  }
  for (int l = 0; l < levels; ++l)
    if (level_counts[l] == 0.0) {
      frame.fail<kMissingLevel>();
      return cause.fail<by_row(kMissingLevel)>();
    }

  const int ncol = kind == 'C' ? levels : levels - 1;
  const std::int64_t ld = ldx;
  auto at = [&](int i, int j) -> double & { return x[i + j * ld]; };
  for (int j = 0; j < ncol; ++j)
    for (int i = 0; i < n; ++i) at(i, j) = 0.0;

  switch (kind) {
    case 'C':
      for (int i = 0; i < n; ++i) at(i, factor[i] - 1) = 1.0;
      break;
    case 'F':
      for (int i = 0; i < n; ++i)
        if (factor[i] > 1) at(i, factor[i] - 2) = 1.0;
      break;
    case 'L':
      for (int i = 0; i < n; ++i)
        if (factor[i] < levels) at(i, factor[i] - 1) = 1.0;
      break;
    case 'H': {
      // Column c-2 of level c is N_c / n_c, N_c the observations of the
      // levels before c; the later columns are -1, so every column sums to
      // zero over the observations.
      for (int i = 0; i < n; ++i) {
        const int c = factor[i];
        if (c >= 2) {
          double before = 0.0;
          for (int l = 0; l < c - 1; ++l) before += level_counts[l];
          at(i, c - 2) = before / level_counts[c - 1];
        }
        for (int j = std::max(c - 1, 0); j < levels - 1; ++j) at(i, j) = -1.0;
      }
      break;
    }
    default: {  // 'P'
      // Column k-1 holds the orthonormal polynomial of degree k over the
      // observations, built from the degree-1 polynomial p1 (the centred
      // and normalised level values) by the three-term recurrence.
      auto normalise = [&](int j, int degree) {
        double ss = 0.0;
        for (int i = 0; i < n; ++i) ss += at(i, j) * at(i, j);
        if (ss == 0.0) {
          char suffix[4] = "-th";
          qel_ordinal_suffix(degree, suffix, 4);
          frame.fail<kZeroPolynomial>(degree, static_cast<const char *>(suffix));
          cause.fail<by_row(kZeroPolynomial)>();
          return false;
        }
        const double norm = std::sqrt(ss);
        for (int i = 0; i < n; ++i) at(i, j) /= norm;
        return true;
      };
      // The mean of the values is summed with compensation, so that a
      // large common offset of the level values does not reach p1.
      const double mean = qel_compensated_sum(n, [&](std::int64_t i) { return v[factor[i] - 1]; }) / n;
      for (int i = 0; i < n; ++i) at(i, 0) = v[factor[i] - 1] - mean;
      if (!normalise(0, 1)) return;
      for (int k = 2; k <= ncol; ++k) {
        const int j = k - 1;
        double a = 0.0;
        double b = 0.0;
        for (int i = 0; i < n; ++i) {
          const double p1 = at(i, 0);
          a += p1 * at(i, j - 1) * at(i, j - 1);
          if (k > 2) b += p1 * at(i, j - 1) * at(i, j - 2);
        }
        if (k == 2) {
          double ss1 = 0.0;
          for (int i = 0; i < n; ++i) ss1 += at(i, 0) * at(i, 0);
          for (int i = 0; i < n; ++i) at(i, j) = at(i, 0) * (at(i, 0) - a) - ss1 / n;
        } else {
          for (int i = 0; i < n; ++i) at(i, j) = at(i, j - 1) * (at(i, 0) - a) - b * at(i, j - 2);
        }
        if (!normalise(j, k)) return;
      }
      break;
    }
  }
}

}  // namespace

namespace byval {

void G04EAF(const char *type, int n, int levels, const int *factor, double *x, int ldx, const double *v,
            double *level_counts, int *ifail, int /*type_len*/) {
  ValueWorkerFrame<kG04eafFailures> frame("G04EAF");
  PlainOutcome<kG04eacFailures> cause;
  dummy_columns(frame, cause, type, n, levels, factor, x, ldx, v, level_counts);
  *ifail = frame.finish(*ifail);
}

}  // namespace byval
}  // namespace qel

using namespace qel;

extern "C" void g04eac(Qel_DummyKind type, int n, int levels, const int factor[], double x[], int tdx,
                       const double v[], double level_counts[], QelErrorRecord *fail) {
  constexpr const char *kName = "g04eac";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName,
                        {{factor, "factor"}, {x, "x"}, {v, "v", type == Qel_Poly}, {level_counts, "level_counts"}}))
    return;
  if (!qel_int_at_least(fail, kName, "levels", levels, 2, "2")) return;
  if (!qel_int_at_least_arg(fail, kName, "n", n, "levels", levels)) return;
  if (!qel_enum_in(fail, kName, "type", type, {Qel_Poly, Qel_Helmert, Qel_FirstLevel, Qel_LastLevel, Qel_AllLevels}))
    return;
  if (type == Qel_AllLevels) {
    if (!qel_int_at_least_arg(fail, kName, "tdx", tdx, "levels", levels)) return;
  } else if (!qel_int_at_least_arg(fail, kName, "tdx", tdx, "levels-1", levels - 1)) {
    return;
  }
  const int ncol = type == Qel_AllLevels ? levels : levels - 1;
  const std::int64_t size = static_cast<std::int64_t>(n) * ncol;
  Workspace<double> work(size);
  if (!work) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  std::fill(work.get(), work.get() + size, 0.0);
  const char *letter = type == Qel_Poly        ? "P"
                       : type == Qel_Helmert   ? "H"
                       : type == Qel_FirstLevel ? "F"
                       : type == Qel_LastLevel ? "L"
                                               : "C";
  // The worker's body, run silently as G04EAF is with IFAIL 1, gives the
  // cause of a failure to report.
  ValueWorkerFrame<kG04eafFailures> frame("G04EAF");
  PlainOutcome<kG04eacFailures> cause;
  dummy_columns(frame, cause, letter, n, levels, factor, work.get(), n, v, level_counts);
  // The columns exist after success and after a polynomial of zeros: they
  // go to x in row order.
  if (!cause.failed() || cause.ierror() == by_row(kZeroPolynomial)) {
    QelErrorRecord local{};
    f01crc(work.get(), n, ncol, &local);
    if (local.code != 0) {
      qel_report<QE_INTERNAL_ERROR>(fail, kName);
      return;
    }
    qel_matrix_copy(General, n, ncol, work.get(), ncol, x, tdx);
  }
  if (qel_plain_succeeded(fail, kName, cause)) qel_report_success(kName, fail);
}
