// The public side of the routines that draw from a seeded generator kept by
// the caller: pointer checks, the call of the by-reference worker with the
// silent failure value and a zeroed coded record, the decoding of a worker
// failure into the routine's own message, and the success report.
#ifndef QEL_RANDOM_SEEDED_FRAME_H
#define QEL_RANDOM_SEEDED_FRAME_H

#include <initializer_list>

#include "foundation/report.h"
#include "foundation/worker.h"
#include "foundation/worker_frame.h"

namespace qel {

// A pointer argument that the routine checks, with the name it reports.
struct NamedPointer {
  const void *pointer;
  const char *name;
};

// Runs one seeded routine.  `call(errbuf, &ifail)` calls the worker with the
// coded record (kCodedErrorLength characters) and IFAIL = 1; `Rows` are the
// worker's failures, decoded into the routine's messages.
template <const auto &Rows, class Call>
void qel_seeded_routine(const char *routine, QelErrorRecord *fail, std::initializer_list<NamedPointer> pointers,
                        Call call) {
  qel_clear_record(fail);
  QelCodedError errbuf = {};
  int ifail = 1;
  for (const NamedPointer &p : pointers) {
    if (p.pointer == nullptr) {
      qel_report<QE_BAD_PARAM>(fail, routine, p.name);
      return;
    }
  }
  call(static_cast<char *>(errbuf), &ifail);
  if (ifail != 0) qel_report_worker_failure<Rows>(fail, routine, ifail, errbuf);
  if (fail != nullptr && fail->code == 0) qel_report_success(routine, fail);
}

}  // namespace qel

#endif
