// Run-time lookup in the message table.
#include "foundation/message_table.h"

namespace qel {

const char *qel_message_text(int code) {
  if (code < 0 || code >= kMessageTableSize) return nullptr;
  return kMessageTable[static_cast<std::size_t>(code)];
}

}  // namespace qel
