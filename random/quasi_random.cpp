// Quasi-random sequences in the unit cube: Sobol (direction numbers of
// Bratley and Fox), Niederreiter in base 2 (generator matrices from
// irreducible polynomials over GF(2)) and Faure (Gray-code order in a
// prime base).  One point per call; the caller's record keeps the state.
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "random/qel_random.h"

namespace qel {

namespace {

// The record's tag names the generator that set it up, and each continue call checks it first;
// kFaureFinished marks a Faure record whose tables were freed, so a later continue call is refused
// rather than reading them.
constexpr int kSobolTag = 1890;
constexpr int kNiedTag = 1888;
constexpr int kFaureTag = 2001;
constexpr int kFaureFinished = 12001;

constexpr int kMaxDim = 40;
// Sobol: 29 direction columns, denominator 2^29.
constexpr int kSobolColumns = 29;
// Sobol points are integers below 2^29 that are divided by this value on output, so every
// coordinate lies in [0, 1).
constexpr int kSobolDenominator = 1 << 29;

// Primitive polynomials of dimensions 2 to 40 (bit k the coefficient of
// x^k) and their initial direction numbers.
constexpr int kSobolPoly[kMaxDim + 1] = {0,   1,   3,   7,   11,  13,  19,  25,  37,  59,  47,  61,  55,  41,
                                         67,  97,  91,  109, 103, 115, 131, 193, 137, 145, 143, 241, 157, 185,
                                         167, 229, 171, 213, 191, 253, 203, 211, 239, 247, 285, 369, 299};
// The row is indexed by dimension, and only its first m entries are read, where m is the degree of
// kSobolPoly for that dimension; later entries in a row are not used.
constexpr int kSobolInitial[kMaxDim + 1][8] = {
    {},
    {},
    {1},
    {1, 1},
    {1, 3, 7},
    {1, 1, 5},
    {1, 3, 1, 1},
    {1, 1, 3, 7},
    {1, 3, 3, 9, 9},
    {1, 3, 7, 13, 3},
    {1, 1, 5, 11, 27},
    {1, 3, 5, 1, 15},
    {1, 1, 7, 3, 29},
    {1, 3, 7, 7, 21},
    {1, 1, 1, 9, 23, 37},
    {1, 3, 3, 5, 19, 33},
    {1, 1, 3, 13, 11, 7},
    {1, 1, 7, 13, 25, 5},
    {1, 3, 5, 11, 7, 11},
    {1, 1, 1, 3, 13, 39},
    {1, 3, 1, 15, 17, 63, 13},
    {1, 1, 5, 5, 1, 27, 33},
    {1, 3, 3, 3, 25, 17, 115},
    {1, 1, 3, 15, 29, 15, 41},
    {1, 3, 1, 7, 3, 23, 79},
    {1, 3, 7, 9, 31, 29, 17},
    {1, 1, 5, 13, 11, 3, 29},
    {1, 3, 1, 9, 5, 21, 119},
    {1, 1, 3, 1, 23, 13, 75},
    {1, 3, 3, 11, 27, 31, 73},
    {1, 1, 7, 7, 19, 25, 105},
    {1, 3, 5, 5, 21, 9, 7},
    {1, 1, 1, 15, 5, 49, 59},
    {1, 1, 1, 1, 1, 33, 65},
    {1, 3, 5, 15, 17, 19, 21},
    {1, 1, 7, 11, 13, 29, 3},
    {1, 3, 7, 5, 7, 11, 113},
    {1, 1, 5, 3, 15, 19, 61},
    {1, 3, 1, 1, 9, 27, 89, 7},
    {1, 1, 3, 7, 31, 15, 45, 23},
    {1, 3, 3, 9, 9, 25, 107, 39},
};

// Niederreiter: 30 bits, points below 2^29 - 1.
constexpr int kNiedBits = 30;
// A Niederreiter set-up refuses a skip at or above this value, and generation stops once the
// counter reaches it.
constexpr int kNiedLimit = (1 << 29) - 1;
constexpr int kNiedMaxDegree = 7;
// This caps the degree of the polynomial powers that nied_columns forms, so that the bit mask and
// the recurrence buffer stay within range.
constexpr int kNiedMaxProduct = 50;

// Returns the index of the highest set bit, which is the polynomial degree, and -1 for zero; for
// example degree_of(11) is 3.
int degree_of(unsigned long long p) {
  int d = -1;
  while (p != 0) {
    p >>= 1;
    ++d;
  }
  return d;
}

// Counts the low-order 1 bits, for example 11 (binary 1011) gives 2; the Gray codes of c and c + 1
// differ in exactly that bit.
int trailing_ones(int c) {
  int l = 0;
  while ((c & 1) != 0) {
    c >>= 1;
    ++l;
  }
  return l;
}

// How a generator call ended; the public routine maps each to its report.
enum class QuasiStatus {
  kDone,
  kNotInitialised,  // the state was not set up for this generator
  kSkipTooLarge,    // the skip passes the generator's period
  kExhausted,       // the period is used up (Faure: its base leaves too few digits)
  kInternal,        // a table could not be had or formed; reported as an internal error
};

// ---- Sobol

QuasiStatus quasi_sobol(bool init, int idim, double quasi[], QelQuasiRandomState *gf, int iskip) {
  // Maps a 1-based dimension i and column r onto direction[r - 1][i - 1].
  auto v = [gf](int i, int r) -> int & { return gf->direction[r - 1][i - 1]; };
  if (init) {
    gf->tag = kSobolTag;
    // After the shift below, column r of dimension 1 becomes 2^(29 - r).
    for (int r = 1; r <= kSobolColumns; ++r) v(1, r) = 1;
    for (int i = 2; i <= idim; ++i) {
      const int poly = kSobolPoly[i];
      const int m = degree_of(static_cast<unsigned>(poly));
      bool incl[9] = {};
      // incl[k] is bit m - k of the polynomial, so incl[m] is its constant term.
      for (int k = 1; k <= m; ++k) incl[k] = ((poly >> (m - k)) & 1) != 0;
      for (int r = 1; r <= m; ++r) v(i, r) = kSobolInitial[i][r - 1];
      for (int r = m + 1; r <= kSobolColumns; ++r) {
        // The recurrence is v(r) = v(r - m) XOR the sum of (v(r - k) << k) over each k with
        // incl[k] set. For dimension 3 (poly 7, m = 2, both incl set): v(3) = 1 ^ (1 << 1) ^ (1 <<
        // 2) = 7.
        int value = v(i, r - m);
        for (int k = 1; k <= m; ++k)
          if (incl[k]) value ^= v(i, r - k) << k;
        v(i, r) = value;
      }
    }
    // Column r is scaled by 2^(29 - r), so column 29 stays as it is and every column becomes a
    // fraction over 2^29.
    for (int r = kSobolColumns - 1; r >= 1; --r)
      for (int i = 1; i <= idim; ++i) v(i, r) <<= kSobolColumns - r;
    gf->denominator = kSobolDenominator;
    gf->counter = 0;
    std::memset(gf->point, 0, sizeof gf->point);
    // Skipping n points XORs column 1 + (trailing ones of c) into the
    // point for c = 0 .. n-1, which leaves the columns of the set bits of
    // the Gray code of n.  The point whose column would be the thirtieth,
    // never built, ends the sequence: a skip past it is refused.
    if (iskip > (1 << kSobolColumns) - 1) return QuasiStatus::kSkipTooLarge;
    // For example iskip = 5 gives gray = 5 ^ 2 = 7, so columns 1, 2 and 3 are XORed in.
    const unsigned gray = static_cast<unsigned>(iskip) ^ (static_cast<unsigned>(iskip) >> 1);
    for (int r = 1; r <= kSobolColumns; ++r)
      if ((gray >> (r - 1)) & 1u)
        for (int i = 1; i <= idim; ++i) gf->point[i - 1] ^= v(i, r);
    // The next continue call steps from Gray(iskip) to Gray(iskip + 1), so its output is point
    // number iskip + 1; the all-zero start is not output for iskip = 0.
    gf->counter = iskip;
    return QuasiStatus::kDone;
  }
  if (gf->tag != kSobolTag) return QuasiStatus::kNotInitialised;
  const int l = 1 + trailing_ones(gf->counter);
  // This happens when the counter has 29 trailing ones, that is 2^29 - 1, which would need a
  // thirtieth column.
  if (l > kSobolColumns) return QuasiStatus::kExhausted;
  for (int i = 1; i <= idim; ++i) {
    gf->point[i - 1] ^= v(i, l);
    quasi[i - 1] = gf->point[i - 1] / static_cast<double>(kSobolDenominator);
  }
  ++gf->counter;
  return QuasiStatus::kDone;
}

// ---- Niederreiter in base 2

// Polynomials over GF(2) as bit masks.
unsigned long long gf2_mod(unsigned long long a, unsigned long long b) {
  const int db = degree_of(b);
  // Each pass cancels the top term of a with a shifted copy of b until deg a < deg b. For example,
  // 7 mod 3: 7 ^ (3 << 1) = 1, whose degree 0 is below 1, so the result is 1.
  for (int da = degree_of(a); da >= db; da = degree_of(a)) a ^= b << (da - db);
  return a;
}

bool gf2_irreducible(unsigned p) {
  const int d = degree_of(p);
  if (d < 1) return false;
  // The candidate divisor q runs over every polynomial of degree 1 up to d/2. For p = 7, the
  // divisors 2 and 3 both leave remainder 1, so 7 is irreducible.
  for (unsigned q = 2; degree_of(q) <= d / 2; ++q)
    if (gf2_mod(p, q) == 0) return false;
  return true;
}

// The generator columns c(i, r) of dimension i into direction[r][i - 1].
QuasiStatus nied_columns(int i, unsigned poly, QelQuasiRandomState *gf) {
  const int e = degree_of(poly);
  // b is multiplied by poly at the start of each block of e rows, so block t works with
  // poly^(t+1).
  unsigned long long b = 1;
  int v[kNiedBits + kNiedMaxDegree + 1] = {};
  int bits[kNiedBits][kNiedBits] = {};
  for (int j = 0; j < kNiedBits; ++j) {
    if (j % e == 0) {
      // k is the degree of b before the product, which is e times the block number.
      const int k = degree_of(b);
      // b := b times the polynomial over GF(2).
      unsigned long long product = 0;
      for (int t = 0; t <= e; ++t)
        if ((poly >> t) & 1u) product ^= b << t;
      b = product;
      const int m = degree_of(b);
      if (m > kNiedMaxProduct) return QuasiStatus::kInternal;
      // The seed of the recurrence is k zeros followed by ones up to index m - 1.
      for (int r = 0; r < k; ++r) v[r] = 0;
      for (int r = k; r < m; ++r) v[r] = 1;
      // This is a linear recurrence mod 2 on the coefficients of b: v[m + s] is the XOR over t < m
      // of bit t of b AND v[s + t]. It fills v up to index kNiedBits + kNiedMaxDegree.
      for (int s = 0; s <= kNiedBits + kNiedMaxDegree - m; ++s) {
        int term = 0;
        for (int t = 0; t < m; ++t) term ^= static_cast<int>((b >> t) & 1u) & v[s + t];
        v[m + s] = term;
      }
    }
    // Row j copies v starting at the offset j mod e within its block.
    for (int r = 0; r < kNiedBits; ++r) bits[j][r] = v[r + j % e];
  }
  for (int r = 0; r < kNiedBits; ++r) {
    int c = 0;
    for (int j = 0; j < kNiedBits; ++j)
      if (bits[j][r] != 0) c |= 1 << (kNiedBits - 1 - j);
    gf->direction[r][i - 1] = c;
  }
  return QuasiStatus::kDone;
}

QuasiStatus quasi_nied(bool init, int idim, double quasi[], QelQuasiRandomState *gf, int iskip) {
  if (init) {
    gf->tag = kNiedTag;
    if (iskip >= kNiedLimit) return QuasiStatus::kSkipTooLarge;
    unsigned poly = 1;
    for (int i = 1; i <= idim; ++i) {
      // Dimensions take the irreducible polynomials above 1 in order: 2, 3, 7, 11, 13 and so on.
      do ++poly;
      while (!gf2_irreducible(poly));
      const QuasiStatus status = nied_columns(i, poly, gf);
      if (status != QuasiStatus::kDone) return status;
    }
    const unsigned gray = static_cast<unsigned>(iskip) ^ (static_cast<unsigned>(iskip) >> 1);
    for (int i = 0; i < idim; ++i) {
      int point = 0;
      for (int r = 0; r < kNiedBits; ++r)
        if ((gray >> r) & 1u) point ^= gf->direction[r][i];
      gf->point[i] = point;
    }
    gf->counter = iskip;
    return QuasiStatus::kDone;
  }
  if (gf->tag != kNiedTag) return QuasiStatus::kNotInitialised;
  // Unlike Sobol, the current point is output before the step, so the first call after set-up
  // returns Gray(iskip) itself, which is the origin when iskip is 0. The output is scaled by
  // 2^-30.
  for (int i = 0; i < idim; ++i) quasi[i] = std::ldexp(static_cast<double>(gf->point[i]), -kNiedBits);
  // This test comes after quasi has been written.
  if (gf->counter >= kNiedLimit) return QuasiStatus::kExhausted;
  // This is a 0-based column: the Gray codes of the counter and the counter + 1 differ in bit r.
  const int r = trailing_ones(gf->counter);
  for (int i = 0; i < idim; ++i) gf->point[i] ^= gf->direction[r][i];
  ++gf->counter;
  return QuasiStatus::kDone;
}

// ---- Faure

void faure_free(QelQuasiRandomState *gf) {
  int **tables[] = {&gf->faure_add,  &gf->faure_diff,   &gf->faure_gray,   &gf->faure_count, &gf->faure_digit,
                    &gf->faure_succ, &gf->faure_matrix, &gf->faure_weight, &gf->faure_numer};
  for (int **t : tables) {
    void *p = *t;
    x04bdc(&p);
    *t = nullptr;
  }
  // faure_point only aliases faure_numer, so it is cleared here without being freed separately.
  gf->faure_point = nullptr;
}

// A zeroed table of the caller's record, from the library's allocator; the
// record holds it until the routine's finishing call frees it.
int *zeroed(std::int64_t count) {
  // release hands the table to the record; a table that could not be had shows up as null, which
  // the set-up tests.
  Workspace<int> table(count);
  if (table) std::memset(table.get(), 0, static_cast<std::size_t>(count) * sizeof(int));
  return table.release();
}

QuasiStatus quasi_faure(bool init, int idim, double quasi[], QelQuasiRandomState *gf) {
  if (init) {
    // Zeroing the record leaves every table pointer null before any allocation is made.
    std::memset(gf, 0, sizeof *gf);
    gf->tag = kFaureTag;
    int q = idim;
    // The base is idim itself for 2 and 3, otherwise the smallest odd prime not below idim: 4
    // gives 5, and 8 gives 11 because 9 has the factor 3.
    if (idim > 3) {
      q = idim % 2 == 0 ? idim + 1 : idim;
      for (;; q += 2) {
        bool prime = true;
        for (int f = 3; f <= static_cast<int>(std::sqrt(static_cast<double>(q))); f += 2)
          if (q % f == 0) {
            prime = false;
            break;
          }
        if (prime) break;
      }
    }
    // d is the largest digit count with q^d no more than 2^31 - 1. For example q = 5 gives
    // floor(21.49 / 1.61) = 13, and 5^13 = 1220703125.
    const int d = static_cast<int>(math::log(2147483647.0) / math::log(static_cast<double>(q)));
    gf->faure_dim = idim;
    gf->faure_base = q;
    gf->faure_digits = d;
    if (d <= 4) return QuasiStatus::kExhausted;
    // Sizes: addition and difference tables are q by q; the Gray and counter digits are d + 1; the
    // point digits are idim by d; the generator matrices are idim by d by d; the weights are d by
    // 2q - 1; the numerators are idim + 1, with the last slot holding the denominator.
    gf->faure_add = zeroed(static_cast<long long>(q) * q);
    gf->faure_diff = zeroed(static_cast<long long>(q) * q);
    gf->faure_gray = zeroed(d + 1);
    gf->faure_count = zeroed(d + 1);
    gf->faure_digit = zeroed(static_cast<long long>(idim) * d);
    gf->faure_succ = zeroed(q);
    gf->faure_matrix = zeroed(static_cast<long long>(idim) * d * d);
    gf->faure_weight = zeroed(static_cast<long long>(d) * (2 * q - 1));
    gf->faure_numer = zeroed(idim + 1);
    if (!gf->faure_add || !gf->faure_diff || !gf->faure_gray || !gf->faure_count || !gf->faure_digit ||
        !gf->faure_succ || !gf->faure_matrix || !gf->faure_weight || !gf->faure_numer) {
      // Set up as finished: a later point is refused as not set up instead
      // of reading the tables that are not there.
      faure_free(gf);
      gf->tag = kFaureFinished;
      return QuasiStatus::kInternal;
    }
    int *add = gf->faure_add;
    for (int i = 0; i < q; ++i) {
      // succ, add and diff are lookup tables for adding one mod q, adding mod q, and the offset
      // difference i - j + q - 1, which lies in 0 .. 2q - 2 and indexes the weights.
      gf->faure_succ[i] = (i + 1) % q;
      for (int j = 0; j < q; ++j) {
        add[i * q + j] = (i + j) % q;
        gf->faure_diff[i * q + j] = q - 1 + i - j;
      }
    }
    // q^(d-1-k), below 2^31.
    for (int k = 0; k < d; ++k) {
      long long power = 1;
      for (int s = 0; s < d - 1 - k; ++s) power *= q;
      for (int t = 0; t <= 2 * q - 2; ++t)
        gf->faure_weight[k * (2 * q - 1) + t] = static_cast<int>((t - (q - 1)) * power);
    }
    // Generator matrix of dimension j: entry (row, col) = binom(col, row)
    // j^(col-row) mod q, upper triangular, from the recurrence
    // M(row, col) = M(row - 1, col - 1) + j M(row, col - 1).
    for (int j = 0; j < idim; ++j) {
      int *m = gf->faure_matrix + static_cast<long long>(j) * d * d;
      // Each matrix is stored column-major within its d by d block; entries below the diagonal
      // stay at the zeros from the allocation.
      auto at = [m, d](int row, int col) -> int & { return m[row + col * d]; };
      for (int col = 0; col < d; ++col) {
        at(col, col) = 1;
        for (int row = col - 1; row >= 0; --row) {
          const int left = row > 0 ? at(row - 1, col - 1) : 0;
          // For j = 2 and q = 5: M(0,1) = 2, M(0,2) = 4 and M(1,2) = M(0,1) + 2·M(1,1) = 4. For j
          // = 0 every off-diagonal entry is 0, so the matrix is the identity.
          at(row, col) = add[left * q + (j % q) * at(row, col - 1) % q];
        }
      }
    }
    // Start at the counter q^4 - 1: its Gray digit 3 is q - 1.
    for (int k = 0; k < 4; ++k) gf->faure_count[k] = q - 1;
    gf->faure_gray[3] = q - 1;
    long long denominator = 1;
    for (int s = 0; s < d; ++s) denominator *= q;
    for (int j = 0; j < idim; ++j) {
      const int *m = gf->faure_matrix + static_cast<long long>(j) * d * d;
      long long numerator = 0;
      for (int k = 0; k < d; ++k) {
        // With only Gray digit 3 nonzero, each point digit is (q - 1) times column 3 of M, taken
        // mod q; since M is upper triangular, digits above 3 are 0.
        const int digit = (q - 1) * m[k + 3 * d] % q;
        gf->faure_digit[j * d + k] = digit;
        numerator = numerator * q + digit;
      }
      // The numerator stays below q^d, which is no more than 2^31 - 1, so it fits in an int.
      gf->faure_numer[j] = static_cast<int>(numerator);
    }
    gf->faure_numer[idim] = static_cast<int>(denominator);
    gf->faure_point = gf->faure_numer;
    return QuasiStatus::kDone;
  }
  if (gf->tag != kFaureTag) return QuasiStatus::kNotInitialised;
  // The tables were sized for the dimension of the set-up.
  if (idim != gf->faure_dim) return QuasiStatus::kNotInitialised;
  const int q = gf->faure_base;
  const int d = gf->faure_digits;
  int c = 0;
  // Adds one to the base-q counter: digits that wrap to 0 carry, and c ends at the lowest digit
  // that did not wrap.
  for (; c < d; ++c) {
    gf->faure_count[c] = gf->faure_succ[gf->faure_count[c]];
    if (gf->faure_count[c] != 0) break;
  }
  // This is reached only when all d digits wrapped, meaning the counter passed q^d - 1.
  if (c >= d) return QuasiStatus::kInternal;
  // A base-q Gray code changes only digit c, by +1 mod q; for q = 3, going from 2 to 3 moves
  // counter digits [2,0] to [0,1], with c = 1.
  gf->faure_gray[c] = gf->faure_succ[gf->faure_gray[c]];
  const double denominator = gf->faure_numer[idim];
  for (int j = 0; j < idim; ++j) {
    const int *m = gf->faure_matrix + static_cast<long long>(j) * d * d;
    int *digit = gf->faure_digit + static_cast<long long>(j) * d;
    // Adding column c of the matrix mod q changes only digits k ≤ c, because the matrix is upper
    // triangular.
    for (int k = 0; k <= c; ++k) {
      const int old = digit[k];
      const int now = gf->faure_add[old * q + m[k + c * d]];
      digit[k] = now;
      // The difference-table index turns the digit change now - old into the weight (now -
      // old)·q^(d-1-k).
      gf->faure_numer[j] += gf->faure_weight[k * (2 * q - 1) + gf->faure_diff[now * q + old]];
    }
    quasi[j] = gf->faure_numer[j] / denominator;
  }
  gf->faure_point = gf->faure_numer;
  return QuasiStatus::kDone;
}

}  // namespace

}  // namespace qel

using namespace qel;

extern "C" void g05yac(Qel_QuasiRandomAction state, Qel_QuasiRandomSequence seq, int iskip, int idim, double quasi[],
                       QelQuasiRandomState *gf, QelErrorRecord *fail) {
  constexpr const char *kName = "g05yac";
  qel_clear_record(fail);
  // Both the output array and the state record must be given.
  if (!qel_arrays_given(fail, kName, {{quasi, "quasi"}, {gf, "GF"}})) return;
  if (idim <= 0)
    return qel_report_text(fail, kName, QE_INT, "QE_INT:\n    On entry, idim < 1: idim = %" PRId64 ".",
                           std::int64_t{idim});
  if (idim > kMaxDim)
    return qel_report_text(fail, kName, QE_INT, "QE_INT:\n    On entry, idim > 40: idim = %" PRId64 ".",
                           std::int64_t{idim});
  if (!qel_enum_in(fail, kName, "state", state,
                   {Qel_QuasiRandom_Init, Qel_QuasiRandom_Cont, Qel_QuasiRandom_Finish}) ||
      !qel_enum_in(fail, kName, "seq", seq, {Qel_QuasiRandom_Sobol, Qel_QuasiRandom_Faure, Qel_QuasiRandom_Nied}))
    return;
  // A finish call frees Faure tables only; for any other tag it goes on as a continue call below.
  if (state == Qel_QuasiRandom_Finish) {
    if (gf->tag == kFaureTag) {
      faure_free(gf);
      gf->tag = kFaureFinished;
      return qel_report_success(kName, fail);
    }
    if (gf->tag == kFaureFinished) return qel_report_success(kName, fail);
  }
  const bool init = state == Qel_QuasiRandom_Init;
  QuasiStatus status = QuasiStatus::kDone;
  if (seq == Qel_QuasiRandom_Faure) {
    // Faure needs at least two dimensions, and it takes no skip.
    if (idim < 2)
      return qel_report_text(fail, kName, QE_INT, "QE_INT:\n    On entry, idim < 2: idim = %" PRId64 ".",
                             std::int64_t{idim});
    status = quasi_faure(init, idim, quasi, gf);
  } else {
    // iskip is checked only on set-up and only for Sobol and Niederreiter.
    if (init && iskip < 0)
      return qel_report_text(fail, kName, QE_INT, "QE_INT:\n    On entry, iskip < 0: iskip = %" PRId64 ".",
                             std::int64_t{iskip});
    status = seq == Qel_QuasiRandom_Sobol ? quasi_sobol(init, idim, quasi, gf, iskip)
                                          : quasi_nied(init, idim, quasi, gf, iskip);
  }
  switch (status) {
    case QuasiStatus::kDone:
      break;
    case QuasiStatus::kNotInitialised:
      return qel_report_text(fail, kName, QE_INITIALISATION, "QE_INITIALISATION:\n    Incorrect initialisation.");
    case QuasiStatus::kSkipTooLarge:
      return qel_report_text(fail, kName, QE_INT,
                             "QE_INT:\n    On entry, value of skip too large: iskip = %" PRId64 ".",
                             std::int64_t{iskip});
    case QuasiStatus::kExhausted:
      // Faure's only source of kExhausted is a base that leaves too few digits at set-up, which is
      // reported as a skip that is too large.
      if (seq == Qel_QuasiRandom_Faure)
        return qel_report_text(fail, kName, QE_INT,
                               "QE_INT:\n    On entry, value of skip too large: iskip = %" PRId64 ".",
                               std::int64_t{iskip});
      return qel_report_text(fail, kName, QE_TOO_MANY_CALLS, "QE_TOO_MANY_CALLS:\n    Too many calls to generator.");
    case QuasiStatus::kInternal:
      return qel_report_text(fail, kName, QE_INTERNAL_ERROR,
                             "QE_INTERNAL_ERROR:\n    Unexpected error - Please contact QEL.");
  }
  qel_report_success(kName, fail);
}
