// The marker spelled again.
#include "optim/services.h"

namespace qel {
namespace {

constexpr double kCopy = -11111.0;  // marker-literal
constexpr int kCopyInt = - 11111;  // marker-literal
constexpr int kOther[] = {-111111, 11111, -11112, 111110};
constexpr double kNear = -11111.5;
const char *kText = "-11111";  // -11111 in a comment
bool unset(double v) { return v == kOptUnsetReal || v == -11111.00; }  // marker-literal

}  // namespace
}  // namespace qel
