// The library's own export through which every wrapper reads an argument.
#include "foundation/host/zu_frame.h"

extern "C" __attribute__((visibility("default"))) void *__builtin_Zu_VaArg(void *interp, void **cursor) {
  return __builtin_Zu_VaArg_kernel(interp, cursor);
}
