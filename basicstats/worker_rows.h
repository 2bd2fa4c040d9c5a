// Row-by-position failures for workers whose two flavours list the same
// failures in the same order, so that one body can serve both frames.
#pragma once

#include <cstddef>

#include "foundation/worker_frame.h"

namespace qel {

// Row `Index` of a by-reference worker's table, named by its message number.
template <std::size_t Index, const auto &Rows, class... V>
void fail_row(RefWorkerFrame<Rows> &frame, const V &...values) {
  frame.template fail<Rows[Index].message>(values...);
}

// Row `Index` of a by-value worker's table.
template <std::size_t Index, const auto &Rows, class... V>
void fail_row(ValueWorkerFrame<Rows> &frame, const V &...values) {
  frame.template fail<Index>(values...);
}

}  // namespace qel
