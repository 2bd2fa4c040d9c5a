// Factor score coefficients from the loadings, uniquenesses and eigenvalues
// of a maximum-likelihood factor analysis, regression or Bartlett, with an
// optional orthogonal rotation of the factors.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "multivar/g03/internal_factor_analysis.h"

namespace qel {

namespace {
constexpr const char *kName = "g03ccc";
}  // namespace

void qel_factor_scores_worker(const char *method, const char *rotate, int nvar, int nfac, const double *fl, int tdfl,
                              const double *psi, const double *e, const double *r, int tdr, double *fs, int tdfs,
                              double *wk, PlainOutcome<kFactorScoresFailures> &out) {
  const char mc = *method, rc = *rotate;
  const bool bartlett = mc == 'B' || mc == 'b', rotated = rc == 'R' || rc == 'r';
  if (nfac < 1 || nvar < nfac || tdfl < nfac || tdfs < nfac || (!bartlett && mc != 'R' && mc != 'r') ||
      (rotated && tdr < nfac) || (!rotated && rc != 'U' && rc != 'u'))
    return out.fail_number<1>();
  const double b = bartlett ? 1.0 : 0.0;
  auto at = [](std::ptrdiff_t i, int td, int j) { return i * td + j; };
  for (int j = 0; j < nfac; ++j) {
    if (!(e[j] > 1.0)) return out.fail_number<2>(j, e[j], 1.0);
    const double d = e[j] - b;
    for (std::ptrdiff_t i = 0; i < nvar; ++i) fs[at(i, tdfs, j)] = fl[at(i, tdfl, j)] / d;
  }
  for (int i = 0; i < nvar; ++i) {
    if (!(psi[i] > 0.0)) return out.fail_number<3>(i, psi[i], 0.0);
    wk[i] = 1.0 / psi[i];
  }
  // A uniqueness whose reciprocal overflows divides its row instead, so
  // that a zero loading stays 0 and the others keep their true size.
  for (std::ptrdiff_t i = 0; i < nvar; ++i) {
    const bool divide = std::isinf(wk[i]);
    for (int j = 0; j < nfac; ++j) {
      double &f = fs[at(i, tdfs, j)];
      f = divide ? f / psi[i] : f * wk[i];
    }
  }
  if (rotated) {
    // Row i of fs times r, the row kept in wk (nvar >= nfac doubles).  A
    // row that overflowed when divided by its uniqueness (a tiny psi) is
    // rotated before that division instead: its rotated values are then
    // finite wherever the exact ones are, where infinities meeting in the
    // sums would have made them NaN.
    for (std::ptrdiff_t i = 0; i < nvar; ++i) {
      bool finite = true;
      for (int m = 0; m < nfac; ++m) {
        wk[m] = fs[at(i, tdfs, m)];
        finite = finite && !std::isinf(wk[m]);
      }
      if (!finite)
        for (int m = 0; m < nfac; ++m) wk[m] = fl[at(i, tdfl, m)] / (e[m] - b);
      for (int j = 0; j < nfac; ++j) {
        double s = 0.0;
        for (int m = 0; m < nfac; ++m) s += wk[m] * r[at(m, tdr, j)];
        fs[at(i, tdfs, j)] = finite ? s : s / psi[i];
      }
    }
  }
}

}  // namespace qel

using namespace qel;

extern "C" void g03ccc(Qel_FacScoreMethod method, Qel_FacRotation rotate, int nvar, int nfac, const double fl[],
                       int tdfl, const double psi[], const double e[], const double r[], int tdr, double fs[],
                       int tdfs, QelErrorRecord *fail) {
  qel_clear_record(fail);
  if (!qel_int_at_least(fail, kName, "nfac", nfac, 1, "1") ||
      !qel_int_at_least_arg(fail, kName, "nvar", nvar, "nfac", nfac) ||
      !qel_int_at_least_arg(fail, kName, "tdfl", tdfl, "nfac", nfac) ||
      !qel_int_at_least_arg(fail, kName, "tdfs", tdfs, "nfac", nfac) ||
      !qel_enum_in(fail, kName, "method", method, {Qel_FacScoreRegsn, Qel_FacScoreBart}))
    return;
  if (rotate == Qel_FacRotate && tdr < nfac)
    return qel_report<QE_2_INT_ARG_ENUM_CONS>(fail, kName, "tdr", tdr, "nfac", nfac, "rotate", "Qel_FacRotate",
                                              "tdr >= nfac", "rotate = Qel_FacRotate");
  if (!qel_enum_in(fail, kName, "rotate", rotate, {Qel_FacRotate, Qel_FacNoRotate})) return;
  if (!qel_arrays_given(fail, kName,
                        {{fl, "fl"}, {psi, "psi"}, {e, "e"}, {r, "r", rotate == Qel_FacRotate}, {fs, "fs"}}))
    return;

  Workspace<double> wk(nvar);
  if (!wk) return qel_report<QE_ALLOC_FAIL>(fail, kName);
  const char ml = method == Qel_FacScoreRegsn ? 'R' : 'B', rl = rotate == Qel_FacRotate ? 'R' : 'U';
  PlainOutcome<kFactorScoresFailures> out;
  qel_factor_scores_worker(&ml, &rl, nvar, nfac, fl, tdfl, psi, e, r, tdr, fs, tdfs, wk.get(), out);
  if (qel_plain_succeeded(fail, kName, out)) qel_report_success(kName, fail);
}
