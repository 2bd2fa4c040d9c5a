// Double-double arithmetic: a value carried as the unevaluated sum hi + lo
// of two doubles, and the error-free sum and product it is built from.  The
// build keeps multiply-add contraction off (-ffp-contract=off), on which
// the error-free transformations depend.
#pragma once

#include <cmath>

namespace qel {

// An unevaluated sum hi + lo with |lo| <= ulp(hi)/2.
struct DoubleDouble {
  double hi;
  double lo;
};

// a + b = hi + lo exactly, for any finite a and b (Knuth's two-sum).
inline DoubleDouble qel_two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  const double err = (a - (s - bb)) + (b - bb);
  return {s, err};
}

// sum + err += x for a compensated sum: the running sum and the rounding
// errors of its additions (each the two-sum's, exact), whose value is
// sum + err, within about one rounding of the exact sum of the terms
// however many there are.  The running sum is the only chain from one term
// to the next, so the compensation costs no latency.
inline void qel_compensated_add(double &sum, double &err, double x) {
  const DoubleDouble t = qel_two_sum(sum, x);
  sum = t.hi;
  err += t.lo;
}

// A compensated sum (qel_compensated_add).  A sum that is not finite (an
// infinite or NaN term, or overflow) is the value as it stands.
class QelCompensatedSum {
 public:
  void add(double x) { qel_compensated_add(sum_, err_, x); }
  bool finite() const { return std::isfinite(sum_); }
  double value() const { return std::isfinite(sum_) ? sum_ + err_ : sum_; }

 private:
  double sum_ = 0.0;
  double err_ = 0.0;
};

// a * b = hi + lo exactly (Dekker), for |a b| well inside the range.
inline DoubleDouble qel_two_product(double a, double b) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double p = a * b;
  const double ca = kSplitter * a;
  const double ah = ca - (ca - a);
  const double al = a - ah;
  const double cb = kSplitter * b;
  const double bh = cb - (cb - b);
  const double bl = b - bh;
  const double e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
  return {p, e};
}

// a + b for a double-double a and a double b, renormalised: the sum of the
// high parts is exact, so the error is a rounding of the low parts' sum.
inline DoubleDouble qel_dd_add(DoubleDouble a, double b) {
  DoubleDouble s = qel_two_sum(a.hi, b);
  s.lo += a.lo;
  return qel_two_sum(s.hi, s.lo);
}

// a + b in double-double, renormalised.
inline DoubleDouble qel_dd_add(DoubleDouble a, DoubleDouble b) {
  DoubleDouble s = qel_two_sum(a.hi, b.hi);
  s.lo += a.lo + b.lo;
  return qel_two_sum(s.hi, s.lo);
}

// -a.
inline DoubleDouble qel_dd_neg(DoubleDouble a) { return {-a.hi, -a.lo}; }

// Whether both parts are finite (an overflow or a NaN shows in either).
inline bool qel_dd_finite(DoubleDouble a) { return std::isfinite(a.hi) && std::isfinite(a.lo); }

// a + b in double-double, or the plain sum of the high parts (low part 0)
// where either is not finite: an accumulation that overflows, or meets an
// infinity or a NaN, goes on as the plain one would.
inline DoubleDouble qel_dd_add_or_plain(DoubleDouble a, DoubleDouble b) {
  const double plain = a.hi + b.hi;
  if (!std::isfinite(plain)) return {plain, 0.0};
  const DoubleDouble sum = qel_dd_add(a, b);
  return qel_dd_finite(sum) ? sum : DoubleDouble{plain, 0.0};
}

// a / d for a double d != 0, renormalised: the quotient q of the high part
// and the remainder a - q d, formed exactly, give the low part.
inline DoubleDouble qel_dd_div(DoubleDouble a, double d) {
  const double q = a.hi / d;
  const DoubleDouble back = qel_two_product(q, d);
  return qel_two_sum(q, (((a.hi - back.hi) - back.lo) + a.lo) / d);
}

// a * b in double-double, renormalised; relative error about 2^-104.
inline DoubleDouble qel_dd_mul(DoubleDouble a, DoubleDouble b) {
  DoubleDouble p = qel_two_product(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return qel_two_sum(p.hi, p.lo);
}

}  // namespace qel
