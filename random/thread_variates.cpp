// Variates from the calling thread's basic generator: uniform, exponential,
// Normal (the interval method with a carried uniform), uniform integer,
// random permutation and random sample.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/report.h"
#include "random/internal.h"

namespace qel {

namespace {

// T[k]: the standard Normal quantile of 1 - 2^-(k+1), so that |Z| exceeds
// T[k] with probability 2^-k; interval i = [T[i-1], T[i]] has probability
// 2^-i of the half-line.
constexpr std::array<double, 41> kNormalCuts = {
    0.0,               0.674489750196082, 1.150349380376008, 1.534120544352546, 1.862731867421652,
    2.153874694061456, 2.417559016236505, 2.66006746861746,  2.885634912426757, 3.097269078198785,
    3.297193345691964, 3.487104104114431, 3.668329285121323, 3.841930685501911, 4.008772594168585,
    4.169569323349106, 4.324919040826046, 4.475328424654204, 4.621231001499247, 4.763001034267814,
    4.900964207963193, 5.035405969463927, 5.166578119728753, 5.294704084854598, 5.419983174916868,
    5.54259405780294,  5.662697617459439, 5.780439324478935, 5.895951216739571, 6.009353565530745,
    6.120756285971941, 6.230260137989044, 6.33795775455379,  6.443934526538564, 6.548269367831731,
    6.651035379893011, 6.752300431407015, 6.852127665896068, 6.95057594791675,  7.047700256664409,
    7.14355203435219};

// if_true when the condition holds, else if_false, chosen by a mask rather
// than a branch (which the compiler would otherwise make of a conditional).
double select_without_branch(bool condition, double if_true, double if_false) {
  const std::uint64_t mask = 0 - static_cast<std::uint64_t>(condition);
  return std::bit_cast<double>((std::bit_cast<std::uint64_t>(if_true) & mask) |
                               (std::bit_cast<std::uint64_t>(if_false) & ~mask));
}

// The interval of the next Normal variate from the carried uniform d:
// 1 + the number of doublings that bring d above one half, at most 40.
// For a positive normal d that number is read off d's exponent (one more
// when d is a power of two, which the doublings only bring to 1/2), and
// none are needed from d > 1/2 on, nor for a positive infinity or NaN,
// whose first comparison fails.  The doublings themselves serve zero,
// subnormal and negative values, which only a caller writing the state
// can put in.  The common path has no branch: the interval is a fresh coin
// toss each call.
inline int normal_interval(double d) {
  const auto bits = std::bit_cast<std::uint64_t>(d);
  const int biased = static_cast<int>(bits >> 52);  // the sign bit makes it 2048 or more
  if (biased == 0 || biased >= 2048) {
    int i = 1;
    while (d <= 0.5 && i < 40) {
      ++i;
      d += d;
    }
    return i;
  }
  const int power_of_two = (bits & 0xFFFFFFFFFFFFFull) == 0 ? 1 : 0;
  return std::clamp(1 + 1022 - biased + power_of_two, 1, 40);
}

// One Normal variate by the interval method with the carried uniform,
// taking its uniforms through take(u), which returns false when it has
// none left; the draw is then abandoned (false) with nothing written.
// On success the variate is in result and the uniform to carry into the
// next draw in next_carried.
template <class Take>
bool normal_variate(double carried, double mean, double sd, Take take, double &result, double &next_carried) {
  double c;
  if (!take(c)) return false;
  const int i = normal_interval(carried);
  const double lo = kNormalCuts[static_cast<std::size_t>(i - 1)];
  const double width = kNormalCuts[static_cast<std::size_t>(i)] - lo;
  for (;;) {
    const double x = c * width;
    const double g = x * (lo + x / 2.0);
    // A run of decreasing uniforms below g: odd length accepts.
    double h = g;
    for (;;) {
      double u1;
      if (!take(u1)) return false;
      if (h <= u1) {
        // The fresh uniform r carries the sign (r above one half: minus)
        // and, doubled into (0, 1], the next draw's interval.  Both are
        // selected without a branch: the sign is a coin toss no predictor
        // can learn.
        const double r = (u1 - h) / (1.0 - h);
        const bool minus = r > 0.5;
        const double twice = 2.0 * r;
        next_carried = select_without_branch(minus, twice - 1.0, twice);
        const double step = sd * (x + lo);
        result = select_without_branch(minus, mean - step, mean + step);
        return true;
      }
      double u2;
      if (!take(u2)) return false;
      if (u1 <= u2) {
        c = (u2 - u1) / (1.0 - u1);
        break;  // reject: a new candidate in the same interval
      }
      h = u2;
    }
  }
}

// A Normal variate of the thread's stream for a draw that outruns the
// batch: the same draw from the same position, refilling on the way, so
// that it takes the same uniforms.  Kept out of line, so that the draw
// from the batch holds its values in registers.
[[gnu::noinline]] double normal_variate_with_refills(QelRandomState &st, double mean, double sd) {
  double result = 0.0;
  double carried = 0.0;
  const auto with_refills = [&st](double &u) {
    u = qel_next_uniform(st);
    return true;
  };
  normal_variate(st.pair[0], mean, sd, with_refills, result, carried);
  st.pair[0] = carried;
  return result;
}

}  // namespace

}  // namespace qel

using namespace qel;

extern "C" {

double g05dac(double a, double b) {
  const double u = g05cac();
  const double lo = a < b ? a : b, hi = a < b ? b : a;
  const double v = (1.0 - u) * lo + u * hi;
  if ((v > lo ? v : lo) >= hi) return hi;
  if (v < lo) return lo;
  return v;
}

double g05dbc(double a) { return -std::fabs(a) * math::log(g05cac()); }

int g05dyc(int i, int j) {
  const int lo = i < j ? i : j, hi = i < j ? j : i;
  const double u = g05cac();
  // The width |j - i| + 1 (up to 2^32) is formed in floating point.
  const double width = std::fabs(static_cast<double>(j) - static_cast<double>(i)) + 1.0;
  const double t = lo + u * width;
  const double k = std::floor(t);
  if (k >= hi) return hi;
  if (k < lo) return lo;
  return static_cast<int>(k);
}

double g05ddc(double mean, double sd) {
  QelRandomState &st = qel_thread_state();
  double result = 0.0;
  double carried = 0.0;
  // Straight from the batch as long as it lasts; the position is written
  // back only when the variate is complete.
  const double *items = st.batch.items;
  int pos = st.batch.pos;
  const auto from_batch = [&items, &pos](double &u) {
    if (pos > 62) return false;
    u = items[pos++];
    return true;
  };
  if (!normal_variate(st.pair[0], mean, sd, from_batch, result, carried))
    return normal_variate_with_refills(st, mean, sd);
  st.batch.pos = pos;
  st.pair[0] = carried;
  return result;
}

void g05ehc(int index[], int n, QelErrorRecord *fail) {
  constexpr const char *kName = "g05ehc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{index, "index", n >= 1}}) ||
      !qel_int_at_least(fail, "G05EHC", "n", n, 1, "1"))
    return;
  for (int i = 2; i <= n; ++i) {
    const double u = g05cac();
    int j = static_cast<int>(u * i) + 1;
    if (j > i) j = i;
    const int t = index[j - 1];
    index[j - 1] = index[i - 1];
    index[i - 1] = t;
  }
  qel_report_success(kName, fail);
}

void g05ejc(const int ia[], int n, int iz[], int m, QelErrorRecord *fail) {
  constexpr const char *kName = "g05ejc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{ia, "ia", n >= 1}, {iz, "iz", m >= 1}}) ||
      !qel_int_at_least(fail, kName, "n", n, 1, "1") ||
      !qel_int_at_least(fail, kName, "m", m, 1, "1") ||
      !qel_int_at_most_arg(fail, kName, "m", m, "n", n))
    return;
  double need = m, left = n;
  int chosen = 0;
  for (int k = 0; k < n; ++k) {
    const double u = g05cac();
    if (u * left <= need) {
      iz[chosen++] = ia[k];
      need -= 1.0;
    }
    left -= 1.0;
  }
  qel_report_success(kName, fail);
}

}  // extern "C"
