// The public side that the two rank-regression routines share: the checks
// of the sample sizes and of the storage layout, the column-major copies
// of a row-major x and parvar, the workspace query, the allocation and the
// computing call of the worker, and the report.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "foundation/argument_checks.h"
#include "foundation/public_routine.h"
#include "foundation/workspace.h"
#include "nonparam/g08/internal.h"

namespace qel {

// The arguments that describe the samples and the layout of x and parvar.
struct RankRegressionLayout {
  Qel_StorageOrder order;
  int ns;
  const int *nv;
  int p;
  const double *x;
  int pdx;
  double *parvar;
  int pdparvar;
};

// One call of the worker: mode 1 asks for the workspace (work and iwork
// each of one element), mode 0 computes.
struct RankRegressionCall {
  int mode;
  int *nv;
  int nsum;
  const double *x;
  int nx;
  double *parvar;
  int npvar;
  double *work;
  int lwork;
  int *iwork;
};

// Runs a rank-regression routine named `routine` whose worker has the
// failures `Rows`: `worker(call, errbuf, ifail)` calls it.  With copy_nv
// the worker receives a copy of nv that it may mark.  Every size is formed
// in 64 bits; one that the allocator cannot take (the total of the sample
// sizes included) is reported as QE_ALLOC_FAIL.
template <const auto &Rows, class Worker>
void qel_rank_regression_routine(const char *routine, QelErrorRecord *fail, const RankRegressionLayout &a,
                                 bool copy_nv, std::initializer_list<ArrayArgument> arrays, Worker &&worker) {
  qel_public_routine<Rows>(routine, fail, arrays, [&](char *errbuf, int *ifail) {
    const int ns = a.ns, p = a.p, pdx = a.pdx, pdparvar = a.pdparvar;
    if (!qel_check<QE_INT>(ns >= 1, fail, routine, "ns", ns, "ns >= 1")) return false;
    std::int64_t total = 0;
    for (int i = 0; i < ns; ++i) {
      if (a.nv[i] < 1) {
        qel_report<QE_INT_ARRAY>(fail, routine, "nv", i, a.nv[i], "nv[i] >= 1");
        return false;
      }
      total += a.nv[i];
    }
    if (!qel_check<QE_INT>(p >= 1, fail, routine, "p", p, "p >= 1")) return false;
    // More observations than an int counts is more than any workspace of
    // the allocator holds.
    std::optional<Workspace<int>> nvcopy;
    if (copy_nv) nvcopy.emplace(ns);
    if ((nvcopy && !*nvcopy) || total > INT_MAX) {
      qel_report<QE_ALLOC_FAIL>(fail, routine);
      return false;
    }
    const int nsum = static_cast<int>(total);
    int *nv = const_cast<int *>(a.nv);  // not written unless copied
    if (nvcopy) {
      std::copy(a.nv, a.nv + ns, nvcopy->get());
      nv = nvcopy->get();
    }

    const bool row_major = a.order == Qel_RowMajor;
    std::optional<Workspace<double>> xcopy;
    std::optional<Workspace<double>> buffer;
    RankRegressionCall call{1, nv, nsum, a.x, pdx, a.parvar, pdparvar, nullptr, 1, nullptr};
    if (row_major) {
      if (!qel_check<QE_INT>(pdx >= 1, fail, routine, "pdx", pdx, "pdx > 0")) return false;
      if (!qel_check<QE_INT_2>(pdx >= p, fail, routine, "pdx", pdx, "p", p, "pdx>=p")) return false;
      xcopy.emplace(total * p);
      if (!*xcopy) {
        qel_report<QE_ALLOC_FAIL>(fail, routine);
        return false;
      }
      qel_transpose_copy(p, nsum, a.x, pdx, xcopy->get(), nsum);
      if (!qel_check<QE_INT>(p != INT_MAX, fail, routine, "p", p, "p + 1 > 0")) return false;
      if (!qel_check<QE_INT>(pdparvar >= 1, fail, routine, "pdparvar", pdparvar, "pdparvar > 0")) return false;
      if (!qel_check<QE_INT_2>(pdparvar >= p, fail, routine, "pdparvar", pdparvar, "p", p, "pdparvar>=p"))
        return false;
      buffer.emplace((static_cast<std::int64_t>(p) + 1) * p);
      if (!*buffer) {
        qel_report<QE_ALLOC_FAIL>(fail, routine);
        return false;
      }
      call.x = xcopy->get();
      call.nx = nsum;
      call.parvar = buffer->get();
      call.npvar = p + 1;
    } else if (a.order != Qel_ColMajor) {
      qel_report<QE_BAD_PARAM>(fail, routine, "order");
      return false;
    }

    double length = 0.0;
    int ilength = 0;
    call.work = &length;
    call.iwork = &ilength;
    worker(call, errbuf, ifail);
    if (*ifail != 0) return true;
    // The worker states the sizes exactly (a double holds the 64-bit
    // product); the allocator refuses one beyond its range.
    const std::int64_t lwork = std::max<std::int64_t>(1, static_cast<std::int64_t>(length));
    Workspace<double> work(lwork);
    Workspace<int> iwork(std::max(1, ilength));
    if (!work || !iwork) {
      qel_report<QE_ALLOC_FAIL>(fail, routine);
      return false;
    }
    call.mode = 0;
    call.work = work.get();
    call.lwork = static_cast<int>(lwork);
    call.iwork = iwork.get();
    *ifail = 1;
    worker(call, errbuf, ifail);
    // What the worker left, also after a failure.
    if (row_major) qel_transpose_copy(p + 1, p, buffer->get(), p + 1, a.parvar, pdparvar);
    return true;
  });
}

}  // namespace qel
