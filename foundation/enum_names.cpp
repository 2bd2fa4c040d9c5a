// The enum-name table and x04mcc, which turns an enum value into its name.
#include <array>
#include <cstring>

#include "foundation/enum_values.h"

namespace qel {
namespace {

struct EnumName {
  const char *name;
  int value;
};

#define QEL_ENUM_VALUE(name, value) EnumName{#name, value},
constexpr EnumName kEnumNames[] = {
#include "foundation/enum_value_list.h"
};
#undef QEL_ENUM_VALUE

constexpr char kUnknown[] = "unknown_enum_value";

}  // namespace
}  // namespace qel

using namespace qel;

extern "C" char *x04mcc(int value, char *buffer) {
  if (buffer == nullptr) return nullptr;  // nowhere to copy the name
  const char *name = kUnknown;
  for (const auto &entry : kEnumNames) {
    if (entry.value == value) {
      name = entry.name;
      break;
    }
  }
  std::memcpy(buffer, name, std::strlen(name) + 1);
  return buffer;
}
