// g03zac: standardised values (x - loc)/s of the chosen columns of a data
// matrix, through its worker.
#include <cmath>
#include <cstddef>

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "multivar/g03/internal_principal_components.h"
#include "multivar/g03/qel_g03.h"

namespace qel {

// Validates the sizes and selection, then writes each column with a nonzero isx into the next
// column of z, keeping their order in x.
void qel_standardise_worker(int n, int m, const double *x, int tdx, int nvar, const int *isx, const double *s,
                            const double *loc, double *z, int tdz, PlainOutcome<kStandardiseFailures> &out) {
  if (n < 1 || nvar < 1 || m < nvar || tdx < m || tdz < nvar) return out.fail_number<1>();
  int count = 0;
  for (int j = 0; j < m; ++j)
    if (isx[j] != 0) ++count;
  // The failure carries both nvar and the counted number, e.g. nvar 4 with five nonzero isx
  // entries reports 4 and 5.
  if (count != nvar) return out.fail_number<2>(nvar, count);
  // c is the output column in z, advanced only for selected columns.
  int c = 0;
  for (int j = 0; j < m; ++j) {
    if (isx[j] == 0) continue;
    // The negated test refuses NaN as well as zero and negative scales; columns already processed
    // stay written in z.
    if (!(s[j] > 0.0)) return out.fail_number<3>(j, isx[j], s[j]);
    // The reciprocal of a scale below about 1/DBL_MAX overflows: such a
    // scale divides instead, so that a value at the location gives 0.
    const double reciprocal = 1.0 / s[j];
    // For s = 1e-310, 1/s is infinite and inf * 0 would give NaN, so dividing keeps a value at loc
    // exactly 0.
    const bool divide = std::isinf(reciprocal);
    // A ptrdiff_t index keeps i * tdx from overflowing int.
    for (std::ptrdiff_t i = 0; i < n; ++i) {
      const double diff = x[i * tdx + j] - loc[j];
      z[i * tdz + c] = divide ? diff / s[j] : reciprocal * diff;
    }
    ++c;
  }
}

}  // namespace qel

using namespace qel;

void g03zac(int n, int m, const double x[], int tdx, int nvar, const int isx[], const double s[],
            const double loc[], double z[], int tdz, QelErrorRecord *fail) {
  constexpr const char *kName = "g03zac";
  qel_clear_record(fail);
  // x and z must be given only when the sizes make them non-empty.
  const bool sized = n > 0 && m > 0;
  if (!qel_arrays_given(fail, kName,
                        {{x, "x", sized}, {isx, "isx", m > 0}, {s, "s", m > 0}, {loc, "loc", m > 0},
                         {z, "z", sized && nvar > 0}}) ||
      !qel_int_at_least(fail, kName, "n", n, 1, "1") || !qel_int_at_least(fail, kName, "nvar", nvar, 1, "1") ||
      !qel_int_at_least_arg(fail, kName, "m", m, "nvar", nvar) ||
      !qel_int_at_least_arg(fail, kName, "tdx", tdx, "m", m) ||
      !qel_int_at_least_arg(fail, kName, "tdz", tdz, "nvar", nvar))
    return;
  PlainOutcome<kStandardiseFailures> out;
  qel_standardise_worker(n, m, x, tdx, nvar, isx, s, loc, z, tdz, out);
  if (qel_plain_succeeded(fail, kName, out)) qel_report_success(kName, fail);
}
