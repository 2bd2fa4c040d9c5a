// Variates of a discrete distribution that the caller tabulates (np
// probabilities or cumulative probabilities for the values ip1, ip1 + 1,
// ...) on the seeded generators, always through a reference vector.
#include <climits>
#include <cmath>
#include <cstdint>

#include "foundation/public_routine.h"
#include "foundation/services.h"
#include "random/discrete_checks.h"
#include "random/discrete_walk.h"
#include "random/internal.h"

namespace qel {

namespace {

// Each row pairs an ifail value (ierror) with the message number that G05MZF passes to
// fail_message. Two rows share ifail 9: 99991 is for a changed np or ip1, and 99990 is for a
// changed itype.
constexpr WorkerFailure kG05mzfFailures[] = {
    qel_n_below_one_row(1, 99999),
    {.ierror = 3,
     .message = 99997,
     .lines = "(' ** On entry, NP .lt. 1: NP = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, np = %s.\nConstraint: np > 0."},
    {.ierror = 4, .message = 99996, .lines = "(' ** On entry, ITYPE .ne. 1 or ITYPE .ne. 2: ITYPE = ',I16,'.')"},
    {.ierror = 5,
     .message = 99995,
     .lines = "(' ** On entry, MODE .lt. 0 or MODE .gt. 2: MODE = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, mode = %s.\nConstraint: 0 <= mode <= 2. "},
    {.ierror = 6,
     .message = 99994,
     .lines = "(' ** On entry, at least one element of the vector P is',' negative.',/,' The first found is at "
              "position I = ',I16,' P(I) = ',E15.7,'.')",
     .code = QE_REAL_ARRAY_ELEM_CONS,
     .text = "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, at least one element of the vector p is negative.\nThe first "
             "found is at position i = %s, p[i-1] = %s."},
    {.ierror = 7,
     .message = 99993,
     .lines = "(' ** On entry, the sum of the elements of P is not one.',/,' The difference from unity in the "
              "summation is: ',E15.7,'.')",
     .code = QE_REAL_ARRAY_SUM,
     .text = "QE_REAL_ARRAY_SUM:\n    On entry, the sum of the elements of p is not one.\nThe difference from unity "
             "in the summation is: %s."},
    {.ierror = 8,
     .message = 99992,
     .lines = "(' ** On entry, ITYPE = 2 and the values in P are not all',/,' in non-descending order.')",
     .code = QE_NOT_INCREASING,
     .text = "QE_NOT_INCREASING:\n    On entry, comp_type = 2 and the values in p are not all\nin non-descending "
             "order."},
    {.ierror = 9,
     .message = 99991,
     .lines = "(' ** NP or IP1 is not the same as when R was set up in a',' previous call',/,'  previous value of NP "
              "= ',I16,' NP = ',I16,/,'  previous value of IP1 = ',I16,' IP1 = ',I16,'.')",
     .code = QE_PREV_CALL,
     .text = "QE_PREV_CALL:\n    np or ip1 is not the same as when r was set up in a previous call.\nPrevious value of "
             "np = %s, np = %s.\nPrevious value of ip1 = %s, ip1 = %s."},
    {.ierror = 9,
     .message = 99990,
     .lines = "(' ** ITYPE is not the same as when R was set up in a',' previous call',/,'  previous value of ITYPE = "
              "',I16,' IT','YPE = ',I16,'.')",
     .code = QE_PREV_CALL,
     .text = "QE_PREV_CALL:\n    comp_type is not the same as when r was set up in a previous call.\nPrevious value "
             "of comp_type = %s, comp_type = %s."},
    qel_short_vector_row(2, 99998),
    // Beyond the documented failures: a corrupt vector in mode 1, a
    // cumulative table that never rises above 0, and values past the int
    // range.
    qel_corrupt_vector_row(10, 99989),
    {.ierror = 11,
     .message = 99988,
     .lines = "(' ** On entry, ITYPE = 2 and the values in P are all zero.')",
     .code = QE_REAL_ARRAY_ELEM_CONS,
     .text = "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, comp_type = 2 and the values in p are all zero."},
    {.ierror = 12,
     .message = 99987,
     .lines = "(' ** IP1 and NP are such that the variates would exceed',/,' integer range.')",
     .code = QE_DIM_INFEASIBLE,
     .text = "QE_DIM_INFEASIBLE:\n    ip1 and np are such that the variates would exceed\ninteger range."},
};

}  // namespace

// Builds the reference vector. The header goes in r[0..3], a cumulative table of nt entries starts
// at r[5], and qel_ref_vector_finish_f then completes the vector within nr entries. G05MZF mode 1
// reads the header back to check that np, ip1 and itype are unchanged.
void qel_user_dist_setup_f(const double p[], const int *np, const int *ip1, const int *itype, double r[],
                           const int *nr) {
  // The table size: up to the last probability above eps, or up to the
  // first cumulative value that reaches 1.
  const double eps = qel_machine_precision();
  int nt = 0;
  // For itype 1, nt is the index of the last probability above eps, and at least 1. For example, p
  // = {0.5, 0.5, 0, 0} gives nt = 2, so the trailing zeros are dropped.
  if (*itype == 1) {
    nt = 1;
    for (int i = 1; i <= *np; ++i)
      if (p[i - 1] > eps) nt = i;
    double sum = 0.0;
    // The running sum makes the table cumulative. Probabilities at or below eps that come before
    // nt are still added in.
    for (int i = 0; i < nt; ++i) {
      sum += p[i];
      r[5 + i] = sum;
    }
  } else {
    // For itype 2, last is the last index whose value is below 1. The table ends one entry later.
    // For example, {0.2, 0.7, 1, 1} gives last = 2 and nt = 3. If every value is below 1, nt = np.
    // If p[0] >= 1, nt = 1.
    int last = 0;
    for (int i = 1; i <= *np; ++i)
      if (p[i - 1] < 1.0) last = i;
    nt = last < *np ? last + 1 : *np;
    for (int i = 0; i < nt; ++i) r[5 + i] = p[i];
  }
  // The 0.5 offsets let truncation recover the integers exactly. For example, np = 4 is stored as
  // 4.5.
  r[0] = *np + 0.5;
  // ip1 and itype share one entry. For example, ip1 = 3 and itype 2 give 3.2. G05MZF takes
  // round(3.2) = 3 for ip1, and round(10 * 0.2) = 2 for itype. With ip1 = -3 and itype 1, the
  // stored value is -2.9, which rounds back to -3 and yields 1.
  r[1] = *ip1 + 0.1 * *itype;
  r[2] = nt + 0.5;
  // ip1 - 1 is computed in double, so ip1 = INT_MIN cannot overflow here. The 0.5 is added away
  // from zero so that truncation gives ip1 - 1 for negative values too.
  const double below = static_cast<double>(*ip1) - 1.0;
  r[3] = below >= 0.0 ? below + 0.5 : below - 0.5;
  qel_ref_vector_finish_f(r, nr);
}

// mode 0 only sets up r, mode 1 draws from an r set up earlier, and mode 2 sets up and draws. The
// argument checks run in a fixed order, and only the first one that fails is reported.
void G05MZF(const int *mode, const double p[], const int *np, const int *ip1, const int *itype, const int *n,
            int x[], int *igen, int iseed[4], double r[], const int *nr, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG05mzfFailures> frame("G05MZF", errbuf, errbuf_len);
  const double eps = qel_machine_precision();
  if (*n < 1) {
    frame.fail_message<99999>(*n);
  } else if (*np < 1) {
    frame.fail_message<99997>(*np);
  } else if (*itype != 1 && *itype != 2) {
    frame.fail_message<99996>(*itype);
  } else if (*mode < 0 || *mode > 2) {
    frame.fail_message<99995>(*mode);
  } else if (*mode == 1) {
    // Compared as doubles: the stored values may be anything.
    const double stored_np = std::trunc(r[0]), stored_ip1 = std::round(r[1]);
    // The negated comparisons also refuse a NaN stored in r.
    if (!(stored_np == *np) || !(stored_ip1 == *ip1)) {
      frame.fail_message<99991>(qel_stored_int(stored_np), *np, qel_stored_int(stored_ip1), *ip1);
    } else {
      // Recovers itype from the tenth that qel_user_dist_setup_f added to ip1.
      const double kind = std::round(10.0 * std::fabs(r[1] - *ip1));
      if (!(kind == *itype)) {
        frame.fail_message<99990>(qel_stored_int(kind), *itype);
      } else if (qel_ref_vector_draw_f(x, n, r, nr, igen, iseed) != 0) {
        frame.fail_message<99989>();
      }
    }
  } else {
    int nt = 0;
    bool refused = false;
    // Each entry must be >= 0. A NaN also fails this test, and the loop stops at the first bad
    // entry. Only entries above eps count towards the sum, which must be within 20 eps of 1.
    if (*itype == 1) {
      int last = 1;
      double sum = 0.0;
      for (int i = 1; i <= *np; ++i) {
        if (!(p[i - 1] >= 0.0)) {
          frame.fail_message<99994>(i, p[i - 1]);
          refused = true;
          break;
        }
        if (p[i - 1] > eps) {
          last = i;
          sum += p[i - 1];
        }
      }
      if (!refused && std::fabs(sum - 1.0) > 20.0 * eps) {
        frame.fail_message<99993>(sum - 1.0);
        refused = true;
      }
      nt = last;
    } else {
      // Each value is compared with prev, the last value below 1. Values that have reached 1 do
      // not move prev.
      double prev = 0.0;
      int last = 0;
      for (int i = 1; i <= *np; ++i) {
        // A NaN is out of order as well.
        if (!(p[i - 1] >= prev)) {
          frame.fail_message<99992>();
          refused = true;
          break;
        }
        if (p[i - 1] < 1.0) {
          last = i;
          prev = p[i - 1];
        }
      }
      nt = last < *np ? last + 1 : *np;
      // If every value is zero, last = np and nt = np, and p[np - 1] = 0 triggers ifail 11.
      if (!refused && !(p[nt - 1] > 0.0)) {
        frame.fail_message<99988>();
        refused = true;
      }
    }
    // A failure has already been recorded, so there is nothing left to do.
    if (refused) {
    } else if (static_cast<std::int64_t>(*ip1) + nt - 1 > INT_MAX || *ip1 == INT_MIN) {
      // The vector keeps ip1 - 1, which must be an int as well.
      frame.fail_message<99987>();
    } else if (*nr < nt + 6) {
      // The message reports nr alongside the minimum length, nt + 6.
      frame.fail_message<99998>(*nr, nt + 6);
    } else {
      // The setup finds nt by the same rules as the checks above, so the table fits in the nr that
      // was just checked. Only mode 2 goes on to draw.
      qel_user_dist_setup_f(p, np, ip1, itype, r, nr);
      if (*mode == 2 && qel_ref_vector_draw_f(x, n, r, nr, igen, iseed) != 0) frame.fail_message<99989>();
    }
  }
  // Turns the recorded failure, if any, into ifail.
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

// Checks comp_type and np before calling the worker. comp_type maps to itype 1, 2 or 3, and G05MZF
// refuses itype 3 with ifail 4.
extern "C" void g05mzc(int mode, const double p[], int np, int ip1, Qel_ComputeKind comp_type, int n, int x[],
                       int igen, int iseed[4], double r[], QelErrorRecord *fail) {
  constexpr const char *kName = "g05mzc";
  qel_public_routine<kG05mzfFailures>(
      kName, fail, {{p, "p"}, {x, "x"}, {iseed, "iseed"}, {r, "r"}}, [&](char *errbuf, int *ifail) {
        if (!qel_enum_in(fail, kName, "comp_type", comp_type, {Qel_Compute_1, Qel_Compute_2, Qel_Compute_3}) ||
            !qel_check<QE_INT>(np >= 1, fail, kName, "np", np, "np > 0"))
          return false;
        const int itype = comp_type - Qel_Compute_1 + 1;
        // Since nt <= np, the worker never asks for more than np + 6 entries. Before clamping, 1.4
        // np + 8 is larger than that for any np >= 1.
        const int nr = qel_clamped_length(1.4 * np + 8.0);
        G05MZF(&mode, p, &np, &ip1, &itype, &n, x, &igen, iseed, r, &nr, errbuf, kCodedErrorLength,
               ifail);
        return true;
      });
}
