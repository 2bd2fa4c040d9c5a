// Variates from the calling thread's basic generator: uniform, exponential,
// Normal (the interval method with a carried uniform), uniform integer,
// random permutation and random sample.
#include <array>
#include <cmath>

#include "foundation/argument_checks.h"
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

}  // namespace

}  // namespace qel

extern "C" {

double g05dac(double a, double b) {
  const double u = g05cac();
  const double lo = a < b ? a : b, hi = a < b ? b : a;
  const double v = (1.0 - u) * lo + u * hi;
  if ((v > lo ? v : lo) >= hi) return hi;
  if (v < lo) return lo;
  return v;
}

double g05dbc(double a) { return -std::fabs(a) * std::log(g05cac()); }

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
  int status = 0;
  int *words = nullptr;
  double *pair = nullptr, *scale = nullptr;
  QelRandomBatch *batch = nullptr;
  g05caz(&status, &words, &pair, &batch, &scale);
  double c = g05cac();
  // The interval from the carried uniform: 1 + the doublings that bring it
  // above one half, at most 40.
  double d = pair[0];
  int i = 1;
  while (d <= 0.5 && i < 40) {
    ++i;
    d += d;
  }
  const double lo = qel::kNormalCuts[static_cast<std::size_t>(i - 1)];
  const double width = qel::kNormalCuts[static_cast<std::size_t>(i)] - lo;
  for (;;) {
    const double x = c * width;
    const double g = x * (lo + x / 2.0);
    // A run of decreasing uniforms below g: odd length accepts.
    double h = g;
    for (;;) {
      const double u1 = g05cac();
      if (h <= u1) {
        const double r = (u1 - h) / (1.0 - h);
        if (r > 0.5) {
          pair[0] = 2.0 * r - 1.0;
          return mean - sd * (x + lo);
        }
        pair[0] = 2.0 * r;
        return mean + sd * (x + lo);
      }
      const double u2 = g05cac();
      if (u1 <= u2) {
        c = (u2 - u1) / (1.0 - u1);
        break;  // reject: a new candidate in the same interval
      }
      h = u2;
    }
  }
}

void g05ehc(int index[], int n, QelErrorRecord *fail) {
  qel::qel_clear_record(fail);
  if (!qel::qel_arrays_given(fail, "g05ehc", {{index, "index", n >= 1}}) ||
      !qel::qel_int_at_least(fail, "G05EHC", "n", n, 1, "1"))
    return;
  for (int i = 2; i <= n; ++i) {
    const double u = g05cac();
    int j = static_cast<int>(u * i) + 1;
    if (j > i) j = i;
    const int t = index[j - 1];
    index[j - 1] = index[i - 1];
    index[i - 1] = t;
  }
  qel::qel_report_success("g05ehc", fail);
}

void g05ejc(const int ia[], int n, int iz[], int m, QelErrorRecord *fail) {
  qel::qel_clear_record(fail);
  if (!qel::qel_arrays_given(fail, "g05ejc", {{ia, "ia", n >= 1}, {iz, "iz", m >= 1}}) ||
      !qel::qel_int_at_least(fail, "g05ejc", "n", n, 1, "1") ||
      !qel::qel_int_at_least(fail, "g05ejc", "m", m, 1, "1") ||
      !qel::qel_int_at_most_arg(fail, "g05ejc", "m", m, "n", n))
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
  qel::qel_report_success("g05ejc", fail);
}

}  // extern "C"
