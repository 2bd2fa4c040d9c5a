// Simultaneous confidence intervals for the pairwise differences of
// treatment means: g04dbc checks its arguments and hands a column-ordered
// copy of the standard errors to the by-value worker G04DBF, which forms the
// critical value of the chosen method (Tukey's studentized range,
// Bonferroni, Dunn-Sidak, Fisher's least significant difference, Scheffe)
// and the interval and significance of every pair.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "basicstats/services.h"
#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/plain_worker.h"
#include "foundation/report.h"
#include "foundation/worker_frame.h"
#include "foundation/workspace.h"
#include "linalg/qel_f01.h"
#include "multivar/g04/internal.h"

namespace qel {
namespace {

// Each enumerator names the row of kG04dbfFailures at the same position, and fail_row takes that
// position, so the enumerators and the rows below must stay in the same order.
enum : std::size_t {
  kFewTreatments,
  kShortLdc,
  kSmallRdf,
  kBadClevel,
  kBadType,
  kNonPositiveSe,
  kNoStudentizedRange,
};

// The ierror values group the rows: 1 for a bad scalar argument, 2 for a standard error that is
// not positive, 3 for the studentized range failure; the arguments given to fail_row fill each
// row's format fields.
constexpr ValueWorkerFailure kG04dbfFailures[] = {
    {1, " ** On entry, NT .lt. 2: NT = %16ld"},
    {1, " ** On entry, LDC .lt. NT: LDC = %16ld NT = %16ld"},
    {1, " ** On entry, RDF .lt. 1.0: RDF = %13.5e"},
    {1, " ** On entry, CLEVEL .le. 0.0 or .ge. 1.0: CLEVEL = %13.5e"},
    {1, " ** On entry, TYPE is not valid: TYPE = %1.1s"},
    {2, " ** On entry, C(i,j) .le. 0.0: i = %16ld, j = %16ld"},
    // g04dbc checks its arguments and standard errors before the call, so
    // this is the one failure it reports; any other is an internal error.
    {.ierror = 3, .text = " ** Failure in computation of studentized range statistic", .code = QE_STUDENTIZED_STAT},
};

}  // namespace

namespace byval {

// c is read column by column with leading dimension ldc, and only its strictly lower triangle is
// used; the three outputs hold nt(nt-1)/2 pairs, for example 6 when nt is 4.
void G04DBF(const char *type, int nt, const double *treat_means, double rdf, const double *c, int ldc, double clevel,
            double *ci_low, double *ci_high, int *signif_flag, int *ifail, int /*type_len*/) {
  ValueWorkerFrame<kG04dbfFailures> frame("G04DBF");
  // Every return, including success, goes through this lambda, so ifail always ends up holding
  // what frame.finish makes of the failure recorded, if any.
  auto leave = [&] { *ifail = frame.finish(*ifail); };
  // Only the first failing check is recorded; the negated comparisons also reject a NaN rdf or
  // clevel.
  if (nt < 2) frame.fail_row<kFewTreatments>(nt);
  else if (ldc < nt) frame.fail_row<kShortLdc>(ldc, nt);
  else if (!(rdf >= 1.0)) frame.fail_row<kSmallRdf>(rdf);
  else if (!(clevel > 0.0 && clevel < 1.0)) frame.fail_row<kBadClevel>(clevel);
  if (frame.failed()) return leave();

  // The critical value h, for m comparisons.
  const double m = 0.5 * nt * (nt - 1.0);
  // m is the number of pairs, 6 when nt is 4, and the letter in kind picks the method; an unknown
  // letter is caught only by the default case, after the argument checks.
  const char kind = qel_upper_letter(type);
  double h = 0.0;
  int inner = 1;
  switch (kind) {
    case 'T':
      // The studentized-range quantile is divided by sqrt(2) so that h multiplies the standard
      // error of one difference, as for the other methods.
      h = G01FMF(clevel, rdf, nt, &inner) * 0.7071067811865475;
      // Of the quantile routines, only this one has its returned inner flag checked; a value of 2
      // is reported as the studentized-range failure.
      if (inner == 2) {
        frame.fail_row<kNoStudentizedRange>();
        return leave();
      }
      break;
    case 'B':
      // The significance 1 - clevel is split evenly over the m pairs: clevel 0.95 with nt 4 gives
      // 0.05 / 6, about 0.00833.
      h = G01FBF("S", (1.0 - clevel) / m, rdf, &inner);
      break;
    // With clevel 0.95 and m 6, clevel^(1/6) is about 0.99149, so the significance passed is about
    // 0.00851, a little above the Bonferroni share.
    case 'D':
      // Two-tailed confidence level clevel^(1/m), taken as its significance
      // level 1 - clevel^(1/m), formed without cancellation.
      h = G01FBF("S", -math::expm1(math::log(clevel) / m), rdf, &inner);
      break;
    case 'L':
      // The least significant difference uses clevel itself, with no adjustment for the number of
      // pairs.
      h = G01FBF("C", clevel, rdf, &inner);
      break;
    case 'S':
      // The G01FDF value at clevel, with nt - 1 and rdf degrees of freedom, is scaled by nt - 1
      // before the root is taken.
      h = std::sqrt((nt - 1.0) * G01FDF(clevel, nt - 1.0, rdf, &inner));
      break;
    default:
      fail_row_letter<kBadType>(frame, kind);
      return leave();
  }

  // A 64-bit leading dimension keeps j * ld from overflowing int.
  const std::int64_t ld = ldc;
  std::int64_t k = 0;
  // k counts pairs row by row, so pair (i, j) lands at i(i-1)/2 + j: for nt 3 the order is (2,1),
  // (3,1), (3,2) in 1-based numbering.
  for (int i = 1; i < nt; ++i)
    for (int j = 0; j < i; ++j, ++k) {
      const double s = c[i + j * ld];
      // The negated test also rejects NaN; pairs before the failing one already have their outputs
      // written when it returns.
      if (!(s > 0.0)) {
        frame.fail_row<kNonPositiveSe>(i + 1, j + 1);
        return leave();
      }
      // Each difference is the later treatment's mean minus the earlier one's.
      const double d = treat_means[i] - treat_means[j];
      ci_low[k] = d - h * s;
      ci_high[k] = d + h * s;
      // The flag is set exactly when the interval excludes zero, counting a touch as significant:
      // d 3, s 1, h 2.5 gives [0.5, 5.5] and flag 1.
      signif_flag[k] = std::fabs(d) / s >= h ? 1 : 0;
    }
  leave();
}

}  // namespace byval
}  // namespace qel

using namespace qel;

// Here c is row-ordered with row stride tdc, unlike the worker's column order.
extern "C" void g04dbc(Qel_IntervalKind type, int nt, const double treat_means[], double rdf, const double c[],
                       int tdc, double clevel, double ci_low[], double ci_high[], int signif_flag[],
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g04dbc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName,
                        {{treat_means, "treat_means"},
                         {c, "c"},
                         {ci_low, "ci_low"},
                         {ci_high, "ci_high"},
                         {signif_flag, "signif_flag"}}))
    return;
  // The checks run in the worker's order and each returns on its first failure.
  if (!qel_int_at_least(fail, kName, "nt", nt, 2, "2")) return;
  if (!qel_int_at_least_arg(fail, kName, "tdc", tdc, "nt", nt)) return;
  if (!qel_real_at_least(fail, kName, "rdf", rdf, 1.0, "1.0")) return;
  if (!qel_check<QE_REAL>(clevel > 0.0 && clevel < 1.0, fail, kName, "clevel", clevel, "0.0 < clevel < 1.0")) return;
  // Only the five listed kinds pass, so the "S" fallback in the letter choice below is reached
  // only for Scheffe.
  if (!qel_enum_in(fail, kName, "type", type,
                   {Qel_TukeyInterval, Qel_BonferroniInterval, Qel_DunnInterval, Qel_FisherInterval,
                    Qel_ScheffeInterval}))
    return;
  // Every lower-triangle standard error is checked before any output is written, so the worker's
  // own check of them does not fail on a call from here.
  const std::int64_t ld = tdc;
  for (int i = 1; i < nt; ++i)
    for (int j = 0; j < i; ++j)
      if (!qel_check<QE_2D_REAL_ARRAY_CONS>(c[i * ld + j] > 0.0, fail, kName, "c", i, j, c[i * ld + j],
                                            "c[i][j] > 0.0 for i=1,2,...,nt-1;j=0,1,...,i-1"))
        return;

  const std::int64_t nt64 = nt;
  // The nt * nt size is formed in 64 bits so large nt cannot overflow int.
  Workspace<double> work(nt64 * nt64);
  if (!work) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  // Copying the first nt entries of each row drops any tdc - nt padding, leaving a packed nt by nt
  // copy.
  for (std::int64_t i = 0; i < nt64; ++i) std::copy(c + i * ld, c + i * ld + nt, &work[i * nt64]);
  QelErrorRecord local{};
  // f01crc turns the packed row-ordered copy into the column-ordered form the worker reads with
  // leading dimension nt.
  f01crc(work.get(), nt, nt, &local);
  // Every argument has been checked by this point, so any failure here is reported as internal.
  if (local.code != 0) {
    qel_report<QE_INTERNAL_ERROR>(fail, kName);
    return;
  }
  const char *letter = type == Qel_TukeyInterval        ? "T"
                       : type == Qel_BonferroniInterval ? "B"
                       : type == Qel_DunnInterval       ? "D"
                       : type == Qel_FisherInterval     ? "L"
                                                        : "S";
  // The worker receives ifail 1 and returns its outcome in it, which qel_ifail_succeeded
  // translates through the same failure table.
  int ifail = 1;
  byval::G04DBF(letter, nt, treat_means, rdf, work.get(), nt, clevel, ci_low, ci_high, signif_flag, &ifail, 1);
  if (qel_ifail_succeeded<kG04dbfFailures>(fail, kName, ifail)) qel_report_success(kName, fail);
}
