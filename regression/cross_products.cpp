// Sums of squares and cross-products: g02buc (any layout, through its
// by-reference worker G02BUF), its row-major internal twin g02buc_0, and
// g02btc (one observation added or removed, through G02BTF).  Every
// variant takes the observations in order, the first initialising and each
// later one updating the means and the packed cross-products with the
// means from before it.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/enum_values.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "regression/internal_correlation.h"
#include "regression/qel_g02.h"

namespace qel {
namespace {

// Element (i, j) of a data matrix: x[i*row + j*col].
struct DataMatrix {
  // Only read through operator(), at the offsets worked out from the two strides below.
  const double *x;
  // The step between observations. G02BUF passes 1 for column-major data and g02buc_0 passes tdx
  // for row-major data.
  std::ptrdiff_t row;
  // The step between variables. G02BUF passes ldx and g02buc_0 passes 1.
  std::ptrdiff_t col;
  double operator()(std::ptrdiff_t i, std::ptrdiff_t j) const { return x[i * row + j * col]; }
};

// Index of (j, k), for j <= k, in the upper triangle stored column by column. Column k starts at
// k(k+1)/2, so (0,0)->0, (0,1)->1, (1,1)->2, (0,2)->3 and (2,2)->5. The m variables fill m(m+1)/2
// entries.
inline std::ptrdiff_t packed(std::ptrdiff_t j, std::ptrdiff_t k) { return k * (k + 1) / 2 + j; }

// The sum of weights, weighted means and packed cross-products of the n
// observations of m variables in x, about the means or about zero; wt null
// for unit weights.  An observation of weight 0 after the first is skipped.
void accumulate(bool about_mean, std::ptrdiff_t n, std::ptrdiff_t m, DataMatrix x, const double *wt, double *sw,
                double *wmean, double *c) {
  // The first observation's weight is taken as it stands, even 0. The skip at the weight test
  // starts from the second observation.
  const double w0 = wt == nullptr ? 1.0 : wt[0];
  // One observation is its own mean, so the means start at it. About the mean, its cross-products
  // are zero.
  for (std::ptrdiff_t j = 0; j < m; ++j) wmean[j] = x(0, j);
  for (std::ptrdiff_t k = 0; k < m; ++k)
    for (std::ptrdiff_t j = 0; j <= k; ++j) c[packed(j, k)] = about_mean ? 0.0 : w0 * x(0, j) * x(0, k);
  // The running sum of the weights taken so far. Only the weighted branch updates it.
  double s = w0;
  for (std::ptrdiff_t i = 1; i < n; ++i) {
    double r = 0.0;  // share of the new observation in the means
    double f = 0.0;  // factor of its cross-products
    if (wt == nullptr) {
      // With unit weights, observation i is the (i+1)th. For i = 1: r = 0.5 and f = 0.5 about the
      // mean. With values 1 then 3, d = 1-3 = -2, so c gains 4*0.5 = 2, which is (1-2)^2+(3-2)^2.
      // The mean moves to 1+(3-1)*0.5 = 2.
      const double count = static_cast<double>(i + 1);
      r = 1.0 / count;
      f = about_mean ? 1.0 - r : 1.0;
    } else {
      // A weight that is zero, or that fails the test, leaves the sums, means and s untouched.
      if (!(wt[i] > 0.0)) continue;
      const double next = s + wt[i];
      // For s = 1 and wt[i] = 3: next = 4, r = 0.75 and f = 0.75 about the mean, or f = 3 about
      // zero.
      r = wt[i] / next;
      f = about_mean ? s * r : wt[i];
      s = next;
    }
    for (std::ptrdiff_t k = 0; k < m; ++k) {
      // The deviation uses the mean from before this observation. The mean update must stay after
      // this loop. Flipping the sign of both deviations leaves their product unchanged.
      const double dk = about_mean ? wmean[k] - x(i, k) : x(i, k);
      for (std::ptrdiff_t j = 0; j <= k; ++j) {
        const double dj = about_mean ? wmean[j] - x(i, j) : x(i, j);
        c[packed(j, k)] += dj * dk * f;
      }
    }
    for (std::ptrdiff_t j = 0; j < m; ++j) wmean[j] += (x(i, j) - wmean[j]) * r;
  }
  *sw = wt == nullptr ? static_cast<double>(n) : s;
}

// Rows looked up by the message number given to fail_message. G02BUF tries them in the order n, m,
// LDX, MEAN, WEIGHT, WT, and the first that fails ends the call.
constexpr WorkerFailure kG02bufFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, N .lt. 1: N = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, n = %s.\nConstraint: n >= 1."},
    {.ierror = 1,
     .message = 99998,
     .lines = "(' ** On entry, M .lt. 1: M = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, m = %s.\nConstraint: m >= 1."},
    {.ierror = 1,
     .message = 99997,
     .lines = "(' ** On entry, LDX .lt. N: LDX = ',I16,' N = ',I16,'.')",
     .code = QE_INT_2,
     .text = "QE_INT_2:\n    On entry, pdx = %s, n = %s.\nConstraint: pdx >= n."},
    {.ierror = 2, .message = 99996, .lines = "(' ** On entry, MEAN is not valid: MEAN = ',A1,'.')"},
    {.ierror = 3, .message = 99995, .lines = "(' ** On entry, WEIGHT is not valid: WEIGHT = ',A1,'.')"},
    {.ierror = 4,
     .message = 99994,
     .lines = "(' ** On entry, WT(',I16,') .lt. 0.0.')",
     .code = QE_REAL_ARRAY_ELEM_CONS,
     .text = "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, wt[%ld] < 0.0.",
     .shown = shown(zero_based(0))},
};

// G02BTF checks INCX first, although its message number is listed first here.
constexpr WorkerFailure kG02btfFailures[] = {
    {.ierror = 1,
     .message = 99995,
     .lines = "(' ** On entry, INCX .lt. 1: INCX = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, incx = %s.\nConstraint: incx >= 1."},
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, M .lt. 1: M = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, m = %s.\nConstraint: m >= 1."},
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** On entry, SW .lt. 0.0: SW = ',E13.5,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, *sw = %s.\nConstraint: *sw >= 0.0."},
    {.ierror = 3,
     .message = 99997,
     .lines = "(' ** On entry, (SW+WT) .lt. 0.0: (SW+WT) = ',E13.5,'.')",
     .code = QE_SUM_WEIGHT,
     .text = "QE_SUM_WEIGHT:\n    On entry, (*sw+wt) < 0.0: (*sw+wt) = %s."},
    {.ierror = 4, .message = 99996, .lines = "(' ** On entry, MEAN is not valid: MEAN = ',A1,'.')"},
};

}  // namespace

// The lambda lets each check return as soon as it fails, and frame.finish is reached on every
// path. wt is read only when the weight letter is W.
void G02BUF(const char *mean, int mean_len, const char *weight, int weight_len, const int *n, const int *m,
            const double x[], const int *ldx, const double wt[], double *sw, double wmean[], double c[],
            char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG02bufFailures> frame("G02BUF", errbuf, errbuf_len);
  [&] {
    if (*n < 1) return frame.fail_message<99999>(*n);
    if (*m < 1) return frame.fail_message<99998>(*m);
    if (*ldx < *n) return frame.fail_message<99997>(*ldx, *n);
    const char mc = qel_option_letter(mean, mean_len);
    // The first character given is echoed back, or a blank when the string is empty.
    if (mc != 'M' && mc != 'Z') return frame.fail_message<99996>(mean_len > 0 ? mean[0] : ' ');
    const char wc = qel_option_letter(weight, weight_len);
    if (wc != 'U' && wc != 'W') return frame.fail_message<99995>(weight_len > 0 ? weight[0] : ' ');
    const double *w = wc == 'W' ? wt : nullptr;
    // A NaN weight also fails this test. The index reported is 1-based.
    if (w != nullptr)
      for (int i = 0; i < *n; ++i)
        if (!(w[i] >= 0.0)) return frame.fail_message<99994>(i + 1);
    // Column-major: observation i is row i and variable j is column j, with leading dimension ldx.
    accumulate(mc == 'M', *n, *m, DataMatrix{x, 1, *ldx}, w, sw, wmean, c);
  }();
  frame.finish(ifail);
}

// Adds one observation of weight wt to sums built by earlier calls. A negative wt is accepted
// while sw+wt stays non-negative, and then r and f below are negative.
void G02BTF(const char *mean, int mean_len, const int *m, const double *wt, const double x[], const int *incx,
            double *sw, double xbar[], double c[], char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG02btfFailures> frame("G02BTF", errbuf, errbuf_len);
  [&] {
    if (*incx < 1) return frame.fail_message<99995>(*incx);
    if (*m < 1) return frame.fail_message<99999>(*m);
    // A NaN sw also fails here.
    if (!(*sw >= 0.0)) return frame.fail_message<99998>(*sw);
    const double w = *wt;
    const double next = *sw + w;
    if (!(next >= 0.0)) return frame.fail_message<99997>(next);
    // A zero weight returns before MEAN is read, so an invalid MEAN letter is not reported in that
    // case.
    if (w == 0.0) return;
    const char mc = qel_option_letter(mean, mean_len);
    if (mc != 'M' && mc != 'Z') return frame.fail_message<99996>(mean_len > 0 ? mean[0] : ' ');
    const bool about_mean = mc == 'M';
    const std::ptrdiff_t mm = *m;
    const std::ptrdiff_t inc = *incx;
    // Here next >= 0 has passed and w != 0, so w > 0. The observation starts fresh sums, just as
    // the first row does in accumulate.
    if (*sw == 0.0) {
      // The first observation.
      for (std::ptrdiff_t j = 0; j < mm; ++j) xbar[j] = x[j * inc];
      for (std::ptrdiff_t k = 0; k < mm; ++k)
        for (std::ptrdiff_t j = 0; j <= k; ++j) c[packed(j, k)] = about_mean ? 0.0 : w * x[j * inc] * x[k * inc];
      *sw = w;
      return;
    }
    // Reached when wt equals -sw: the means and all m(m+1)/2 cross-products go back to zero.
    if (next == 0.0) {
      // The last observation removed.
      for (std::ptrdiff_t j = 0; j < mm; ++j) xbar[j] = 0.0;
      for (std::ptrdiff_t k = 0; k < mm * (mm + 1) / 2; ++k) c[k] = 0.0;
      *sw = 0.0;
      return;
    }
    // This is the same update as in accumulate. Taking sw = 2, xbar = 2 and c = 2 from values 1
    // and 3, then wt = -1 at x = 3: next = 1, r = -1, f = -2. So c += (2-3)^2*(-2) = 0 and xbar
    // becomes 2+(3-2)*(-1) = 1.
    const double r = w / next;
    const double f = about_mean ? *sw * r : w;
    for (std::ptrdiff_t k = 0; k < mm; ++k) {
      const double dk = about_mean ? xbar[k] - x[k * inc] : x[k * inc];
      for (std::ptrdiff_t j = 0; j <= k; ++j) {
        const double dj = about_mean ? xbar[j] - x[j * inc] : x[j * inc];
        c[packed(j, k)] += dj * dk * f;
      }
    }
    for (std::ptrdiff_t j = 0; j < mm; ++j) xbar[j] += (x[j * inc] - xbar[j]) * r;
    *sw = next;
  }();
  frame.finish(ifail);
}

// The row-major variant. It takes the mean term as an enum and wt null for unit weights, and
// reports through fail rather than an error buffer.
void g02buc_0(Qel_MeanTerm mean, int n, int m, const double x[], int tdx, const double wt[], double *sw,
              double wmean[], double c[], QelErrorRecord *fail) {
  constexpr const char *kName = "g02buc_0";
  qel_clear_record(fail);
  // The checks run in the order n, m, mean, tdx against m, and the first that fails returns.
  if (!qel_int_at_least(fail, kName, "n", n, 1, "1") || !qel_int_at_least(fail, kName, "m", m, 1, "1") ||
      !qel_enum_in(fail, kName, "mean", mean, {Qel_MeanInclude, Qel_MeanZero}) ||
      !qel_int_at_least_arg(fail, kName, "tdx", tdx, "m", m))
    return;
  if (wt != nullptr)
    for (std::ptrdiff_t i = 0; i < n; ++i)
      if (!qel_check_weight(fail, kName, wt, i, "0.0")) return;
  // Row-major: observation i starts at x + i*tdx.
  accumulate(mean == Qel_MeanInclude, n, m, DataMatrix{x, tdx, 1}, wt, sw, wmean, c);
  qel_report_success(kName, fail);
}

}  // namespace qel

using namespace qel;

// Column-major data goes straight to G02BUF, which checks pdx >= n itself. Row-major data is first
// copied to column-major form.
extern "C" void g02buc(Qel_StorageOrder order, Qel_CentringKind mean, int n, int m, const double x[], int pdx,
                       const double wt[], double *sw, double wmean[], double c[], QelErrorRecord *fail) {
  constexpr const char *kName = "g02buc";
  qel_public_routine<kG02bufFailures>(
      kName, fail, {{x, "x"}, {sw, "sw"}, {wmean, "wmean"}, {c, "c"}}, [&](char *errbuf, int *ifail) {
        if (!qel_enum_in(fail, kName, "mean", mean, {Qel_AboutMean, Qel_AboutZero}) ||
            !qel_check<QE_INT>(n >= 1, fail, kName, "n", n, "n >= 1") ||
            !qel_check<QE_INT>(m >= 1, fail, kName, "m", m, "m >= 1"))
          return false;
        if (order == Qel_RowMajor) {
          // Only row-major data checks pdx against m here.
          if (!qel_row_stride_given(fail, kName, "pdx", pdx, m, "pdx > 0", "pdx>=m")) return false;
        } else if (order != Qel_ColMajor) {
          qel_report<QE_BAD_PARAM>(fail, kName, "order");
          return false;
        }
        const char *letter = mean == Qel_AboutMean ? "M" : "Z";
        // A null wt selects unit weights. Any other value is read as n weights.
        const char *weighted = wt != nullptr ? "W" : "U";
        if (order == Qel_ColMajor) {
          G02BUF(letter, 1, weighted, 1, &n, &m, x, &pdx, wt, sw, wmean, c, errbuf, kCodedErrorLength, ifail);
          return true;
        }
        // A column-major copy of the row-major data.
        const std::ptrdiff_t nn = n;
        const std::ptrdiff_t mm = m;
        // The size is formed in 64 bits so that n*m cannot overflow int.
        Workspace<double> copy(static_cast<std::int64_t>(n) * m);
        if (!copy) {
          qel_report<QE_ALLOC_FAIL>(fail, kName);
          return false;
        }
        for (std::ptrdiff_t i = 0; i < nn; ++i)
          for (std::ptrdiff_t j = 0; j < mm; ++j) copy[j * nn + i] = x[i * pdx + j];
        // The copy's leading dimension is n, so G02BUF's check ldx >= n passes.
        G02BUF(letter, 1, weighted, 1, &n, &m, copy.get(), &n, wt, sw, wmean, c, errbuf, kCodedErrorLength, ifail);
        return true;
      });
}

// Only MEAN is checked here. m, incx, sw and wt are checked by G02BTF, which gets wt through the
// address of this parameter.
extern "C" void g02btc(Qel_CentringKind mean, int m, double wt, const double x[], int incx, double *sw,
                       double xbar[], double c[], QelErrorRecord *fail) {
  constexpr const char *kName = "g02btc";
  qel_public_routine<kG02btfFailures>(
      kName, fail, {{x, "x"}, {sw, "sw"}, {xbar, "xbar"}, {c, "c"}}, [&](char *errbuf, int *ifail) {
        if (!qel_enum_in(fail, kName, "mean", mean, {Qel_AboutMean, Qel_AboutZero})) return false;
        const char *letter = mean == Qel_AboutMean ? "M" : "Z";
        G02BTF(letter, 1, &m, &wt, x, &incx, sw, xbar, c, errbuf, kCodedErrorLength, ifail);
        return true;
      });
}
