// Dummy variables for a factor: g04eac and the by-value worker G04EAF each
// check their arguments and build the columns in column order, counting the
// observations at each level: orthogonal polynomials over the level values
// by the three-term recurrence, Helmert contrasts weighted by the level
// counts, indicators against the first or the last level, or one indicator
// per level.  The columns' outcome is G04EAF's failure row and g04eac's
// report.  g04eac turns the columns into row order.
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

// How the columns of valid arguments ended: built, or the failure that
// G04EAF raises as its row and g04eac reports its own way.
enum class DummyOutcome { kColumns, kValuesNotDistinct, kBadLevel, kMissingLevel, kZeroPolynomial };

struct DummyColumns {
  DummyOutcome outcome = DummyOutcome::kColumns;
  int at = 0;  // kBadLevel: the observation (0-based); kZeroPolynomial: the degree
};

// True when the ascending values a[0..m) are strictly increasing.
bool strictly_increasing(const double *a, int m) {
  for (int i = 1; i < m; ++i)
    if (!(a[i] > a[i - 1])) return false;
  return true;
}

// The columns of G04EAF for valid arguments (kind the upper-case letter
// of the type, ldx >= n): the level values must be distinct, every
// observation's level in range and every level observed.  After a
// polynomial of zeros the columns before it are kept.
DummyColumns dummy_columns(char kind, int n, int levels, const int *factor, double *x, int ldx, const double *v,
                           double *level_counts) {
  // The level values must be distinct: sorted, they rise strictly.
  if (kind == 'P') {
    std::copy(v, v + levels, level_counts);
    int sort_fail = 1;
    byval::M01CAF(level_counts, 1, levels, "A", &sort_fail);
    if (!strictly_increasing(level_counts, levels)) return {DummyOutcome::kValuesNotDistinct};
  }
  std::fill(level_counts, level_counts + levels, 0.0);
  for (int i = 0; i < n; ++i) {
    const int level = factor[i];
    if (level < 1 || level > levels) return {DummyOutcome::kBadLevel, i};
    level_counts[level - 1] += 1.0;
  }
  for (int l = 0; l < levels; ++l)
    if (level_counts[l] == 0.0) return {DummyOutcome::kMissingLevel};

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
      // False when the column has all values zero.
      auto normalise = [&](int j) {
        double ss = 0.0;
        for (int i = 0; i < n; ++i) ss += at(i, j) * at(i, j);
        if (ss == 0.0) return false;
        const double norm = std::sqrt(ss);
        for (int i = 0; i < n; ++i) at(i, j) /= norm;
        return true;
      };
      // The mean of the values is summed with compensation, so that a
      // large common offset of the level values does not reach p1.
      const double mean = qel_compensated_sum(n, [&](std::int64_t i) { return v[factor[i] - 1]; }) / n;
      for (int i = 0; i < n; ++i) at(i, 0) = v[factor[i] - 1] - mean;
      if (!normalise(0)) return {DummyOutcome::kZeroPolynomial, 1};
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
        if (!normalise(j)) return {DummyOutcome::kZeroPolynomial, k};
      }
      break;
    }
  }
  return {};
}

}  // namespace

namespace byval {

void G04EAF(const char *type, int n, int levels, const int *factor, double *x, int ldx, const double *v,
            double *level_counts, int *ifail, int /*type_len*/) {
  ValueWorkerFrame<kG04eafFailures> frame("G04EAF");
  const char kind = qel_upper_letter(type);
  if (levels < 2) {
    frame.fail_row<kFewLevels>(levels);
  } else if (n < levels) {
    frame.fail_row<kFewObservations>(n, levels);
  } else if (ldx < n) {
    frame.fail_row<kShortLdx>(ldx, n);
  } else if (kind != 'P' && kind != 'H' && kind != 'F' && kind != 'L' && kind != 'C') {
    fail_row_letter<kBadType>(frame, kind);
  } else {
    const DummyColumns columns = dummy_columns(kind, n, levels, factor, x, ldx, v, level_counts);
    switch (columns.outcome) {
      case DummyOutcome::kColumns:
        break;
      case DummyOutcome::kValuesNotDistinct:
        frame.fail_row<kValuesNotDistinct>();
        break;
      case DummyOutcome::kBadLevel:
        frame.fail_row<kBadLevel>(columns.at + 1);
        break;
      case DummyOutcome::kMissingLevel:
        frame.fail_row<kMissingLevel>();
        break;
      case DummyOutcome::kZeroPolynomial: {
        char suffix[4] = "-th";
        qel_ordinal_suffix(columns.at, suffix, 4);
        frame.fail_row<kZeroPolynomial>(columns.at, static_cast<const char *>(suffix));
        break;
      }
    }
  }
  *ifail = frame.finish(*ifail);
}

}  // namespace byval

namespace {

// g04eac's report of the columns' outcome: true when they were built
// (nothing reported), else the failure's report and false.
bool dummy_columns_built(QelErrorRecord *fail, const char *routine, const DummyColumns &columns,
                         const int *factor) {
  switch (columns.outcome) {
    case DummyOutcome::kColumns:
      return true;
    case DummyOutcome::kValuesNotDistinct:
      qel_report<QE_ARRAY_CONS>(fail, routine, "v", "all values of v must be distinct");
      break;
    case DummyOutcome::kBadLevel:
      qel_report<QE_INT_ARRAY_CONS>(fail, routine, "factor", columns.at, factor[columns.at], "1 <= ", "factor",
                                    columns.at, "<= levels");
      break;
    case DummyOutcome::kMissingLevel:
      qel_report<QE_G04EA_LEVELS>(fail, routine, "factor");
      break;
    case DummyOutcome::kZeroPolynomial:
      qel_report<QE_G04EA_ORTHO_POLY>(fail, routine);
      break;
  }
  return false;
}

}  // namespace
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
  const char kind = type == Qel_Poly        ? 'P'
                    : type == Qel_Helmert   ? 'H'
                    : type == Qel_FirstLevel ? 'F'
                    : type == Qel_LastLevel ? 'L'
                                            : 'C';
  const DummyColumns columns = dummy_columns(kind, n, levels, factor, work.get(), n, v, level_counts);
  // The columns exist after success and after a polynomial of zeros: they
  // go to x in row order.
  if (columns.outcome == DummyOutcome::kColumns || columns.outcome == DummyOutcome::kZeroPolynomial) {
    QelErrorRecord local{};
    f01crc(work.get(), n, ncol, &local);
    if (local.code != 0) {
      qel_report<QE_INTERNAL_ERROR>(fail, kName);
      return;
    }
    qel_matrix_copy(General, n, ncol, work.get(), ncol, x, tdx);
  }
  if (dummy_columns_built(fail, kName, columns, factor)) qel_report_success(kName, fail);
}
