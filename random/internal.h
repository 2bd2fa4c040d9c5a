// Internal operations of the random number generators.
#pragma once

#include <cmath>
#include <cstdint>

#include "foundation/elementary.h"
#include "random/qel_random.h"
#include "random/services.h"

namespace qel {

// ---- The thread's basic generator.

// Refills the calling thread's batch: reset != 0 steps slots 1..63 on from
// slot 0 by the multiplier; reset = 0 moves every slot 63 steps on.
QelRandomBatch *qel_basic_refill(int reset);
// The calling thread's block, made and seeded at its first use, found
// through the thread-local slot: what g05caz hands out pointers into.
QelRandomState &qel_thread_state_through_slot();
// The same block, remembered by the thread once its first use is over
// (null before), so that a draw finds it with one load.  It holds a plain
// pointer: nothing is destroyed when the thread or the process ends.
inline thread_local QelRandomState *t_seeded_block = nullptr;
inline QelRandomState &qel_thread_state() {
  QelRandomState *st = t_seeded_block;
  return st != nullptr ? *st : qel_thread_state_through_slot();
}
// The next uniform of the stream of st, the calling thread's block: the
// value g05cac would return.
inline double qel_next_uniform(QelRandomState &st) {
  if (st.batch.pos > 62) qel_basic_refill(0);
  return st.batch.items[st.batch.pos++];
}
// The position of the thread's stream as save digits and values (the body
// of g05cfc, given istate + 1 and xstate + 1).
void qel_random_state_get(int digits[8], double values[3]);
// Restores a position (the body of the restore of g05cgc).
void qel_random_state_set(const int digits[8], const double values[3]);

// ---- Reference vectors on the thread's generator.

// Finishing step of the discrete reference vectors: the guide count and the
// offset a in positions 1 and 2, the table at positions b..nr (1-based)
// divided by its last value, and the guide in positions 3..b-1.
void qel_ref_vec_guide(std::int64_t a, int b, double r[], int nr);

// ---- Seeded generators kept by the caller (every argument by reference;
// qel_seeded_uniform: random/services.h).

void qel_seeded_uniform_vector(const int *n, double x[], int *igen, int iseed[4]);
double qel_basic_uniform(int iseed[4]);
void qel_basic_uniform_vector(const int *n, double x[], int iseed[4]);
double qel_wh_uniform(int *igen, int iseed[4]);
void qel_wh_uniform_vector(const int *n, double x[], int *igen, int iseed[4]);
void qel_wh_constants(const int *igen, int consts[8]);
void qel_wh_step(int iseed[4], const int consts[8], double *u);
void qel_basic_seed(const int *seed, int iseed[4]);
void qel_wh_seed_check(int iseed[4], int *igen);
int qel_clock_seed(const int *k);
void qel_wh_seed_clock(int *igen, int iseed[4]);
void qel_seeded_init(int *igen, int iseed[4]);
void qel_seeded_init_clock(int *igen, int iseed[4]);

// ---- Reference vectors of the discrete seeded generators (every argument
// by reference).

// Writes the guide count (position 5), divides the table by its last entry
// and writes the guide, given positions 1 to 4 and the unnormalised
// cumulative values at positions 6 .. NT + 5.
void qel_ref_vector_finish_f(double r[], const int *nr);
// The number k of leading entries of the ascending table t (t[0] is entry
// 1) that are not above u, at most *u_bound; *l = 0 settles u < t[0] first.
int qel_ref_vector_search_f(const int *l, const int *u_bound, const double t[], const double *u);
// Whether a finished vector of length nr can be drawn from without reading
// outside it: table size, offset, guide count and guide entries.
bool qel_ref_vector_sound(const double r[], int nr);
// Draws *n variates from a finished vector, one uniform each; returns 1
// without drawing (x and iseed untouched) when the vector is not sound.
int qel_ref_vector_draw_f(int x[], const int *n, const double r[], const int *nr, int *igen, int iseed[4]);

// ---- Variates on the seeded generators (every argument by reference; the
// generators do not check their arguments, N <= 0 draws nothing).

void qel_normal_variates_f(const double *xmu, const double *var, const int *n, double x[], int *igen,
                           int iseed[4]);
void qel_gamma_variates_f(const double *a, const double *b, const int *n, double x[], int *igen, int iseed[4]);
void qel_chisq_variates_f(const int *df, const int *n, double x[], int *igen, int iseed[4]);
void qel_student_t_variates_f(const int *df, const int *n, double x[], int *igen, int iseed[4]);
void qel_f_variates_f(const int *df1, const int *df2, const int *n, double x[], int *igen, int iseed[4]);
void qel_beta_variates_f(const double *a, const double *b, const int *n, double x[], int *igen, int iseed[4]);
void qel_uniform_real_f(const double *a, const double *b, const int *n, double x[], int *igen, int iseed[4]);
void qel_triangular_f(const double *xmin, const double *xmax, const double *xmed, const int *n, double x[],
                      int *igen, int iseed[4]);
void qel_exponential_f(const double *a, const int *n, double x[], int *igen, int iseed[4]);
void qel_cauchy_f(const double *xmed, const double *semiqr, const int *n, double x[], int *igen, int iseed[4]);
void qel_weibull_f(const double *a, const double *b, const int *n, double x[], int *igen, int iseed[4]);
void qel_logistic_f(const double *a, const double *b, const int *n, double x[], int *igen, int iseed[4]);
void qel_von_mises_f(const double *vk, const int *n, double x[], int *igen, int iseed[4]);

// Above this concentration the von Mises generator draws from its Normal
// limit (mean 0, variance 1/vk): there the rejection method's r - f loses
// about 2e-16 vk of its relative accuracy (2e-8 at 1e8, 3e-4 at 1e12, and
// every attempt is rejected from about 1e17 on), while the Normal limit is
// off by about 1/vk.
inline constexpr double kVonMisesNormalLimit = 1e8;
// Best's method for Gamma(a, 1), a > 1: c = 3a - 0.75, and per attempt
// s = sqrt(c/w) (u - 0.5) and the squeeze bound 1 - 2 s^2 / y.  Above a
// third of the largest double, c overflows and every attempt would be
// rejected: s is then formed from sqrt(3) sqrt(a) (the 0.75 lies far below
// the rounding of 3a) and s^2 / y as s (s / y), so an attempt has its value
// and the method ends.  Below that the values are formed as written.
struct GammaBestShape {
  double b1;  // a - 1
  double c;   // 3a - 0.75
  bool huge;  // c beyond the double range
  double root_c;

  explicit GammaBestShape(double a)
      : b1(a - 1.0), c(3.0 * a - 0.75), huge(std::isinf(c)), root_c(huge ? std::sqrt(3.0) * std::sqrt(a) : 0.0) {}
  double s_of(double u, double w) const {
    return huge ? root_c / std::sqrt(w) * (u - 0.5) : std::sqrt(c / w) * (u - 0.5);
  }
  double squeeze(double s, double y) const { return huge ? 1.0 - 2.0 * s * (s / y) : 1.0 - 2.0 * s * s / y; }
};

// Beta(a, b) with a + b beyond the double range: the spread, about
// 1/sqrt(a + b), lies far below the resolution of the mean a/(a + b), which
// no method reaches (their constants overflow); every variate is the mean,
// 1/(1 + b/a), the limit 0 or 1 when one parameter is infinite and 1/2 when
// both are.  False when a + b is finite.
inline bool qel_beta_at_limit(double a, double b, double *mean) {
  if (std::isfinite(a + b)) return false;
  *mean = std::isinf(a) && std::isinf(b) ? 0.5 : 1.0 / (1.0 + b / a);
  return true;
}

// Jöhnk's ratio u1^(1/a) / (u1^(1/a) + u2^(1/b)) for a pair whose powers
// both underflow: 1/(1 + e^(lw - lv)) from the logarithms lv = ln(u1)/a,
// lw = ln(u2)/b; when those are beyond range as well, the sign of
// a b (lw - lv) = a ln u2 - b ln u1 decides between the limits 0 and 1.
inline double qel_johnk_ratio_from_logs(double a, double b, double u1, double u2) {
  const double lv = math::log(u1) / a, lw = math::log(u2) / b;
  if (std::isfinite(lv) && std::isfinite(lw)) return 1.0 / (1.0 + math::exp(lw - lv));
  const double t = a * math::log(u2) - b * math::log(u1);
  return t > 0 ? 0.0 : (t < 0 ? 1.0 : 0.5);
}

// The gamma method for shape below 1 delivers 0 for a pair whose u1 lies at
// or below its cut q once 1 - q is below this bound.
inline constexpr double kGammaSmallShapeBound = 1e-4;

// ---- Workers of the seeded variate routines: the routine's arguments by
// reference, then IGEN, ISEED, the coded record with its length and IFAIL.

int G05KEF(const double *p, int *igen, int iseed[4], char *errbuf, int errbuf_len, int *ifail);
void G05LAF(const double *xmu, const double *var, const int *n, double x[], int *igen, int iseed[4], char *errbuf,
            int errbuf_len, int *ifail);
void G05LKF(const double *xmu, const double *var, const int *n, double x[], int *igen, int iseed[4], char *errbuf,
            int errbuf_len, int *ifail);
void G05LFF(const double *a, const double *b, const int *n, double x[], int *igen, int iseed[4], char *errbuf,
            int errbuf_len, int *ifail);
void G05LCF(const int *df, const int *n, double x[], int *igen, int iseed[4], char *errbuf, int errbuf_len,
            int *ifail);
void G05LBF(const int *df, const int *n, double x[], int *igen, int iseed[4], char *errbuf, int errbuf_len,
            int *ifail);
void G05LDF(const int *df1, const int *df2, const int *n, double x[], int *igen, int iseed[4], char *errbuf,
            int errbuf_len, int *ifail);
void G05LEF(const double *a, const double *b, const int *n, double x[], int *igen, int iseed[4], char *errbuf,
            int errbuf_len, int *ifail);
void G05LGF(const double *a, const double *b, const int *n, double x[], int *igen, int iseed[4], char *errbuf,
            int errbuf_len, int *ifail);
void G05LHF(const double *xmin, const double *xmax, const double *xmed, const int *n, double x[], int *igen,
            int iseed[4], char *errbuf, int errbuf_len, int *ifail);
void G05LJF(const double *a, const int *n, double x[], int *igen, int iseed[4], char *errbuf, int errbuf_len,
            int *ifail);
void G05LLF(const double *xmed, const double *semiqr, const int *n, double x[], int *igen, int iseed[4],
            char *errbuf, int errbuf_len, int *ifail);
void G05LMF(const double *a, const double *b, const int *n, double x[], int *igen, int iseed[4], char *errbuf,
            int errbuf_len, int *ifail);
void G05LNF(const double *a, const double *b, const int *n, double x[], int *igen, int iseed[4], char *errbuf,
            int errbuf_len, int *ifail);
void G05LPF(const double *vk, const int *n, double x[], int *igen, int iseed[4], char *errbuf, int errbuf_len,
            int *ifail);

// ---- Discrete variates on the seeded generators (every argument by
// reference).  A geometric or logarithmic variate beyond the int range is
// delivered as 2147483647.

void qel_uniform_int_f(const int *a, const int *b, const int *n, int x[], int *igen, int iseed[4]);
void qel_geometric_direct_f(const double *p, const int *n, int x[], int *igen, int iseed[4]);
void qel_geometric_setup_f(const double *p, double r[], const int *nr);
void qel_logarithmic_direct_f(const double *a, const int *n, int x[], int *igen, int iseed[4]);
void qel_logarithmic_setup_f(const double *a, double r[], const int *nr);

void G05MAF(const int *a, const int *b, const int *n, int x[], int *igen, int iseed[4], char *errbuf,
            int errbuf_len, int *ifail);
// IFAIL 7 (beyond the documented failures): a mode-1 call found a vector
// whose stored counts or guide would lead the draw outside it.
void G05MBF(const int *mode, const double *p, const int *n, int x[], int *igen, int iseed[4], double r[],
            const int *nr, char *errbuf, int errbuf_len, int *ifail);
void G05MDF(const int *mode, const double *a, const int *n, int x[], int *igen, int iseed[4], double r[],
            const int *nr, char *errbuf, int errbuf_len, int *ifail);

// One Poisson variate with mean *lambda (0 .. 1073741823).
int qel_poisson_variate_f(const double *lambda, int *igen, int iseed[4]);
void G05MEF(const int *m, const double vlamda[], int x[], int *igen, int iseed[4], char *errbuf, int errbuf_len,
            int *ifail);

// ---- Exponential mixtures and multivariate Normal vectors on the seeded
// generators (every argument by reference).

// The smallest k in 1..NMIX with U < W(k), W ascending with W(NMIX) = 1.
int qel_cumulative_search_f(const int *nmix, const double w[], const double *u);
// N variates of the exponential mixture with means A and cumulative
// weights W (two uniforms each).
void qel_exp_mixture_f(const int *nmix, const double a[], const double w[], const int *n, double x[], int *igen,
                       int iseed[4]);
// R := N + 0.5, the mean and the upper triangular factor of C packed by
// rows; IERR 1 when C is not positive semi-definite to machine precision.
void qel_mvn_chol_setup_f(const int *n, const double xmu[], const double c[], const int *ic, double r[],
                          const int *nr, int *ierr);
// X := the mean + T^T z for N standard Normal variates z.
void qel_mvn_chol_draw_f(double x[], const int *n, const double r[], const int *nr, int *igen, int iseed[4]);

void G05LQF(const int *nmix, const double a[], double wgt[], const int *n, double x[], int *igen, int iseed[4],
            char *errbuf, int errbuf_len, int *ifail);
void G05LZF(const int *mode, const int *n, const double xmu[], const double c[], const int *ic, double x[], int *igen,
            int iseed[4], double r[], const int *nr, char *errbuf, int errbuf_len, int *ifail);

// Binomial, negative binomial and Poisson variates (every argument by
// reference).  The binomial pair is shared with the multinomial generator;
// qel_binomial_minimum is the least vector length of a binomial table.
int qel_binomial_minimum(const double *p, const int *m);
void qel_binomial_setup_f(const double *p, const int *m, double r[], const int *nr);
void qel_binomial_direct_f(const double *p, const int *m, const int *n, int x[], int *igen, int iseed[4]);
void qel_negbin_setup_f(const double *p, const int *m, double r[], const int *nr);
void qel_negbin_direct_f(const double *p, const int *m, const int *n, int x[], int *igen, int iseed[4]);
void qel_poisson_setup_f(const double *lambda, double r[], const int *nr);
void qel_poisson_direct_f(const double *lambda, const int *n, int x[], int *igen, int iseed[4]);
// Beyond the documented failures: a mode-1 call found a corrupt vector
// (G05MJF 7, G05MCF 8, G05MKF 8), or the variates would pass the int range
// (G05MCF 9, G05MKF 7).
void G05MJF(const int *mode, const int *m, const double *p, const int *n, int x[], int *igen, int iseed[4],
            double r[], const int *nr, char *errbuf, int errbuf_len, int *ifail);
void G05MCF(const int *mode, const int *m, const double *p, const int *n, int x[], int *igen, int iseed[4],
            double r[], const int *nr, char *errbuf, int errbuf_len, int *ifail);
void G05MKF(const int *mode, const double *lambda, const int *n, int x[], int *igen, int iseed[4], double r[],
            const int *nr, char *errbuf, int errbuf_len, int *ifail);

// Hypergeometric variates (every argument by reference) and the vector
// length g05mlc assumes.  G05MLF 8 (beyond the documented failures): a
// mode-1 call found a corrupt vector.
void qel_hypergeom_setup_f(const int *ns, const int *np, const int *m, double r[], const int *nr);
void qel_hypergeom_direct_f(const int *ns, const int *np, const int *m, const int *n, int x[], int *igen,
                            int iseed[4]);
int qel_hypergeom_length(int ns, int np, int m);
void G05MLF(const int *mode, const int *ns, const int *np, const int *m, const int *n, int x[], int *igen,
            int iseed[4], double r[], const int *nr, char *errbuf, int errbuf_len, int *ifail);

// Variates of a caller-given distribution (every argument by reference).
// Beyond the documented failures G05MZF refuses a corrupt vector in mode 1
// (10), a cumulative table that is all zero (11) and values past the int
// range (12).
void qel_user_dist_setup_f(const double p[], const int *np, const int *ip1, const int *itype, double r[],
                           const int *nr);
void G05MZF(const int *mode, const double p[], const int *np, const int *ip1, const int *itype, const int *n,
            int x[], int *igen, int iseed[4], double r[], const int *nr, char *errbuf, int errbuf_len, int *ifail);

// Multinomial variates.  qel_binomial_one_f is one binomial variate for the
// uniform *u (p clamped to [0, 1]); qel_multinomial_rest_f fills the
// categories other than J (1-based) given column J, in column-major X.
// qel_int_transpose_copy: b[i*ldb + j] := a[i + j*lda] for i < rows,
// j < cols (note: rows first, unlike qel_transpose_copy).  G05MRF 10
// (beyond the documented failures): a corrupt vector in mode 1.
int qel_binomial_one_f(const int *m, const double *p, const double *u);
void qel_multinomial_rest_f(const int *j, const int *m, const int *k, const double p[], const int *n, int x[],
                            const int *ldx, int *igen, int iseed[4]);
void qel_int_transpose_copy(int rows, int cols, const int *a, int lda, int *b, int ldb);
void G05MRF(const int *mode, const int *m, const int *k, const double p[], const int *n, int x[], const int *ldx,
            int *igen, int iseed[4], double r[], const int *nr, char *errbuf, int errbuf_len, int *ifail);

// Random two-way tables with given totals (every argument by reference; X
// column-major with leading dimension LDX).  IQUERY = 1 asks for the
// length of IWORK in IWORK(1).  G05QDF 9 (beyond the documented failures):
// in mode 1 the totals do not sum to the stored total.
void qel_table_setup_f(const int *nrow, const int *ncol, const int totr[], double r[], const int *nr);
void qel_table_generate_f(const int *nrow, const int *ncol, const int totr[], const int totc[], int x[],
                          const int *ldx, int *igen, int iseed[4], const double r[], int iwork[]);
void G05QDF(const int *iquery, const int *mode, const int *nrow, const int *ncol, const int totr[], const int totc[],
            int x[], const int *ldx, int *igen, int iseed[4], double r[], const int *nr, int iwork[],
            const int *liwork, char *errbuf, int errbuf_len, int *ifail);

// ---- Permutations, samples, ARMA series and random matrices on the
// seeded generators (every argument by reference).

void G05NAF(int index[], const int *n, int *igen, int iseed[4], char *errbuf, int errbuf_len, int *ifail);
void G05NBF(const int ipop[], const int *n, int isampl[], const int *m, int *igen, int iseed[4], char *errbuf,
            int errbuf_len, int *ifail);

// Sets up the ARMA reference vector r of nr elements (at least p + q + 5 +
// max(p, q + 1)) with a start from the stationary distribution; returns 1,
// with *var the partial product of 1 - a(k)^2, when the autoregressive
// part is not stationary.
int qel_arma_setup_f(const double *xmean, const int *ip, const double phi[], const int *iq, const double theta[],
                     const double *avar, double *var, int *igen, int iseed[4], double r[], std::int64_t nr);
// Continues the series kept in a set-up vector r with *n terms.
void qel_arma_generate_f(double r[], const int *n, double x[], int *igen, int iseed[4]);
// NR is formed in 64 bits; a mode-1 call checks the stored header of r
// against it as doubles before converting anything.
void G05PAF(const int *imode, const double *xmean, const int *ip, const double phi[], const int *iq,
            const double theta[], const double *avar, double *var, const int *n, double x[], int *igen,
            int iseed[4], double r[], const std::int64_t *nr, char *errbuf, int errbuf_len, int *ifail);

// SIDE 'L'/'R', INIT 'I'/'N' (either case); WK holds 2 l doubles.
void G05QAF(const char *side, const char *init, const int *m, const int *n, double a[], const int *lda, int *igen,
            int iseed[4], double wk[], char *errbuf, int errbuf_len, int *ifail);
// C := H_n ... H_2 diag(d) H_2 ... H_n (full storage), H_l a random
// reflection of the last l coordinates; WK holds 2n doubles.
void qel_corr_start_matrix_f(const int *n, const double d[], double c[], const int *ldc, int *igen, int iseed[4],
                             double wk[]);
// Rotates a symmetric C (full storage) in planes chosen at random until its
// diagonal is unity within *eps, keeping the eigenvalues; returns 1 when
// that cannot be done.  WK holds n doubles.
int qel_corr_unit_diagonal_f(const int *n, double c[], const int *ldc, const double *eps, int *igen, int iseed[4],
                             double wk[]);
void G05QBF(const int *n, const double d[], double c[], const int *ldc, const double *eps, int *igen, int iseed[4],
            double wk[], char *errbuf, int errbuf_len, int *ifail);

// ---- Shared by the basic generator in both its forms.

// Four 15-bit limbs, limb 0 least significant.
struct Limbs {
  unsigned int l[4];
};

// The value of the limbs as one word, limb k from bit 15k on (wrapping
// modulo 2^64 for limbs beyond 15 bits), and a word's low 60 bits as limbs.
inline constexpr unsigned long long limbs_word(const Limbs &x) {
  using U = unsigned long long;
  return U{x.l[0]} + (U{x.l[1]} << 15) + (U{x.l[2]} << 30) + (U{x.l[3]} << 45);
}
inline constexpr Limbs word_limbs(unsigned long long w) {
  return Limbs{{static_cast<unsigned>(w & 0x7FFF), static_cast<unsigned>((w >> 15) & 0x7FFF),
                static_cast<unsigned>((w >> 30) & 0x7FFF), static_cast<unsigned>((w >> 45) & 0x7FFF)}};
}

// x * m mod 2^60 on words.  This is the generator's limb product: the
// schoolbook product on 15-bit limbs with carries by division by 2^15 is
// the full product modulo 2^60, and a product modulo 2^64 keeps its low 60
// bits; one multiplication takes the place of ten.
inline constexpr unsigned long long word_product(unsigned long long m, unsigned long long x) {
  return (m * x) & ((1ULL << 60) - 1);
}

// x * m mod 2^60 on the limbs.  Limbs of up to 32 bits give what the
// schoolbook steps give, whose sums stay below 2^64 for them.
inline Limbs limb_product(const Limbs &m, const Limbs &x) {
  return word_limbs(word_product(limbs_word(m), limbs_word(x)));
}

// a = 13^13 and a^63 mod 2^60, limb 0 first.
inline constexpr Limbs kMultiplier{{17917, 13895, 19930, 8}};
inline constexpr Limbs kBatchMultiplier{{85, 3703, 6070, 6822}};

// x * 2^-60 for a value x below 2^60, rounded to the nearest double (one
// rounding, of the integer, then an exact scaling), capped at the largest
// double below 1.
inline double word_to_uniform(unsigned long long x) {
  constexpr double kCap = 1.0 - 0x1p-53;
  const double u = static_cast<double>(static_cast<long long>(x)) * 0x1p-60;
  return u > kCap ? kCap : u;
}
inline double limbs_to_uniform(const Limbs &x) { return word_to_uniform(limbs_word(x)); }

// 4s + 2 as limbs, s = |seed| taken exactly.
inline Limbs seed_limbs(int seed) {
  const unsigned long long s = seed < 0 ? 0ULL - static_cast<unsigned long long>(static_cast<long long>(seed))
                                        : static_cast<unsigned long long>(seed);
  return Limbs{{static_cast<unsigned>(4 * (s % 8192) + 2), static_cast<unsigned>((s / 8192) % 32768),
                static_cast<unsigned>((s >> 28) % 32768), static_cast<unsigned>((s >> 43) % 32768)}};
}

}  // namespace qel
