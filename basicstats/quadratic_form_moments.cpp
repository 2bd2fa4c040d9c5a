// Cumulants and raw moments of the quadratic form Q = x'Ax for x Normal
// with mean mu and covariance Sigma = LL'.  With B = L'AL and v = L^-1 mu,
// the r-th cumulant is 2^(r-1) (r-1)! (tr(B^r) + r v'B^r v), and the raw
// moments follow from the cumulants as a sum over the partitions of r.
// The partition enumerator, the packed trace and the packed product of
// commuting symmetric matrices serve the ratio moments as well.
#include <cmath>
#include <cstdint>

#include "basicstats/internal.h"
#include "basicstats/square_matrix_copy.h"
#include "foundation/argument_checks.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/worker.h"
#include "foundation/worker_frame.h"
#include "foundation/workspace.h"
#include "linalg/services.h"

namespace qel {

namespace {

// p(r) for r = 1..24.
constexpr int kPartitionCounts[24] = {1,   2,   3,   5,   7,   11,  15,  22,  30,   42,   56,   77,
                                      101, 135, 176, 231, 297, 385, 490, 627, 792, 1002, 1255, 1575};

bool is_upper(const char *uplo) { return uplo[0] == 'U' || uplo[0] == 'u'; }

// Position (0-based) of element (i, j), 0-based, of a packed symmetric
// matrix of order n: upper triangle by columns (i <= j) or lower triangle
// by columns (i >= j); the other half is reached through symmetry.
std::int64_t packed_at(bool upper, std::int64_t n, std::int64_t i, std::int64_t j) {
  if (upper) {
    if (i > j) std::swap(i, j);
    return j * (j + 1) / 2 + i;
  }
  if (i < j) std::swap(i, j);
  return j * n - j * (j - 1) / 2 + (i - j);
}

// Column c of a packed symmetric matrix of order n, walked down its rows:
// `at` is the position of element (k, c), and next(k) moves it to (k + 1, c).
// Above the diagonal of an upper (below it of a lower) triangle the column
// is stored in place; across the other half its elements are the row c of
// the stored triangle, a stride that grows (upper) or shrinks (lower) by one
// per row.
struct PackedColumn {
  PackedColumn(bool upper, std::int64_t n, std::int64_t c) : upper(upper), n(n), c(c), at(packed_at(upper, n, 0, c)) {}
  void next(std::int64_t k) {
    if (upper)
      at += k < c ? 1 : k + 1;
    else
      at += k < c ? n - k - 1 : 1;
  }
  bool upper;
  std::int64_t n, c, at;
};

}  // namespace

void qel_integer_partitions(int *r, int table[], int *ldt, int *count, int *ifail) {
  const int order = *r;
  if (order < 1 || order > 24) {
    *ifail = 1;
    return;
  }
  const int total = kPartitionCounts[order - 1];
  if (*ldt < total) {
    *ifail = 2;
    return;
  }
  *ifail = 0;
  const int ld = *ldt;
  // Partitions in descending parts, generated in reverse lexicographic
  // order; each one is written as the multiplicities of its parts.
  int parts[24];
  int nparts = 1;
  parts[0] = order;
  int row = 0;
  for (;;) {
    for (int j = 0; j < order; ++j) table[j * ld + row] = 0;
    for (int i = 0; i < nparts; ++i) ++table[(parts[i] - 1) * ld + row];
    ++row;
    // The next partition: take the last part above 1, lower it by one and
    // refill the remainder with parts no larger than it.
    int remainder = 0;
    while (nparts > 0 && parts[nparts - 1] == 1) {
      ++remainder;
      --nparts;
    }
    if (nparts == 0) break;
    const int k = --parts[nparts - 1];
    ++remainder;
    while (remainder > k) {
      parts[nparts++] = k;
      remainder -= k;
    }
    if (remainder > 0) parts[nparts++] = remainder;
  }
  *count = row;
}

double qel_packed_trace(const char *uplo, int uplo_len, const int *n, const double ap[]) {
  qel_check_char_length(uplo_len, 1);
  const bool upper = is_upper(uplo);
  double sum = 0.0;
  for (int i = 0; i < *n; ++i) sum += ap[packed_at(upper, *n, i, i)];
  return sum;
}

void qel_packed_sym_product(const char *uplo, int uplo_len, const int *n, const double p[], const double q[],
                            double r[]) {
  qel_check_char_length(uplo_len, 1);
  const int order = *n;
  if (order < 1) return;
  if (order == 1) {
    r[0] = p[0] * q[0];
    return;
  }
  const bool upper = is_upper(uplo);
  // Element (i, j) of PQ is the inner product of column i of P (its row i)
  // with column j of Q, summed in order of the row index, both columns read
  // in place from the packed storage.
  const std::int64_t m = order;
  for (std::int64_t j = 0; j < m; ++j) {
    const std::int64_t first = upper ? 0 : j;
    const std::int64_t last = upper ? j : m - 1;
    for (std::int64_t i = first; i <= last; ++i) {
      PackedColumn pc(upper, m, i), qc(upper, m, j);
      double sum = 0.0;
      for (std::int64_t k = 0; k < m; ++k) {
        sum += p[pc.at] * q[qc.at];
        pc.next(k);
        qc.next(k);
      }
      r[packed_at(upper, m, i, j)] = sum;
    }
  }
}

namespace {

// g01nac checks n > 1 itself, before it copies the matrices, and names MOM
// and MEAN by its enumerations: those failures of the worker carry no
// public report.
constexpr WorkerFailure kG01nafFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, N .le. 1: N = ',I16,'.')"},
    {.ierror = 1,
     .message = 99998,
     .lines = "(' ** On entry, L .lt. 1: L = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, l = %s.\nConstraint: l >= 1."},
    {.ierror = 1,
     .message = 99995,
     .lines = "(' ** On entry, L .gt. 12: L = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, l = %s.\nConstraint: l <= 12."},
    {.ierror = 1,
     .message = 99994,
     .lines = "(' ** On entry, LDA .lt. N: LDA = ',I16,' N = ',I16,'.')",
     .code = QE_INT_2,
     .text = "QE_INT_2:\n    On entry, pda = %s, n = %s.\nConstraint: pda >= n."},
    {.ierror = 1,
     .message = 99993,
     .lines = "(' ** On entry, LDSIG .lt. N: LDSIG = ',I16,' N = ',I16,'.')",
     .code = QE_INT_2,
     .text = "QE_INT_2:\n    On entry, pdsig = %s, n = %s.\nConstraint: pdsig >= n."},
    {.ierror = 1, .message = 99997, .lines = "(' ** On entry, MOM is not valid: MOM = ',A1,'.')"},
    {.ierror = 1, .message = 99996, .lines = "(' ** On entry, MEAN is not valid: MEAN = ',A1,'.')"},
    {.ierror = 2,
     .message = 99992,
     .lines = "(' ** On entry, SIGMA is not positive-definite.')",
     .code = QE_POS_DEF,
     .text = "QE_POS_DEF:\n    On entry, sigma is not positive-definite."},
};

}  // namespace

void qel_lower_packed_copy(int n, const double *a, int lda, double *ap) {
  const int one = 1;
  std::int64_t k = 0;
  for (int j = 0; j < n; ++j) {
    const int len = n - j;
    dcopy_(&len, a + static_cast<std::int64_t>(j) * lda + j, &one, ap + k, &one);
    k += len;
  }
}

void qel_congruence_lower(int n, const double *a, int lda, const double *l, double *p) {
  const int one = 1;
  const double alpha = 1.0, beta = 0.0;
  std::int64_t k = 0;
  for (int i = 0; i < n; ++i) {
    const int len = n - i;
    dsymv_("L", &len, &alpha, a + static_cast<std::int64_t>(i) * lda + i, &lda, l + k, &one, &beta, p + k, &one,
           1);
    dtpmv_("L", "T", "N", &len, l + k, p + k, &one, 1, 1, 1);
    k += len;
  }
}

void G01NAF(const char *mom, int mom_len, const char *mean, int mean_len, const int *n, const double a[],
            const int *lda, const double emu[], const double sigma[], const int *ldsig, const int *l, double rkum[],
            double rmom[], double wk[], char *errbuf, int errbuf_len, int *ifail) {
  qel_check_char_length(mom_len, 1);
  qel_check_char_length(mean_len, 1);
  RefWorkerFrame<kG01nafFailures> frame("G01NAF", errbuf, errbuf_len);
  const int order = *n;
  const char mom_letter = qel_upper_letter(mom);
  const char mean_letter = qel_upper_letter(mean);
  if (order <= 1) {
    frame.fail_message<99999>(order);
  } else if (*l < 1) {
    frame.fail_message<99998>(*l);
  } else if (*l > 12) {
    frame.fail_message<99995>(*l);
  } else if (*lda < order) {
    frame.fail_message<99994>(*lda, order);
  } else if (*ldsig < order) {
    frame.fail_message<99993>(*ldsig, order);
  } else if (mom_letter != 'C' && mom_letter != 'M') {
    frame.fail_message<99997>(mom[0]);
  } else if (mean_letter != 'M' && mean_letter != 'Z') {
    frame.fail_message<99996>(mean[0]);
  } else {
    const std::int64_t f = static_cast<std::int64_t>(order) * (static_cast<std::int64_t>(order) + 1) / 2;
    double *P = wk;
    double *S = wk + f;
    double *T = wk + 2 * f;
    double *v = wk + 3 * f;
    const int one = 1;
    qel_lower_packed_copy(order, sigma, *ldsig, S);
    // A NaN or infinite element is refused before DPPTRF, which lets a NaN
    // pivot through.
    int info = qel_packed_finite(order, S) ? 0 : 1;
    if (info == 0) dpptrf_("L", &order, S, &info, 1);
    if (info != 0) {
      frame.fail_message<99992>();
    } else {
      // P := the lower triangle of B = L'AL.
      qel_congruence_lower(order, a, *lda, S, P);
      const bool with_mean = mean_letter == 'M';
      if (with_mean) {
        dcopy_(&order, emu, &one, v, &one);
        dtpsv_("L", "N", "N", &order, S, v, &one, 1, 1, 1);
      }
      int table[77 * 12];
      int ldt = 77;
      double cumulant_scale = 1.0;  // 2^(r-1) (r-1)!
      double index[12];             // I_r = tr(B^r) + r v'B^r v
      for (int r = 1; r <= *l; ++r) {
        if (r == 1) {
          qel_packed_col_to_row("L", 1, &order, P, S);
          for (std::int64_t k = 0; k < f; ++k) P[k] = S[k];
        } else {
          qel_packed_sym_product("U", 1, &order, P, S, T);
          for (std::int64_t k = 0; k < f; ++k) S[k] = T[k];
          cumulant_scale *= 2.0 * (r - 1);
        }
        const double trace = qel_packed_trace("U", 1, &order, S);
        double value = trace;
        if (with_mean) {
          double q = 0.0;
          for (int j = 0; j < order; ++j) {
            for (int i = 0; i < j; ++i) q += 2.0 * v[i] * v[j] * S[packed_at(true, order, i, j)];
            q += v[j] * v[j] * S[packed_at(true, order, j, j)];
          }
          value += r * q;
        }
        index[r - 1] = value;
        rkum[r - 1] = cumulant_scale * value;
        if (mom_letter == 'M') {
          int count = 0, inner = 0, rr = r;
          qel_integer_partitions(&rr, table, &ldt, &count, &inner);
          double scale = 1.0;  // 2^r r!
          for (int j = 1; j <= r; ++j) scale *= 2.0 * j;
          double sum = 0.0;
          for (int p = 0; p < count; ++p) {
            double term = scale;
            for (int j = 1; j <= r; ++j) {
              const int kj = table[(j - 1) * ldt + p];
              for (int e = 1; e <= kj; ++e) term *= index[j - 1] / (2.0 * j * e);
            }
            sum += term;
          }
          rmom[r - 1] = sum;
        }
      }
    }
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" void g01nac(Qel_StorageOrder order, Qel_MomentsChoice mom, Qel_MeanTerm mean, int n, const double a[],
                       int pda, const double emu[], const double sigma[], int pdsig, int l, double rkum[],
                       double rmom[], QelErrorRecord *fail) {
  constexpr const char *kName = "g01nac";
  qel_public_routine<kG01nafFailures>(
      kName, fail, {{a, "a"}, {emu, "emu"}, {sigma, "sigma"}, {rkum, "rkum"}, {rmom, "rmom"}},
      [&](char *errbuf, int *ifail) {
        if (!qel_enum_in(fail, kName, "mom", mom, {Qel_CumulantsOnly, Qel_ComputeMoments})) return false;
        if (!qel_enum_in(fail, kName, "mean", mean, {Qel_MeanInclude, Qel_MeanZero})) return false;
        const char mom_letter = mom == Qel_CumulantsOnly ? 'C' : 'M';
        const char mean_letter = mean == Qel_MeanInclude ? 'M' : 'Z';
        if (!qel_check<QE_INT>(n > 1, fail, kName, "n", n, "n > 1")) return false;
        const double *a_use = a;
        const double *sigma_use = sigma;
        int lda = pda, ldsig = pdsig;
        const std::int64_t nn = static_cast<std::int64_t>(n) * n;
        Workspace<double> a_copy(order == Qel_RowMajor ? nn : 0);
        Workspace<double> sigma_copy(order == Qel_RowMajor ? nn : 0);
        if (order == Qel_RowMajor) {
          if (!copy_row_major_square(fail, kName, "pda", pda, n, a, a_copy)) return false;
          if (!copy_row_major_square(fail, kName, "pdsig", pdsig, n, sigma, sigma_copy)) return false;
          a_use = a_copy.get();
          sigma_use = sigma_copy.get();
          lda = ldsig = n;
        } else if (!qel_enum_in(fail, kName, "order", order, {Qel_ColMajor})) {
          return false;
        }
        const std::int64_t n64 = n;
        Workspace<double> wk(n64 + 3 * (n64 * (n64 + 1) / 2));
        if (!wk) {
          qel_report<QE_ALLOC_FAIL>(fail, kName);
          return false;
        }
        G01NAF(&mom_letter, 1, &mean_letter, 1, &n, a_use, &lda, emu, sigma_use, &ldsig, &l, rkum, rmom, wk.get(),
               errbuf, kCodedErrorLength, ifail);
        return true;
      });
}
