// Radix passes of the real and Hermitian transforms.
//
// A pass of radix p and span m works on every group of L = p*m consecutive
// elements; block j of a group is the m elements from j*m, each holding a
// Hermitian sequence in half-complex form.  The real-to-Hermitian pass
// combines the p blocks into one transform of length L,
//   Z_t = sum_j E^(j)_{t mod m} * exp(-2*pi*i*j*t/L),
// and the Hermitian-to-real pass splits one such transform into p blocks,
//   E^(j)_k = exp(-2*pi*i*j*k/L) * sum_q Z_{k+q*m} * exp(-2*pi*i*j*q/p).
// Block b holds E^(sigma(b)): sigma is the identity except for the fused
// radices 4 and 8, whose blocks come in the order that two or three radix-2
// passes would leave them (bit reversal).
//
// Both directions rest on the same short transform of length p with the
// exponent -2*pi*i/p.  The index k of the short transforms runs in three
// sections: k = 0 (real data in the blocks), 0 < k < m/2 (the pair k, m-k
// of every block; each k touches its own elements, so the pass stays in
// place) and k = m/2 for even m (real data again).  The twiddle factors are
// formed once per k, never per group.
#include <cmath>
#include <cstddef>

#include "foundation/trig_reduction.h"
#include "support/fft/internal.h"

namespace qel {

namespace {

using Index = std::ptrdiff_t;

// The twiddle angle is 2*pi*k/L.
constexpr int kMaxOdd = 19;

// ---------------------------------------------------------------------------
// Short transforms z_q = sum_j a_j * exp(-2*pi*i*j*q/p), q = 0 .. p-1, on
// separate real and imaginary parts; sigma(b) is the block order.  Where a
// term is multiplied by -i, the identity -i*(re + i*im) = im - i*re is used.
struct Radix2 {
  static constexpr int kP = 2;
  static constexpr int sigma(int b) { return b; }
  int p() const { return kP; }
  [[gnu::always_inline]] void dft(const double *ar, const double *ai, double *zr, double *zi) const {
    zr[0] = ar[0] + ar[1];
    zi[0] = ai[0] + ai[1];
    zr[1] = ar[0] - ar[1];
    zi[1] = ai[0] - ai[1];
  }
};

struct Radix3 {
  static constexpr int kP = 3;
  static constexpr int sigma(int b) { return b; }
  double s3 = std::sqrt(0.75);  // sin(2*pi/3)
  int p() const { return kP; }
  [[gnu::always_inline]] void dft(const double *ar, const double *ai, double *zr, double *zi) const {
    const double tr = ar[1] + ar[2], ti = ai[1] + ai[2];
    const double dr = s3 * (ar[1] - ar[2]), di = s3 * (ai[1] - ai[2]);
    const double mr = ar[0] - 0.5 * tr, mi = ai[0] - 0.5 * ti;
    zr[0] = ar[0] + tr;
    zi[0] = ai[0] + ti;
    zr[1] = mr + di;
    zi[1] = mi - dr;
    zr[2] = mr - di;
    zi[2] = mi + dr;
  }
};

struct Radix4 {
  static constexpr int kP = 4;
  static constexpr int sigma(int b) { return b == 1 ? 2 : b == 2 ? 1 : b; }
  int p() const { return kP; }
  [[gnu::always_inline]] void dft(const double *ar, const double *ai, double *zr, double *zi) const {
    const double s0r = ar[0] + ar[2], s0i = ai[0] + ai[2];
    const double d0r = ar[0] - ar[2], d0i = ai[0] - ai[2];
    const double s1r = ar[1] + ar[3], s1i = ai[1] + ai[3];
    const double d1r = ar[1] - ar[3], d1i = ai[1] - ai[3];
    zr[0] = s0r + s1r;
    zi[0] = s0i + s1i;
    zr[2] = s0r - s1r;
    zi[2] = s0i - s1i;
    zr[1] = d0r + d1i;
    zi[1] = d0i - d1r;
    zr[3] = d0r - d1i;
    zi[3] = d0i + d1r;
  }
};

struct Radix5 {
  static constexpr int kP = 5;
  static constexpr int sigma(int b) { return b; }
  double r5 = std::sqrt(5.0) / 4.0;  // (cos(2*pi/5) - cos(4*pi/5)) / 2
  double s1 = qel_sin_cos_pi_ratio(2, 5).sin;  // sin(2*pi/5)
  double s2 = qel_sin_cos_pi_ratio(4, 5).sin;  // sin(4*pi/5)
  int p() const { return kP; }
  [[gnu::always_inline]] void dft(const double *ar, const double *ai, double *zr, double *zi) const {
    const double t1r = ar[1] + ar[4], t1i = ai[1] + ai[4];
    const double t2r = ar[2] + ar[3], t2i = ai[2] + ai[3];
    const double d1r = ar[1] - ar[4], d1i = ai[1] - ai[4];
    const double d2r = ar[2] - ar[3], d2i = ai[2] - ai[3];
    const double ur = t1r + t2r, ui = t1i + t2i;
    const double mr = ar[0] - 0.25 * ur, mi = ai[0] - 0.25 * ui;
    const double vr = r5 * (t1r - t2r), vi = r5 * (t1i - t2i);
    // Sine parts: B1 = s1*d1 + s2*d2, B2 = s2*d1 - s1*d2; z_q gets -i*B_q.
    const double b1r = s1 * d1r + s2 * d2r, b1i = s1 * d1i + s2 * d2i;
    const double b2r = s2 * d1r - s1 * d2r, b2i = s2 * d1i - s1 * d2i;
    zr[0] = ar[0] + ur;
    zi[0] = ai[0] + ui;
    const double a1r = mr + vr, a1i = mi + vi;  // cosine part of z_1, z_4
    const double a2r = mr - vr, a2i = mi - vi;  // cosine part of z_2, z_3
    zr[1] = a1r + b1i;
    zi[1] = a1i - b1r;
    zr[4] = a1r - b1i;
    zi[4] = a1i + b1r;
    zr[2] = a2r + b2i;
    zi[2] = a2i - b2r;
    zr[3] = a2r - b2i;
    zi[3] = a2i + b2r;
  }
};

struct Radix8 {
  static constexpr int kP = 8;
  static constexpr int sigma(int b) { return ((b & 1) << 2) | (b & 2) | ((b >> 2) & 1); }
  double h = std::sqrt(0.5);
  int p() const { return kP; }
  [[gnu::always_inline]] void dft(const double *ar, const double *ai, double *zr, double *zi) const {
    // Two transforms of length 4 (even and odd j), then one radix-2 step
    // with the factors exp(-pi*i*q/4).
    double er[4], ei[4], orr[4], oi[4];
    const double xr[4] = {ar[0], ar[2], ar[4], ar[6]}, xi[4] = {ai[0], ai[2], ai[4], ai[6]};
    const double yr[4] = {ar[1], ar[3], ar[5], ar[7]}, yi[4] = {ai[1], ai[3], ai[5], ai[7]};
    Radix4{}.dft(xr, xi, er, ei);
    Radix4{}.dft(yr, yi, orr, oi);
    double wr[4], wi[4];
    wr[0] = orr[0];
    wi[0] = oi[0];
    wr[1] = h * (orr[1] + oi[1]);  // (1 - i)/sqrt(2) * o
    wi[1] = h * (oi[1] - orr[1]);
    wr[2] = oi[2];  // -i * o
    wi[2] = -orr[2];
    wr[3] = h * (oi[3] - orr[3]);  // (-1 - i)/sqrt(2) * o
    wi[3] = -h * (orr[3] + oi[3]);
    for (int q = 0; q < 4; ++q) {
      zr[q] = er[q] + wr[q];
      zi[q] = ei[q] + wi[q];
      zr[q + 4] = er[q] - wr[q];
      zi[q + 4] = ei[q] - wi[q];
    }
  }
};

// Any odd p up to 19, by pair sums and differences:
//   z_q     = b_0 + sum_j (sigma_j*C[j][q] - i*delta_j*S[j][q]),
//   z_{p-q} = b_0 + sum_j (sigma_j*C[j][q] + i*delta_j*S[j][q]),
// sigma_j = b_j + b_{p-j}, delta_j = b_j - b_{p-j}, j, q = 1 .. (p-1)/2,
// C[j][q] = cos(2*pi*j*q/p), S[j][q] = sin(2*pi*j*q/p).
struct RadixOdd {
  static constexpr int sigma(int b) { return b; }
  int odd = 0;
  int hp = 0;
  double cs[(kMaxOdd - 1) / 2 + 1][(kMaxOdd - 1) / 2 + 1] = {};
  double sn[(kMaxOdd - 1) / 2 + 1][(kMaxOdd - 1) / 2 + 1] = {};

  explicit RadixOdd(int p) : odd(p), hp((p - 1) / 2) {
    double c[kMaxOdd], s[kMaxOdd];
    c[0] = 1.0;
    s[0] = 0.0;
    for (int r = 1; r <= hp; ++r) {
      const QelSinCos w = qel_sin_cos_pi_ratio(2 * r, p);  // 2*pi*r/p
      c[r] = w.cos;
      s[r] = w.sin;
      c[p - r] = c[r];
      s[p - r] = -s[r];
    }
    for (int j = 1; j <= hp; ++j)
      for (int q = 1; q <= hp; ++q) {
        cs[j][q] = c[(j * q) % p];
        sn[j][q] = s[(j * q) % p];
      }
  }
  int p() const { return odd; }
  [[gnu::always_inline]] void dft(const double *ar, const double *ai, double *zr, double *zi) const {
    double sr[(kMaxOdd - 1) / 2 + 1], si[(kMaxOdd - 1) / 2 + 1];
    double dr[(kMaxOdd - 1) / 2 + 1], di[(kMaxOdd - 1) / 2 + 1];
    double totr = ar[0], toti = ai[0];
    for (int j = 1; j <= hp; ++j) {
      sr[j] = ar[j] + ar[odd - j];
      si[j] = ai[j] + ai[odd - j];
      dr[j] = ar[j] - ar[odd - j];
      di[j] = ai[j] - ai[odd - j];
      totr += sr[j];
      toti += si[j];
    }
    zr[0] = totr;
    zi[0] = toti;
    for (int q = 1; q <= hp; ++q) {
      double cr = ar[0], ci = ai[0], br = 0.0, bi = 0.0;
      for (int j = 1; j <= hp; ++j) {
        cr += sr[j] * cs[j][q];
        ci += si[j] * cs[j][q];
        br += dr[j] * sn[j][q];
        bi += di[j] * sn[j][q];
      }
      zr[q] = cr + bi;
      zi[q] = ci - br;
      zr[odd - q] = cr - bi;
      zi[odd - q] = ci + br;
    }
  }
};

// cos(j*theta), sin(j*theta) for j = 1 .. p-1 from c = cos(theta), s =
// sin(theta): even multiples by the double-angle formula, odd ones by the
// addition formula (for the general odd pass, repeated multiplication).
template <class K>
void twiddle_powers(const K &kernel, double c, double s, double *wc, double *ws) {
  const int p = kernel.p();
  wc[1] = c;
  ws[1] = s;
  for (int j = 2; j < p; ++j) {
    if (p % 2 == 0 || p <= 5) {
      if (j % 2 == 0) {
        const double hc = wc[j / 2], hs = ws[j / 2];
        wc[j] = hc * hc - hs * hs;
        ws[j] = 2.0 * hc * hs;
        continue;
      }
    }
    wc[j] = wc[j - 1] * c - ws[j - 1] * s;
    ws[j] = wc[j - 1] * s + ws[j - 1] * c;
  }
}

// cos(pi*j/p), sin(pi*j/p), j = 0 .. p-1: the factors of the section k = m/2.
template <class K>
void half_angles(const K &kernel, double *hc, double *hs) {
  const int p = kernel.p();
  hc[0] = 1.0;
  hs[0] = 0.0;
  for (int j = 1; j < p; ++j) {
    const QelSinCos w = qel_sin_cos_pi_ratio(j, p);
    hc[j] = w.cos;
    hs[j] = w.sin;
  }
}

// ---------------------------------------------------------------------------
// Real-to-Hermitian pass

template <class K>
void real_pass(double *x, Index n, Index m, const K &kernel) {
  const int p = kernel.p();
  const Index len = p * m;
  const int direct = (p + 1) / 2;  // outputs q < direct lie in the first half
  double ar[kMaxOdd], ai[kMaxOdd], zr[kMaxOdd], zi[kMaxOdd];

  // k = 0: real inputs, Hermitian outputs Z_{q*m}.
  for (Index g = 0; g < n; g += len) {
    double *y = x + g;
    for (int b = 0; b < p; ++b) {
      ar[K::sigma(b)] = y[b * m];
      ai[b] = 0.0;
    }
    kernel.dft(ar, ai, zr, zi);
    y[0] = zr[0];
    for (int q = 1; 2 * q < p; ++q) {
      y[q * m] = zr[q];
      y[len - q * m] = zi[q];
    }
    if (p % 2 == 0) y[(p / 2) * m] = zr[p / 2];
  }

  // 0 < k < m/2: the pair (k, m-k) of every block.
  double wc[kMaxOdd], ws[kMaxOdd];
  for (Index k = 1; 2 * k < m; ++k) {
    const QelSinCos theta = qel_sin_cos_pi_ratio(2 * k, len);  // 2*pi*k/len
    twiddle_powers(kernel, theta.cos, theta.sin, wc, ws);
    for (Index g = 0; g < n; g += len) {
      double *y = x + g;
      {
        const int j = K::sigma(0);
        ar[j] = y[k];
        ai[j] = y[m - k];
      }
      for (int b = 1; b < p; ++b) {
        const int j = K::sigma(b);
        const double er = y[b * m + k], ei = y[b * m + m - k];
        // exp(-i*j*theta) * E
        ar[j] = wc[j] * er + ws[j] * ei;
        ai[j] = wc[j] * ei - ws[j] * er;
      }
      kernel.dft(ar, ai, zr, zi);
      for (int q = 0; q < direct; ++q) {
        const Index t = k + q * m;
        y[t] = zr[q];
        y[len - t] = zi[q];
      }
      for (int q = direct; q < p; ++q) {
        const Index t = k + q * m;
        y[len - t] = zr[q];
        y[t] = -zi[q];
      }
    }
  }

  // k = m/2: real inputs, outputs Z_{m/2+q*m}, the one for q = (p-1)/2 real
  // when p is odd.
  if (m % 2 == 0) {
    double hc[kMaxOdd], hs[kMaxOdd];
    half_angles(kernel, hc, hs);
    const Index mid = m / 2;
    for (Index g = 0; g < n; g += len) {
      double *y = x + g;
      for (int b = 0; b < p; ++b) {
        const int j = K::sigma(b);
        const double a = y[b * m + mid];
        ar[j] = hc[j] * a;
        ai[j] = -hs[j] * a;
      }
      kernel.dft(ar, ai, zr, zi);
      for (int q = 0; 2 * q + 1 < p; ++q) {
        const Index t = mid + q * m;
        y[t] = zr[q];
        y[len - t] = zi[q];
      }
      if (p % 2 != 0) y[len / 2] = zr[p / 2];
    }
  }
}

// ---------------------------------------------------------------------------
// Hermitian-to-real pass

template <class K>
void hermitian_pass(double *x, Index n, Index m, const K &kernel) {
  const int p = kernel.p();
  const Index len = p * m;
  const int direct = (p + 1) / 2;
  double ar[kMaxOdd], ai[kMaxOdd], zr[kMaxOdd], zi[kMaxOdd];

  // k = 0: Hermitian inputs Z_{q*m}, real outputs.
  for (Index g = 0; g < n; g += len) {
    double *y = x + g;
    zr[0] = y[0];
    zi[0] = 0.0;
    for (int q = 1; 2 * q < p; ++q) {
      zr[q] = zr[p - q] = y[q * m];
      zi[q] = y[len - q * m];
      zi[p - q] = -zi[q];
    }
    if (p % 2 == 0) {
      zr[p / 2] = y[(p / 2) * m];
      zi[p / 2] = 0.0;
    }
    kernel.dft(zr, zi, ar, ai);
    for (int b = 0; b < p; ++b) y[b * m] = ar[K::sigma(b)];
  }

  double wc[kMaxOdd], ws[kMaxOdd];
  for (Index k = 1; 2 * k < m; ++k) {
    const QelSinCos theta = qel_sin_cos_pi_ratio(2 * k, len);  // 2*pi*k/len
    twiddle_powers(kernel, theta.cos, theta.sin, wc, ws);
    for (Index g = 0; g < n; g += len) {
      double *y = x + g;
      for (int q = 0; q < direct; ++q) {
        const Index t = k + q * m;
        zr[q] = y[t];
        zi[q] = y[len - t];
      }
      for (int q = direct; q < p; ++q) {
        const Index t = k + q * m;
        zr[q] = y[len - t];
        zi[q] = -y[t];
      }
      kernel.dft(zr, zi, ar, ai);
      {
        const int j = K::sigma(0);
        y[k] = ar[j];
        y[m - k] = ai[j];
      }
      for (int b = 1; b < p; ++b) {
        const int j = K::sigma(b);
        y[b * m + k] = wc[j] * ar[j] + ws[j] * ai[j];
        y[b * m + m - k] = wc[j] * ai[j] - ws[j] * ar[j];
      }
    }
  }

  if (m % 2 == 0) {
    double hc[kMaxOdd], hs[kMaxOdd];
    half_angles(kernel, hc, hs);
    const Index mid = m / 2;
    for (Index g = 0; g < n; g += len) {
      double *y = x + g;
      for (int q = 0; 2 * q + 1 < p; ++q) {
        const Index t = mid + q * m;
        zr[q] = zr[p - 1 - q] = y[t];
        zi[q] = y[len - t];
        zi[p - 1 - q] = -zi[q];
      }
      if (p % 2 != 0) {
        zr[p / 2] = y[len / 2];
        zi[p / 2] = 0.0;
      }
      kernel.dft(zr, zi, ar, ai);
      // Real part of exp(-pi*i*j/p) * e_j; the imaginary part vanishes.
      for (int b = 0; b < p; ++b) {
        const int j = K::sigma(b);
        y[b * m + mid] = hc[j] * ar[j] + hs[j] * ai[j];
      }
    }
  }
}

}  // namespace

void qel_fft_real_pass2(double x[], int n, int m) { real_pass(x, n, m, Radix2{}); }
void qel_fft_real_pass3(double x[], int n, int m) { real_pass(x, n, m, Radix3{}); }
void qel_fft_real_pass4(double x[], int n, int m) { real_pass(x, n, m, Radix4{}); }
void qel_fft_real_pass5(double x[], int n, int m) { real_pass(x, n, m, Radix5{}); }
void qel_fft_real_pass8(double x[], int n, int m) { real_pass(x, n, m, Radix8{}); }
void qel_fft_real_pass_odd(double x[], int n, int m, int p) { real_pass(x, n, m, RadixOdd(p)); }

void qel_fft_hermitian_pass2(double x[], int n, int m) { hermitian_pass(x, n, m, Radix2{}); }
void qel_fft_hermitian_pass3(double x[], int n, int m) { hermitian_pass(x, n, m, Radix3{}); }
void qel_fft_hermitian_pass4(double x[], int n, int m) { hermitian_pass(x, n, m, Radix4{}); }
void qel_fft_hermitian_pass5(double x[], int n, int m) { hermitian_pass(x, n, m, Radix5{}); }
void qel_fft_hermitian_pass8(double x[], int n, int m) { hermitian_pass(x, n, m, Radix8{}); }
void qel_fft_hermitian_pass_odd(double x[], int n, int m, int p) { hermitian_pass(x, n, m, RadixOdd(p)); }

namespace {

void real_pass_of(double x[], int n, int m, int f) {
  switch (f) {
    case 2: qel_fft_real_pass2(x, n, m); break;
    case 3: qel_fft_real_pass3(x, n, m); break;
    case 4: qel_fft_real_pass4(x, n, m); break;
    case 5: qel_fft_real_pass5(x, n, m); break;
    case 8: qel_fft_real_pass8(x, n, m); break;
    default: qel_fft_real_pass_odd(x, n, m, f); break;
  }
}

void hermitian_pass_of(double x[], int n, int m, int f) {
  switch (f) {
    case 2: qel_fft_hermitian_pass2(x, n, m); break;
    case 3: qel_fft_hermitian_pass3(x, n, m); break;
    case 4: qel_fft_hermitian_pass4(x, n, m); break;
    case 5: qel_fft_hermitian_pass5(x, n, m); break;
    case 8: qel_fft_hermitian_pass8(x, n, m); break;
    default: qel_fft_hermitian_pass_odd(x, n, m, f); break;
  }
}

}  // namespace

void qel_fft_real_passes(double x[], int n, const int pass_factors[]) {
  int m = 1;
  for (int i = 0; i < kFftListSize && pass_factors[i] != 0; ++i) {
    const int f = pass_factors[i];
    if (f == 1) continue;
    real_pass_of(x, n, m, f);
    m *= f;
  }
}

void qel_fft_hermitian_passes(double x[], int n, const int pass_factors[]) {
  int m = n;
  for (int i = 0; i < kFftListSize && pass_factors[i] != 0; ++i) {
    const int f = pass_factors[i];
    if (f == 1) continue;
    m /= f;
    hermitian_pass_of(x, n, m, f);
  }
}

}  // namespace qel
