// The one definition of the optional-argument marker.
#pragma once

namespace qel {
inline constexpr int kOptUnsetInt = -11111;
inline constexpr double kOptUnsetReal = -11111.0;
}  // namespace qel
