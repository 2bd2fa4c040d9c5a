// The pieces the canonical variate and canonical correlation analyses
// share: the numerical rank of a triangular factor, and the table of tests
// of a canonical analysis.
#include <cmath>
#include <cstddef>

#include "basicstats/qel_basicstats.h"
#include "foundation/elementary.h"
#include "foundation/enum_values.h"
#include "foundation/workspace.h"
#include "linalg/qel_f02.h"
#include "linalg/services.h"
#include "multivar/g03/internal_canonical.h"

namespace qel {

TriangleRank qel_triangle_rank(int n, double *r, int tdr, double t, double *u, double *sv, int *rank,
                               bool *reduced) {
  *reduced = false;
  *rank = n;
  Workspace<double> work(n);
  if (!work) return TriangleRank::kNoWorkspace;
  // A condition estimate that could not get its workspace must not pass
  // for a well-conditioned factor.
  int status = 0;
  const double condition = qel_tri_condition(n, r, tdr, work.get(), &status);
  if (status == kTriStatusNoWorkspace) return TriangleRank::kNoWorkspace;
  if (!(condition * t > 1.0)) return TriangleRank::kFound;
  *reduced = true;
  int iter = 0, failinfo = 0;
  QelErrorRecord local{};
  f02wuc(n, r, tdr, 0, nullptr, 1, 1, u, n, sv, 1, &iter, work.get(), &failinfo, &local);
  if (local.code == QE_ALLOC_FAIL) return TriangleRank::kNoWorkspace;
  if (local.code != 0) return TriangleRank::kDecompositionFailed;
  *rank = qel_vec_rank_count(n, sv, 1, t);
  if (*rank < 1) return TriangleRank::kRankZero;
  for (int k = 0; k < *rank; ++k)
    for (int j = 0; j < n; ++j) r[static_cast<std::ptrdiff_t>(k) * tdr + j] /= sv[k];
  return TriangleRank::kFound;
}

CanonicalTests qel_canonical_tests(double *e, int tde, double neff, int ncv, int r1, int r2) {
  auto at = [&](int k, int c) -> double & { return e[static_cast<std::ptrdiff_t>(k) * tde + c]; };
  double total = 0.0;
  for (int k = 0; k < ncv; ++k) {
    const double r = std::fabs(at(k, 0));
    if (!(r < 1.0)) return CanonicalTests::kCorrelationOne;
    // 1 - r^2 formed as a product, without cancellation near r = 1.
    const double complement = (1.0 - r) * (1.0 + r);
    at(k, 1) = r * r / complement;
    at(k, 3) = complement;
    total += at(k, 1);
  }
  for (int k = 0; k < ncv; ++k) at(k, 2) = at(k, 1) / total;
  double cumulative = 0.0;
  for (int k = ncv - 1; k >= 0; --k) {
    cumulative += math::log(at(k, 3));
    at(k, 3) = cumulative;
  }
  const double multiplier = -(neff - static_cast<double>(r1 + r2 + 3) / 2.0);
  for (int k = 0; k < ncv; ++k) {
    at(k, 3) *= multiplier;
    at(k, 4) = static_cast<double>(r1 - k) * static_cast<double>(r2 - k);
    QelErrorRecord local{};
    at(k, 5) = g01ecc(Qel_UpperTail, at(k, 3), at(k, 4), &local);
    if (local.code != 0) return CanonicalTests::kProbabilityFailed;
  }
  return CanonicalTests::kFormed;
}

}  // namespace qel
