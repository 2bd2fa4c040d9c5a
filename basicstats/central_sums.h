// The one-pass update of a weighted sample's running mean and central sums
// of squares, cubes and fourth powers.
#pragma once

namespace qel {

// Adds a point at deviation d from the running mean m, with t its weight
// times d and w the total weight including the point, to m, s2, s3, s4.
inline void add_to_central_sums(double d, double t, double w, double &m, double &s2, double &s3, double &s4) {
  const double r = t / w;
  const double q = t * (d - r);
  s4 += q * (d * d - 3.0 * q / w) + r * (6.0 * r * s2 - 4.0 * s3);
  s3 += q * (d - 2.0 * r) - 3.0 * r * s2;
  s2 += q;
  m += r;
}

}  // namespace qel
