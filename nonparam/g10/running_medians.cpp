// g10cac: compound smoothers of running medians (4253H and 3RSSH), each
// applied to the series and again to its residuals ("twicing").
#include <cmath>
#include <utility>

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "nonparam/g10/qel_g10.h"

namespace {

// The median of three, b kept on ties; *changed set when the value moves.
// The sign tests (c - b)(b - a) >= 0 and (c - b)(c - a) > 0 are made by
// comparison, so that no difference overflows and infinities compare as
// values.  A NaN among the three gives NaN: its rank is unknown, so the
// median is too.  Passes repeated "until nothing changes" then end, since
// NaN only spreads and a NaN that stays NaN is no change.
double median3(double a, double b, double c, bool *changed) {
  double out;
  if (std::isnan(a) || std::isnan(b) || std::isnan(c))
    out = a + b + c;
  else if ((a <= b && b <= c) || (c <= b && b <= a))
    out = b;
  else
    out = (c > a && c > b) || (c < a && c < b) ? a : c;
  if (!(out == b) && !(std::isnan(out) && std::isnan(b))) *changed = true;
  return out;
}

double median3(double a, double b, double c) {
  bool unused = false;
  return median3(a, b, c, &unused);
}

// Running medians of span 4 or 5: the median of z[s..s+span-1] goes to
// z[s+2], every median taken from the values before the pass.
void running_median(double *z, int n, int span) {
  double window[5];
  double before[5];
  for (int k = 0; k < span; ++k) before[k] = z[k];
  for (int s = 0; s + span <= n; ++s) {
    if (s > 0) before[(s - 1) % span] = z[s + span - 1];
    for (int k = 0; k < span; ++k) window[k] = before[k];
    // Insertion sort of the window; a NaN in it leaves the median unknown.
    bool unordered = false;
    for (int k = 0; k < span; ++k) unordered = unordered || std::isnan(window[k]);
    for (int i = 1; i < span; ++i)
      for (int j = i; j > 0 && window[j] < window[j - 1]; --j) std::swap(window[j], window[j - 1]);
    z[s + 2] = unordered ? std::nan("") : span == 5 ? window[2] : (window[1] + window[2]) / 2.0;
  }
}

void end_rule(double *z, int n) {
  z[0] = median3(3.0 * z[1] - 2.0 * z[2], z[0], z[1]);
  z[n - 1] = median3(3.0 * z[n - 2] - 2.0 * z[n - 3], z[n - 1], z[n - 2]);
}

void hanning(double *z, int n) {
  double previous = z[0];
  for (int j = 1; j < n - 1; ++j) {
    const double current = z[j];
    z[j] = (previous + 2.0 * current + z[j + 1]) / 4.0;
    previous = current;
  }
}

bool median3_pass(double *z, int n) {
  bool changed = false;
  double previous = z[0];
  for (int j = 1; j < n - 1; ++j) {
    const double current = z[j];
    z[j] = median3(previous, current, z[j + 1], &changed);
    previous = current;
  }
  return changed;
}

void median3_repeat(double *z, int n) {
  while (median3_pass(z, n)) {
  }
  end_rule(z, n);
}

// Two-point flats that the series rises into and falls out of (or the
// reverse) are split, each half moved by the end-point rule from its side.
// x (n doubles) receives the values before the pass.
bool split_pass(double *z, int n, double *x) {
  for (int i = 0; i < n; ++i) x[i] = z[i];
  const auto at = [&](int i) { return i < 0 ? x[2] : i >= n ? x[n - 3] : x[i]; };
  bool changed = false;
  for (int k = 1; k < n; ++k) {
    if (!(x[k - 1] == x[k])) continue;
    const double left1 = at(k - 2), right1 = at(k + 1);
    if (!((right1 - x[k]) * (x[k - 1] - left1) < 0.0)) continue;
    if (k >= 3) z[k - 1] = median3(3.0 * left1 - 2.0 * at(k - 3), x[k - 1], left1, &changed);
    if (k < n - 2) z[k] = median3(3.0 * right1 - 2.0 * at(k + 2), x[k], right1, &changed);
  }
  return changed;
}

// The compound smoothers; scratch holds n doubles (3RSSH uses it).
void smooth_4253h(double *z, int n, double * /*scratch*/) {
  const double second_last = z[n - 2], last = z[n - 1];
  running_median(z, n, 4);
  z[1] = (z[1] + z[0]) / 2.0;
  // Span 2 recentres the medians of span 4: z[j] becomes the mean of the
  // medians at j and j + 1, the one at n - 1 being the mean of the last two
  // data; the last datum is then restored and the first kept.
  z[n - 1] = (second_last + last) / 2.0;
  for (int j = 1; j <= n - 2; ++j) z[j] = (z[j + 1] + z[j]) / 2.0;
  z[n - 1] = last;
  const double m1 = median3(z[0], z[1], z[2]);
  const double m2 = median3(z[n - 1], z[n - 2], z[n - 3]);
  running_median(z, n, 5);
  z[1] = m1;
  z[n - 2] = m2;
  median3_pass(z, n);
  end_rule(z, n);
  hanning(z, n);
}

void smooth_3rssh(double *z, int n, double *scratch) {
  median3_repeat(z, n);
  if (split_pass(z, n, scratch)) {
    median3_repeat(z, n);
    if (split_pass(z, n, scratch)) median3_repeat(z, n);
  }
  hanning(z, n);
}

}  // namespace

using namespace qel;

extern "C" void g10cac(int smoother, int n, const double y[], double smooth[], double rough[],
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g10cac";
  qel_clear_record(fail);
  if (!qel_enum_in(fail, kName, "smoother", smoother, {Qel_4253H, Qel_3RSSH})) return;
  if (!qel_int_above(fail, kName, "n", n, 6, "6")) return;
  if (!qel_arrays_given(fail, kName, {{y, "y"}, {smooth, "smooth"}, {rough, "rough"}})) return;
  // The value named 4253H selects 3RSSH and the other way round; scripts
  // written against the crossed names rely on it.
  void (*const sequence)(double *, int, double *) = smoother == Qel_4253H ? smooth_3rssh : smooth_4253h;
  // Only the split passes of 3RSSH need a copy of the series.
  Workspace<double> scratch(sequence == smooth_3rssh ? n : 1);
  if (!scratch) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  for (int i = 0; i < n; ++i) smooth[i] = y[i];
  sequence(smooth, n, scratch.get());
  for (int i = 0; i < n; ++i) rough[i] = y[i] - smooth[i];
  sequence(rough, n, scratch.get());
  for (int i = 0; i < n; ++i) {
    smooth[i] += rough[i];
    rough[i] = y[i] - smooth[i];
  }
  qel_report_success(kName, fail);
}
