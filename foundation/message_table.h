// The message table: 727 texts indexed by error code (foundation/error_codes.h).
// Entries 0 to 725 begin with the code's name, a colon and a newline; entry
// 726 is empty.
#pragma once

namespace qel {

inline constexpr int kMessageTableSize = 727;

extern const char *const kMessageTable[kMessageTableSize];

// The table text of `code`, or nullptr for a code outside 0 to 726.
const char *qel_message_text(int code);

}  // namespace qel
