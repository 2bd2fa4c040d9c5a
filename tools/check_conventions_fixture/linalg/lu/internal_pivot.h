// A second internal header of a topic that has internal.h.
#pragma once

namespace qel {
void F07ADZ(int *n);
}  // namespace qel
