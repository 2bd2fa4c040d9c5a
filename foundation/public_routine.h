// The public side of a routine whose work is done by a by-reference worker:
// the sequence every such routine follows, written once.
//
//   void g05lac(double xmu, double var, int n, double x[], int igen, int iseed[4],
//               QelErrorRecord *fail) {
//     constexpr const char *kName = "g05lac";
//     qel::qel_public_routine<qel::kNormalFailures>(
//         kName, fail, {{x, "x"}, {iseed, "iseed"}}, [&](char *errbuf, int *ifail) {
//           qel::G05LAF(&xmu, &var, &n, x, &igen, iseed, errbuf, kCodedErrorLength, ifail);
//         });
//   }
//
// The frame clears the record's code, checks the arrays (QE_BAD_PARAM for
// the first needed one that is null), then runs `call` with a zeroed coded
// record (kCodedErrorLength characters) and IFAIL 1, the silent soft value.
// A non-zero IFAIL on return is decoded through the worker's rows `Rows`
// into the routine's own message (foundation/worker_frame.h); otherwise
// success is reported.
//
// `call` may make checks of its own and report them (argument checks that
// come before the worker, an allocation that failed): it then returns
// false, and the frame neither decodes nor reports success.  A `call`
// returning void always reaches the worker.
//
// Memory that runs out inside `call` in the C++ runtime (std::bad_alloc)
// is reported as QE_ALLOC_FAIL: no exception leaves the routine.
#pragma once

#include <initializer_list>
#include <new>
#include <type_traits>

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "foundation/worker.h"
#include "foundation/worker_frame.h"

namespace qel {

template <const auto &Rows, class Call>
void qel_public_routine(const char *routine, QelErrorRecord *fail, std::initializer_list<ArrayArgument> arrays,
                        Call &&call) noexcept {
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, routine, arrays)) return;
  QelCodedError errbuf = {};
  int ifail = 1;
  try {
    if constexpr (std::is_same_v<std::invoke_result_t<Call &, char *, int *>, bool>) {
      if (!call(static_cast<char *>(errbuf), &ifail)) return;
    } else {
      call(static_cast<char *>(errbuf), &ifail);
    }
  } catch (const std::bad_alloc &) {
    qel_report<QE_ALLOC_FAIL>(fail, routine);
    return;
  }
  if (ifail != 0) {
    qel_report_worker_failure<Rows>(fail, routine, ifail, errbuf);
    return;
  }
  qel_report_success(routine, fail);
}

}  // namespace qel
