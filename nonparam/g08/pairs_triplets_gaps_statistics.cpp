// g08ebc, g08ecc, g08edc: the pairs, triplets and gaps tests of a
// sequence, each a chi-square comparison of observed with expected counts.
// The workers also take a sequence in pieces, keeping their counting state
// per thread.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "basicstats/services.h"
#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "nonparam/g08/flavours.h"
#include "nonparam/g08/internal.h"

namespace qel {
namespace byval {
namespace {

// Each worker reports a failure by calling fail_row<k>, which picks row k of this table counting
// from 0, so the order of rows matters. Two rows can share ierror 6 because the row is chosen by
// position, not by ierror.
constexpr ValueWorkerFailure kG08ebfFailures[] = {
    {1, " ** On entry, CL is not valid : CL = %1.1s"},
    {2, " ** On entry, N.lt.1 or CL = 'S' or 's' and N.lt.2 : N = %16ld"},
    {3, " ** On entry, MSIZE.le.1 : MSIZE = %16ld"},
    {4, " ** On entry, LAG.lt.1, or CL = S or s and LAG.ge.N :\n    LAG = %16ld and N = %16ld"},
    {5, " ** On entry, LDC.lt.MSIZE :\n    LDC = %16ld  and MSIZE = %16ld"},
    {6, " ** On entry at least one element of X is .lt. 0.0 .\n    All observations must be between 0.0 and 1.0 inclusive."},
    {6, " ** On entry at least one element of X is .gt. 1.0 .\n    All observations must be between 0.0 and 1.0 inclusive."},
    {7, " ** No pairs were found. LAG must be .ge. total n. : LAG = %16ld"},
    // The failure that the checks of g08ebc leave possible carries its report.
    {.ierror = 8,
     .text = " ** The expected value for each cell is less than or equal to 5.0. MSIZE is too\n    large relative to "
             "the number of pairs. MSIZE = %16ld\n    and number of pairs = %16ld  and expected value = %13.5e",
     .code = QE_G08EB_CELL},
};

// The triplets worker reads these rows by position from 0, as with the pairs table. The ierror-5
// pair separates values below 0 from values above 1.
constexpr ValueWorkerFailure kG08ecfFailures[] = {
    {1, " ** On entry, CL is not valid : CL = %1.1s"},
    {2, " ** On entry, N.lt.1 or CL = 'S' or 's' and N.lt.3 : N = %16ld"},
    {3, " ** On entry, MSIZE.le.1 : MSIZE = %16ld"},
    {4, " ** On entry, LDC.lt.MSIZE :\n    LDC = %16ld  and MSIZE = %16ld"},
    {5, " ** On entry, at least one element of X.lt.0.0 .\n    All observations must be between 0.0 and 1.0 inclusive."},
    {5, " ** On entry, at least one element of X.gt.1.0 .\n    All observations must be between 0.0 and 1.0 inclusive."},
    {6, " ** No triplets were found because .lt. 3 observations were provided."},
    // The failure that the checks of g08ecc leave possible carries its report.
    {.ierror = 7,
     .text = " ** The expected value for each cell is less than or equal to 5.0. MSIZE is too\n    large relative to "
             "the number of triplets : MSIZE =%16ld\n    and number of triplets =%16ld and expected value =%13.5e",
     .code = QE_G08EC_CELL},
};

// Rows 8 to 11 arise only once counting has run, after all argument checks pass. Row 11 (fewer
// than one expected) is tested before row 10 (too few gaps).
constexpr ValueWorkerFailure kG08edfFailures[] = {
    {1, " ** On entry, CL is not valid : CL = %1.1s"},
    {2, " ** On entry, N.lt.1 : N = %16ld"},
    {3, " ** On entry, with CL = 'S' or 's' , M.gt.N :\n    M = %16ld  and N = %16ld"},
    {4, " ** On entry, MAXG.lt.1 : MAXG =%16ld"},
    {4, " ** On entry, with CL = 'S' or 's', MAXG.gt.N :\n    MAXG = %16ld  and N = %16ld"},
    {5, " ** On entry, RLO.ge.RUP : RLO = %13.5e and RUP = %13.5e"},
    {5, " ** On entry, TOTLEN.le.0.0 : TOTLEN = %13.5e"},
    {5, " ** On entry, (RUP - RLO).ge.TOTLEN.\n    RLO = %13.5e RUP = %13.5e  and TOTLEN = %13.5e"},
    // The failures that the checks of g08edc leave possible carry its report.
    {.ierror = 6, .text = " ** No gaps were found. Larger N or a wider interval required.", .code = QE_G08ED_GAPS_ZERO},
    {.ierror = 7,
     .text = " ** The expected frequency in class %16ld equals zero.\n    The value of (RUP-RLO)/TOTLEN may be too "
             "close to 0.0 or 1.0.\n    or MAXG is too large relative to the number of gaps found.",
     .code = QE_G08ED_FREQ_ZERO},
    {.ierror = 8, .text = " ** Only %16ld gaps were found but %16ld were requested.", .code = QE_G08ED_GAPS},
    {.ierror = 9, .text = " ** %16ld classes have expected frequenciesless than one.", .code = QE_G08ED_FREQ_LT_ONE},
};

// The 0-based cell of x in [0, 1] among msize: the boundary goes to the
// upper cell and 1 to the last.
std::int64_t cell_of(double x, int msize) {
  // With msize 4, x = 0.5 gives floor(2.0 scaled slightly up) = 2, so 0.5 opens the third cell. x
  // = 1 gives 4, which the next line clamps.
  const double c = std::floor(x * (1.0 + x02ajc()) * msize);
  // Clamping keeps x = 1 inside the grid, at index msize - 1, instead of one past its end.
  return std::min<std::int64_t>(msize - 1, static_cast<std::int64_t>(c));
}

// The chi-square statistic of the counts of an msize^dims grid, each
// expected e times.
double grid_chi(const int *count, int msize, int ldc, int dims, double e) {
  double chi = 0.0;
  const std::int64_t ld = ldc;
  // Cell (i, j) lies at i + ldc*j, so columns are ldc apart and rows ldc - msize beyond msize are
  // never read.
  if (dims == 2) {
    for (int j = 0; j < msize; ++j)
      for (int i = 0; i < msize; ++i) {
        const double d = count[i + ld * j] - e;
        chi += d * d;
      }
  } else {
    for (int k = 0; k < msize; ++k)
      for (int j = 0; j < msize; ++j)
        for (int i = 0; i < msize; ++i) {
          // The third axis strides ldc*ldc, so the grid must hold ldc*ldc*msize ints even though
          // only msize^3 are read.
          const double d = count[i + ld * j + ld * ld * k] - e;
          chi += d * d;
        }
  }
  // Dividing once at the end gives the sum of (count - e)^2 / e. For msize 2, dims 2 and 20
  // counts, e is 5.
  return chi / e;
}

// The statistic of a grid of msize^dims cells holding `total` counts: *ex
// the expected count per cell, and unless it is 0 (nothing counted) chi,
// its degrees of freedom and upper tail.  Returns *ex.
double grid_statistic(const int *count, int msize, int ldc, int dims, std::int64_t total, double *ex, double *chi,
                      double *df, double *p) {
  // The number of cells is msize^dims, for example 3^3 = 27 for triplets with msize 3.
  const double cells = math::pow(static_cast<double>(msize), dims);
  const double e = static_cast<double>(total) / cells;
  *ex = e;
  // With no counts, chi, df and p keep whatever they held. The callers turn e == 0 into their
  // "none found" failure.
  if (e == 0.0) return e;
  *chi = grid_chi(count, msize, ldc, dims, e);
  *df = cells - 1.0;
  // Passed in as 1; its value after the call is not looked at here.
  int tail_fail = 1;
  *p = G01ECF("U", *chi, *df, &tail_fail);
  return e;
}

// Clears the msize^dims counts of a grid of leading dimension ldc.
void clear_grid(int *count, int msize, int ldc, int dims) {
  const std::int64_t ld = ldc;
  // A pair grid is a single layer, while a triplet grid has msize layers spaced ldc*ldc apart.
  const int layers = dims == 2 ? 1 : msize;
  for (int k = 0; k < layers; ++k)
    for (int j = 0; j < msize; ++j) std::fill_n(count + ld * j + ld * ld * k, msize, 0);
}

// Carries the pair count and block position from one piece of a sequence to the next.
struct PairState {
  std::int64_t pairs = 0;
  int position = 0;  // within the current block of 2 lag
};

// Carries up to two leading cells of a triplet across pieces, so a triplet may span a piece
// boundary.
struct TripletState {
  std::int64_t triplets = 0;
  int held = 0;              // cells carried, 0..2
  std::int64_t cells[2] = {};
};

// The 1-based class of the gap now in progress: one more than the number of misses since the last
// hit, capped at maxg.
struct GapState {
  int current_class = 1;
};

template <class T>
T &state() {
  // There is one instance per type per thread, shared by every call on that thread. All pieces of
  // a sequence must therefore come on one thread, and two sequences of the same test must not be
  // interleaved there.
  static thread_local T s;
  return s;
}

}  // namespace

void G08EBF(const char *cl, int n, const double *x, int msize, int lag, int *count, int ldc, double *ex, double *chi,
            double *df, double *p, double *wrk, int *ifail, int /*cl_len*/) {
  ValueWorkerFrame<kG08ebfFailures> frame("G08EBF");
  // The immediately run lambda lets every check leave with a plain return while frame.finish still
  // sets *ifail.
  [&] {
    const char kind = qel_piece_kind(frame, cl);
    // qel_piece_kind gives '\0' for an unknown cl; nothing else is done in that case.
    if (kind == '\0') return;
    const bool single = kind == 'S';
    if (n < 1 || (single && n < 2)) return frame.fail_row<1>(n);
    if (msize <= 1) return frame.fail_row<2>(msize);
    if (lag < 1 || (single && lag >= n)) return frame.fail_row<3>(lag, n);
    if (ldc < msize) return frame.fail_row<4>(ldc, msize);
    PairState &st = state<PairState>();
    // Only a single call or a first piece resets the state and the grid. Middle and last pieces
    // add to what earlier pieces left.
    if (single || kind == 'F') {
      st = PairState{};
      clear_grid(count, msize, ldc, 2);
    }
    // wrk[0..lag-1] holds the first half of the current block, which may
    // have begun in an earlier piece.
    for (int i = 0; i < n; ++i) {
      const double v = x[i];
      // Blocks are 2*lag values long. Their first lag values are only stored; a pair is formed
      // only from the second half.
      if (st.position < lag) {
        wrk[st.position++] = v;
        continue;
      }
      // With lag 2, the values x0 and x1 are stored, then x2 pairs with x0 and x3 with x1.
      // Position reaches 4 and wraps to 0, so x4 and x5 start a new block.
      const double first = wrk[st.position - lag];
      if (first < 0.0 || v < 0.0) return frame.fail_row<5>();
      if (first > 1.0 || v > 1.0) return frame.fail_row<6>();
      // A NaN makes all four outputs NaN and returns with no failure row.
      if (std::isnan(first) || std::isnan(v)) {
        *chi = *df = *p = *ex = std::numeric_limits<double>::quiet_NaN();
        return;
      }
      // The first value gives the row (i) and the second the column (j) of the grid.
      ++count[cell_of(first, msize) + static_cast<std::int64_t>(ldc) * cell_of(v, msize)];
      ++st.pairs;
      if (++st.position == 2 * lag) st.position = 0;
    }
    // Middle and first pieces stop here. Only a single call or a last piece forms the statistic.
    if (!single && kind != 'L') return;
    const double e = grid_statistic(count, msize, ldc, 2, st.pairs, ex, chi, df, p);
    // No pairs at all; this happens when no value ever reached the second half of a block.
    if (e == 0.0) return frame.fail_row<7>(lag);
    // The statistic and p are already set when this is reported.
    if (e <= 5.0) return frame.fail_row<8>(msize, st.pairs, e);
  }();
  *ifail = frame.finish(*ifail);
}

void G08ECF(const char *cl, int n, const double *x, int msize, int *count, int ldc, double *ex, double *chi,
            double *df, double *p, int *ifail, int /*cl_len*/) {
  ValueWorkerFrame<kG08ecfFailures> frame("G08ECF");
  [&] {
    const char kind = qel_piece_kind(frame, cl);
    if (kind == '\0') return;
    const bool single = kind == 'S';
    if (n < 1 || (single && n < 3)) return frame.fail_row<1>(n);
    if (msize <= 1) return frame.fail_row<2>(msize);
    if (ldc < msize) return frame.fail_row<3>(ldc, msize);
    TripletState &st = state<TripletState>();
    if (single || kind == 'F') {
      st = TripletState{};
      clear_grid(count, msize, ldc, 3);
    }
    const std::int64_t ld = ldc;
    for (int i = 0; i < n; ++i) {
      const double v = x[i];
      if (v < 0.0) return frame.fail_row<4>();
      if (v > 1.0) return frame.fail_row<5>();
      if (std::isnan(v)) {
        *chi = *df = *p = *ex = std::numeric_limits<double>::quiet_NaN();
        return;
      }
      const std::int64_t c = cell_of(v, msize);
      // Triplets do not overlap: x0, x1 and x2 form one and x3, x4 and x5 the next. Up to two
      // cells wait in st.cells between values and between pieces.
      if (st.held < 2) {
        st.cells[st.held++] = c;
        continue;
      }
      // The first value gives the row, the second the column, and the third the layer.
      ++count[st.cells[0] + ld * st.cells[1] + ld * ld * c];
      ++st.triplets;
      st.held = 0;
    }
    if (!single && kind != 'L') return;
    const double e = grid_statistic(count, msize, ldc, 3, st.triplets, ex, chi, df, p);
    if (e == 0.0) return frame.fail_row<6>();
    if (e <= 5.0) return frame.fail_row<7>(msize, st.triplets, e);
  }();
  *ifail = frame.finish(*ifail);
}

void G08EDF(const char *cl, int n, const double *x, int m, int maxg, double rlo, double rup, double totlen,
            int *ngaps, int *ncount, double *ex, double *chi, double *df, double *p, int *ifail, int /*cl_len*/) {
  ValueWorkerFrame<kG08edfFailures> frame("G08EDF");
  [&] {
    const char kind = qel_piece_kind(frame, cl);
    if (kind == '\0') return;
    const bool single = kind == 'S';
    if (n < 1) return frame.fail_row<1>(n);
    if (single && m > n) return frame.fail_row<2>(m, n);
    if (maxg <= 1) return frame.fail_row<3>(maxg);
    if (single && maxg > n) return frame.fail_row<4>(maxg, n);
    if (!(rlo < rup)) return frame.fail_row<5>(rlo, rup);
    if (!(totlen > 0.0)) return frame.fail_row<6>(totlen);
    if (!(rup - rlo < totlen)) return frame.fail_row<7>(rlo, rup, totlen);
    GapState &st = state<GapState>();
    if (single || kind == 'F') {
      st = GapState{};
      *ngaps = 0;
      std::fill(ncount, ncount + maxg, 0);
    }
    // Once m gaps are counted (m > 0), later pieces skip counting altogether. With m <= 0 there is
    // no limit.
    if (!(m > 0 && *ngaps >= m)) {
      for (int i = 0; i < n; ++i) {
        const double v = x[i];
        // A value strictly inside (rlo, rup) ends the gap in progress. A value equal to rlo or rup
        // counts as a miss.
        if (v > rlo && v < rup) {
          // Class k counts gaps of k-1 misses. For example, miss, miss, hit adds to class 3, and
          // the first gap is measured from the start of the sequence.
          ++ncount[st.current_class - 1];
          ++*ngaps;
          st.current_class = 1;
          if (m > 0 && *ngaps >= m) break;
        } else if (std::isnan(v)) {
          *chi = *df = *p = std::numeric_limits<double>::quiet_NaN();
          return;
        } else if (st.current_class < maxg) {
          // Once the class reaches maxg, further misses stay in maxg, so the last class counts
          // every gap of maxg-1 or more misses.
          ++st.current_class;
        }
      }
    }
    if (!single && kind != 'L') return;
    const int gaps = *ngaps;
    // *ngaps lives with the caller, not in the thread state, so it adds up across pieces.
    if (gaps == 0) return frame.fail_row<8>();
    const double q = (rup - rlo) / totlen;
    // 1 - q formed from the lengths themselves.
    const double q1 = (totlen - (rup - rlo)) / totlen;
    // These are geometric expectations. With q = 0.5, maxg 3 and 8 gaps, ex is 4 then 2, and the
    // last class takes the whole tail, 8*0.25 = 2, so ex sums to the gap count.
    for (int i = 0; i < maxg - 1; ++i) ex[i] = gaps * q * math::pow(q1, i);
    ex[maxg - 1] = gaps * math::pow(q1, maxg - 1);
    double sum = 0.0;
    int below_one = 0;
    for (int i = 0; i < maxg; ++i) {
      if (ex[i] < 1.0) ++below_one;
      // A class expected zero times adds nothing to chi. If it was still observed, chi is left as
      // the partial sum and the failure is reported.
      if (ex[i] != 0.0) {
        const double d = ncount[i] - ex[i];
        sum += d * d / ex[i];
      } else if (ncount[i] != 0) {
        *chi = sum;
        return frame.fail_row<9>(i + 1);
      }
    }
    *chi = sum;
    *df = maxg - 1;
    // Passed in as 1; its value after the call is not looked at here.
    int tail_fail = 1;
    *p = G01ECF("U", sum, *df, &tail_fail);
    // Small expectations take precedence over too few gaps. Both are reported only after chi, df
    // and p are set.
    if (below_one > 0) return frame.fail_row<11>(below_one);
    if (m > 0 && gaps < m) return frame.fail_row<10>(gaps, m);
  }();
  *ifail = frame.finish(*ifail);
}

}  // namespace byval
}  // namespace qel

using namespace qel;

namespace {

// The first x[i] outside [0, 1] (NaN included), reported; true when none.
bool unit_values(const double *x, int n, QelErrorRecord *fail, const char *routine, const char *constraint) {
  for (int i = 0; i < n; ++i)
    if (!qel_check<QE_REAL_ARRAY_CONS>(x[i] >= 0.0 && x[i] <= 1.0, fail, routine, "x", i, x[i], constraint))
      return false;
  return true;
}

}  // namespace

extern "C" void g08ebc(int n, const double x[], int max_count, int lag, double *chi, double *df, double *p,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g08ebc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{x, "x", n >= 1}, {chi, "chi"}, {df, "df"}, {p, "p"}})) return;
  if (!qel_int_at_least(fail, kName, "n", n, 2, "2")) return;
  if (!qel_check<QE_INT_2>(lag > 0 && lag < n, fail, kName, "lag", lag, "n", n, "1 <= lag < n")) return;
  if (!qel_int_above(fail, kName, "max_count", max_count, 1, "1")) return;
  if (!unit_values(x, n, fail, kName, "0.0 <= x[i] <= 1.0, for i=0,1,...,n-1.")) return;
  const std::int64_t m = max_count;
  // The pairs worker reads only wrk[0..lag-1], but 2*lag doubles are allocated.
  Workspace<double> wrk(2 * static_cast<std::int64_t>(lag));
  if (!wrk) return void(qel_report<QE_ALLOC_FAIL>(fail, kName));
  // The grid is max_count by max_count, with the leading dimension equal to max_count in the call
  // below.
  Workspace<int> count(m * m);
  if (!count) return void(qel_report<QE_ALLOC_FAIL>(fail, kName));
  // The expected count per cell is not returned by this entry point.
  double ex = 0.0;
  int ifail = 1;
  // "S" makes the single call reset the thread state, so earlier piecewise use on this thread does
  // not leak in.
  byval::G08EBF("S", n, x, max_count, lag, count.get(), max_count, &ex, chi, df, p, wrk.get(), &ifail);
  if (qel_ifail_succeeded<byval::kG08ebfFailures>(fail, kName, ifail)) qel_report_success(kName, fail);
}

extern "C" void g08ecc(int n, const double x[], int max_count, double *chi, double *df, double *p,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g08ecc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{x, "x", n >= 1}, {chi, "chi"}, {df, "df"}, {p, "p"}})) return;
  if (!qel_int_at_least(fail, kName, "n", n, 3, "3")) return;
  if (!qel_int_above(fail, kName, "max_count", max_count, 1, "1")) return;
  if (!unit_values(x, n, fail, kName, "0.0 <= x[i] <= 1.0")) return;
  const std::int64_t m = max_count;
  // max_count^3 in 64 bits; a count beyond 2^21 cells per axis cannot be
  // had (Workspace refuses anything above INT_MAX bytes).
  Workspace<int> count(m <= 2097152 ? m * m * m : -1);
  if (!count) return void(qel_report<QE_ALLOC_FAIL>(fail, kName));
  double ex = 0.0;
  int ifail = 1;
  byval::G08ECF("S", n, x, max_count, count.get(), max_count, &ex, chi, df, p, &ifail);
  if (qel_ifail_succeeded<byval::kG08ecfFailures>(fail, kName, ifail)) qel_report_success(kName, fail);
}

extern "C" void g08edc(int n, const double x[], int num_gaps, int max_gap, double lower, double upper, double length,
                       double *chi, double *df, double *p, QelErrorRecord *fail) {
  constexpr const char *kName = "g08edc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{x, "x", n >= 1}, {chi, "chi"}, {df, "df"}, {p, "p"}})) return;
  if (!qel_int_at_least(fail, kName, "n", n, 1, "1")) return;
  if (!qel_int_at_most_arg(fail, kName, "num_gaps", num_gaps, "n", n)) return;
  if (!qel_check<QE_INT_2>(max_gap >= 2 && max_gap <= n, fail, kName, "max_gap", max_gap, "n", n, "1 <= max_gap <= n"))
    return;
  if (!qel_real_above(fail, kName, "length", length, 0.0, "0.0")) return;
  if (!qel_check<QE_2_REAL_ARG_GE>(lower < upper, fail, kName, "lower", lower, "upper", upper, "lower", "upper"))
    return;
  if (!qel_check<QE_3_REAL_ARG_CONS>(upper - lower < length, fail, kName, "lower", lower, "upper", upper, "length",
                                     length, "upper - lower < length"))
    return;
  // One expected and one observed entry per gap class, max_gap of each.
  Workspace<double> ex(max_gap);
  if (!ex) return void(qel_report<QE_ALLOC_FAIL>(fail, kName));
  Workspace<int> ncount(max_gap);
  if (!ncount) return void(qel_report<QE_ALLOC_FAIL>(fail, kName));
  // ngaps starts at 0 and is reset again by the single call. The count found is not returned to
  // the caller.
  int ngaps = 0;
  int ifail = 1;
  byval::G08EDF("S", n, x, num_gaps, max_gap, lower, upper, length, &ngaps, ncount.get(), ex.get(), chi, df, p,
                &ifail);
  if (qel_ifail_succeeded<byval::kG08edfFailures>(fail, kName, ifail)) qel_report_success(kName, fail);
}
