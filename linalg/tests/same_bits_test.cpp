// The linear algebra's results that every build must give bit for bit (see
// testing/same_bits.h): QR and RQ factorisations with their
// orthogonal factors, Crout's LU and Cholesky's factorisations with
// determinants, inverses and refined solutions (real and complex), singular
// value decompositions and least squares, symmetric and general eigenvalues,
// and a few BLAS adapters.  The matrices are small, fixed and exact in
// binary.  Residuals and super-diagonals that are rounding noise share a row
// with the values they belong to, so that the normwise comparison made with
// an optimised BLAS measures them against those values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/qel_foundation.h"
#include "linalg/interface/qel_f06.h"
#include "linalg/lu/qel_lu.h"
#include "linalg/qel_f01.h"
#include "linalg/qel_f02.h"
#include "linalg/qel_lsq.h"
#include "linalg/services.h"
#include "linalg/tests/same_bits_table.h"
#include "testing/same_bits.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::SameBits;
namespace table = qel::testing::same_bits_table;

using Vec = std::vector<double>;

// 6 by 4, full column rank (row-major).
const Vec kTall = {2.0,  -1.0, 0.0, 3.0,  1.0, 4.0,  -2.0, 0.5, 0.0, 1.0, 5.0, -1.0,
                   -3.0, 0.25, 1.0, 2.0,  1.0, 1.0,  1.0,  1.0, 4.0, -2.0, 0.5, -1.0};
// Its transpose, 4 by 6.
Vec transpose(const Vec &a, int m, int n) {
  // Element (i, j) of the m by n row-major a goes to (j, i) of the n by m result; with m = 6 and n
  // = 4, a[1 * 4 + 2] = a[6] lands in t[2 * 6 + 1] = t[13].
  Vec t(a.size());
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) t[j * m + i] = a[i * n + j];
  return t;
}
// 6 by 4 of rank 3: column 4 is column 1 plus column 2.
const Vec kRankThree = {2.0,  -1.0, 0.0, 1.0,  1.0, 4.0,  -2.0, 5.0, 0.0, 1.0, 5.0, 1.0,
                        -3.0, 0.25, 1.0, -2.75, 1.0, 1.0,  1.0,  2.0, 4.0, -2.0, 0.5, 2.0};
// Right-hand side for the six-row problems: Q^T b, the SVD's Q^T b and both least-squares solvers.
const Vec kRhs6 = {1.0, -2.0, 3.0, 0.5, -1.0, 2.0};

// 5 by 5 general, and 5 by 5 symmetric positive definite.
const Vec kGeneral = {2.0, 1.0,  -1.0, 0.5, 3.0, 4.0, -6.0, 0.0, 1.0, -2.0, -2.0, 7.0, 2.0,
                      -3.0, 1.0, 1.0,  0.5, -4.0, 2.0, 0.0, 3.0, -1.0, 1.0, 5.0, -0.25};
const Vec kSpd = {10.0, 2.0, -1.0, 0.0, 1.0, 2.0,  8.0, 1.0, -2.0, 0.0, -1.0, 1.0, 9.0,
                  3.0,  -1.0, 0.0, -2.0, 3.0, 7.0, 2.0, 1.0,  0.0, -1.0, 2.0, 6.0};
// Two right-hand sides, 5 by 2.
const Vec kRhs = {1.0, -2.0, 0.0, 3.0, 4.0, 0.5, -1.0, 1.0, 2.0, -3.0};

// Appends the error code as one more double, so a change in failure shows in the same compared row
// as the numbers.
Vec with_code(Vec v, int code) {
  v.push_back(code);
  return v;
}
// Widens integer outputs such as pivot indices to doubles so they can join a row.
Vec ints(const std::vector<int> &v) { return Vec(v.begin(), v.end()); }
// Concatenation: the left operand is taken by value, so chains like a + zeta + ... never modify
// the named vectors they start from.
Vec operator+(Vec a, const Vec &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each later call here reads the a and zeta left by f01qcc, so the factorisation must come first
// and a must not be touched in between.
TEST(SameBits, QrAndRq) {
  SameBits bits(table::kTable, "f01 qr rq");
  Vec a = kTall, zeta(4);
  QelErrorRecord fail{};
  f01qcc(6, 4, a.data(), 4, zeta.data(), &fail);
  bits.add("f01qcc a zeta", with_code(a + zeta, fail.code));
  Vec b = kRhs6;
  // b starts as kRhs6 and is overwritten with Q^T b; a and zeta are passed again unchanged from
  // f01qcc.
  f01qdc(Transpose, Qel_ElementsSeparate, 6, 4, a.data(), 4, zeta.data(), 1, b.data(), 1, &fail);
  bits.add("f01qdc Q^T b", with_code(b, fail.code));
  // q is 6 by 6 with row stride 6; only its first four columns receive the factored a, and the
  // last two stay zero, before f01qec fills it.
  Vec q(36, 0.0);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 4; ++j) q[i * 6 + j] = a[i * 4 + j];
  f01qec(Qel_ElementsSeparate, 6, 4, 6, q.data(), 6, zeta.data(), &fail);
  bits.add("f01qec Q", with_code(q, fail.code));

  // The RQ routines get the 4 by 6 transpose of the same data, so both factorisations of kTall are
  // checked.
  Vec r = transpose(kTall, 6, 4), zr(4);
  f01qjc(4, 6, r.data(), 6, zr.data(), &fail);
  bits.add("f01qjc a zeta", with_code(r + zr, fail.code));
  // Runs on r and zr exactly as f01qjc left them.
  f01qkc(Qel_ElementsSeparate, 4, 6, 4, r.data(), 6, zr.data(), &fail);
  bits.add("f01qkc P^T rows", with_code(r, fail.code));

  // f01qac reads the const kRankThree and writes into the separate c and zc, so the table stays
  // intact.
  Vec c(6 * 4);
  Vec zc(4);
  f01qac(6, 4, kRankThree.data(), 4, c.data(), 4, zc.data(), &fail);
  bits.add("f01qac rank three", with_code(c + zc, fail.code));
}

TEST(SameBits, CroutLu) {
  SameBits bits(table::kTable, "f03 f04 lu");
  Vec lu = kGeneral;
  std::vector<int> pivot(5);
  double det1 = 0.0;
  int dete = 0;
  QelErrorRecord fail{};
  // lu is overwritten with the factors and pivot filled; the determinant comes back as det1 and
  // the integer dete, both put in the row.
  f03afc(5, lu.data(), 5, pivot.data(), &det1, &dete, &fail);
  bits.add("f03afc factors pivots det", with_code(lu + ints(pivot) + Vec{det1, static_cast<double>(dete)}, fail.code));
  Vec x = kRhs;
  // Uses the factors and pivots from f03afc; x starts as the two right-hand sides and is
  // overwritten with the solution.
  f04ajc(5, 2, lu.data(), 5, pivot.data(), x.data(), 2, &fail);
  bits.add("f04ajc", with_code(x, fail.code));
  Vec xr(10), bb(10);
  // Starts at -1 so a count that is never written shows up as -1 in the table.
  int iter = -1;
  // Needs both the original kGeneral and the factors from f03afc; solutions go to xr, and bb gets
  // one column per right-hand side.
  f04ahc(5, 2, kGeneral.data(), 5, lu.data(), 5, pivot.data(), kRhs.data(), 2, xr.data(), 2, bb.data(), 2, &iter,
         &fail);
  bits.add("f04ahc solution residuals", with_code(xr + bb, fail.code));
  bits.add("f04ahc iterations", iter);
  Vec c(10), aa(25), bb2(10);
  // Factorises kGeneral on its own into aa; aa itself is not compared, only the solution c and
  // bb2.
  f04aec(5, 2, kGeneral.data(), 5, kRhs.data(), 2, c.data(), 2, aa.data(), 5, bb2.data(), 2, &fail);
  bits.add("f04aec solution residuals", with_code(c + bb2, fail.code));
  // a is a writable copy, since kGeneral is const and its data() gives a const pointer.
  Vec a = kGeneral, inverse(25);
  f01aac(a.data(), 5, 5, inverse.data(), 5, &fail);
  bits.add("f01aac inverse", with_code(inverse, fail.code));

  // A complex matrix, 4 by 4, and two right-hand sides.
  const std::vector<QelComplex> ca = {{2, 1},  {-1, 0}, {0, 3},  {1, -1}, {0, -2}, {4, 0},   {1, 1},  {-1, 2},
                                      {3, 0},  {1, -1}, {-2, 2}, {0, 1},  {1, 1},  {0, 0.5}, {2, -3}, {5, 0}};
  // Eight values, a 4 by 2 row-major right-hand side.
  const std::vector<QelComplex> cb = {{1, 0}, {0, 1}, {-2, 1}, {3, 0}, {0, -1}, {1, 1}, {4, 2}, {-1, -1}};
  // cf is factorised in place; f04adc later gets the separate copy cg because cf then holds
  // factors, not A.
  std::vector<QelComplex> cf = ca;
  QelComplex det{};
  std::vector<int> cpivot(4);
  f03ahc(4, cf.data(), 4, cpivot.data(), &det, &dete, &fail);
  Vec row;
  // Each complex value becomes two doubles, real part then imaginary part.
  for (const QelComplex &z : cf) row.insert(row.end(), {z.re, z.im});
  row.insert(row.end(), {det.re, det.im, static_cast<double>(dete)});
  // Row order: factors, det's real and imaginary parts, its exponent, then the pivots, then the
  // code.
  bits.add("f03ahc factors pivots det", with_code(row + ints(cpivot), fail.code));
  std::vector<QelComplex> cx = cb;
  // cx starts as cb and is overwritten with the solution using cf and cpivot from f03ahc.
  f04akc(4, 2, cf.data(), 4, cpivot.data(), cx.data(), 2, &fail);
  row.clear();
  for (const QelComplex &z : cx) row.insert(row.end(), {z.re, z.im});
  bits.add("f04akc", with_code(row, fail.code));
  // cy has 8 entries for the 4 by 2 solution.
  std::vector<QelComplex> cg = ca, cy(8);
  f04adc(4, 2, cg.data(), 4, cb.data(), 2, cy.data(), 2, &fail);
  row.clear();
  for (const QelComplex &z : cy) row.insert(row.end(), {z.re, z.im});
  bits.add("f04adc", with_code(row, fail.code));
}

TEST(SameBits, Cholesky) {
  SameBits bits(table::kTable, "f03 f04 cholesky");
  Vec a = kSpd, p(5);
  double det1 = 0.0;
  int dete = 0;
  QelErrorRecord fail{};
  // a holds kSpd and is overwritten with the factor; p receives five values that the solvers below
  // need alongside a.
  f03aec(5, a.data(), 5, p.data(), &det1, &dete, &fail);
  bits.add("f03aec factor det", with_code(a + p + Vec{det1, static_cast<double>(dete)}, fail.code));
  Vec x(10);
  // Uses the factor in a and p from f03aec; kRhs is const and the solution goes to x.
  f04agc(5, 2, a.data(), 5, p.data(), kRhs.data(), 2, x.data(), 2, &fail);
  bits.add("f04agc", with_code(x, fail.code));
  Vec xr(10), bb(10);
  int iter = -1;
  // Only the factored a and p are passed here, not the original kSpd.
  f04afc(5, 2, a.data(), 5, p.data(), kRhs.data(), 2, xr.data(), 2, bb.data(), 2, &iter, &fail);
  bits.add("f04afc solution residuals", with_code(xr + bb, fail.code));
  bits.add("f04afc iterations", iter);

  // Fresh copies, because a already holds the Cholesky factor.
  Vec d = kSpd, pd(5);
  double det = 0.0;
  f03abc(d.data(), 5, 5, &det, pd.data(), &fail);
  // The braced {det} builds a one-element Vec.
  bits.add("f03abc det", with_code({det}, fail.code));

  // Single right-hand side b1 with five entries.
  Vec s = kSpd, xs(5), ps(5), bbs(5);
  const Vec b1 = {1.0, 0.0, -1.0, 2.0, 0.5};
  f04asc(s.data(), 5, b1.data(), 5, xs.data(), ps.data(), bbs.data(), &fail);
  bits.add("f04asc solution residuals", with_code(xs + bbs, fail.code));

  // The inverse in n + 1 rows: A's upper triangle above, the inverse's
  // lower triangle one row down.
  Vec inv(30, 0.0);
  // Copies A into the first five rows of the 6 by 5 array, leaving the sixth row zero for the
  // inverse's shifted lower triangle.
  for (int i = 0; i < 25; ++i) inv[i] = kSpd[i];
  f01adc(5, inv.data(), 5, &fail);
  bits.add("f01adc", with_code(inv, fail.code));
  Vec refined(30, 0.0), work(25), z(5);
  for (int i = 0; i < 25; ++i) refined[i] = kSpd[i];
  // iter is reused from f04afc, so it is the value left after f01acc that is recorded.
  f01acc(5, refined.data(), 5, work.data(), 5, z.data(), &iter, &fail);
  bits.add("f01acc", with_code(refined, fail.code));
  bits.add("f01acc iterations", iter);

  // Not positive definite: the failure and what is left.
  Vec indefinite = kSpd;
  // Index 12 = 2 * 5 + 2 is the third diagonal entry; 9.0 becomes -9.0, and a negative diagonal
  // entry rules out positive definiteness.
  indefinite[12] = -9.0;
  f03aec(5, indefinite.data(), 5, p.data(), &det1, &dete, &fail);
  // Only the code is recorded; p, det1 and dete are reused and their contents are not compared.
  bits.add("f03aec not positive definite", fail.code);
}

TEST(SameBits, SingularValuesAndLeastSquares) {
  SameBits bits(table::kTable, "f02 f04 svd lsq");
  QelErrorRecord fail{};
  // Tall: Q's first n columns into a, P^T into pt.
  {
    // pt is 4 by 4 for P^T and e has three entries, one fewer than the number of singular values.
    Vec a = kTall, b = kRhs6, sv(4), pt(16), e(3);
    int iter = 0, failinfo = -1;
    f02wec(6, 4, a.data(), 4, 1, b.data(), 1, 1, nullptr, 1, sv.data(), 1, pt.data(), 4, &iter, e.data(),
           &failinfo, &fail);
    bits.add("f02wec tall sv e", with_code(sv + e, fail.code));
    // No code here; fail.code already went into the row before.
    bits.add("f02wec tall Q P^T Q^T b", a + pt + b);
    bits.add("f02wec tall iterations", iter);
  }
  // Wide: Q into q, P^T into a.
  {
    // The 4 by 6 transpose with a four-entry b; q is 4 by 4, and the P^T argument is nullptr.
    Vec a = transpose(kTall, 6, 4), b = {1.0, -1.0, 2.0, 0.5}, q(16), sv(4), e(3);
    int iter = 0, failinfo = -1;
    f02wec(4, 6, a.data(), 6, 1, b.data(), 1, 1, q.data(), 4, sv.data(), 1, nullptr, 1, &iter, e.data(), &failinfo,
           &fail);
    bits.add("f02wec wide sv e", with_code(sv + e, fail.code));
    bits.add("f02wec wide Q P^T Q^T b", q + a + b);
  }
  // Upper triangular: R = Q S P^T.
  {
    // Only the upper triangle of kGeneral is copied; the entries below the diagonal stay zero, so
    // r is upper triangular.
    Vec r(25, 0.0);
    for (int i = 0; i < 5; ++i)
      for (int j = i; j < 5; ++j) r[i * 5 + j] = kGeneral[i * 5 + j];
    Vec b = {1.0, 2.0, -1.0, 0.0, 3.0}, q(25), sv(5), e(4);
    int iter = 0, failinfo = -1;
    f02wuc(5, r.data(), 5, 1, b.data(), 1, 1, q.data(), 5, sv.data(), 1, &iter, e.data(), &failinfo, &fail);
    bits.add("f02wuc sv e", with_code(sv + e, fail.code));
    bits.add("f02wuc Q P^T Q^T b", q + r + b);
  }
  // A bidiagonal matrix.
  {
    const Vec d = {4.0, -3.0, 2.5, 1.0, -0.5, 2.0}, e = {0.0, 1.0, -2.0, 0.75, 3.0, 1.5};
    Vec sv(6), b = {1.0, 0.0, -1.0, 2.0, 0.5, -3.0}, z(36, 0.0), work(6);
    // i * 7 = i * 6 + i walks the diagonal of the 6 by 6 z, e.g. i = 2 gives index 14, so z starts
    // as the identity.
    for (int i = 0; i < 6; ++i) z[i * 7] = 1.0;
    f02szc(6, d.data(), e.data(), sv.data(), 1, b.data(), 0, nullptr, 1, 0, 1, z.data(), 6, 6, work.data(), &fail);
    bits.add("f02szc sv U^T b V^T", with_code(sv + b + z, fail.code));
  }
  // Least squares, full rank and rank deficient.
  {
    Vec a = kTall, b = kRhs6;
    double sigma = -1.0;
    int irank = -1;
    // b is overwritten; only its first n = 4 entries are compared as the solution, together with
    // sigma.
    f04jac(6, 4, a.data(), 4, b.data(), 1e-12, &sigma, &irank, &fail);
    bits.add("f04jac x sigma", with_code(Vec(b.begin(), b.begin() + 4) + Vec{sigma}, fail.code));
    bits.add("f04jac rank", irank);
  }
  // Runs the same solve on a full-rank and a rank-deficient matrix; each pass copies its matrix
  // into a.
  for (const auto &[name, matrix] : {std::pair{"full rank", kTall}, std::pair{"rank three", kRankThree}}) {
    Vec a = matrix, b = kRhs6, work(4 * 4);
    double sigma = -1.0;
    int irank = -1, svd = -1;
    // work has 4 * 4 = 16 entries and that length is passed; svd and irank start at -1 so
    // unwritten values show.
    f04jgc(6, 4, a.data(), 4, b.data(), 1e-10, &svd, &sigma, &irank, work.data(), 16, &fail);
    bits.add(std::string("f04jgc ") + name + " x sigma",
             with_code(Vec(b.begin(), b.begin() + 4) + Vec{sigma}, fail.code));
    bits.add(std::string("f04jgc ") + name + " svd rank", {static_cast<double>(svd), static_cast<double>(irank)});
  }
}

TEST(SameBits, Eigenvalues) {
  SameBits bits(table::kTable, "f02 eigen");
  // Symmetric, row-major, through LAPACK.
  {
    // work's length, 15 = 3 * 5, is passed too; a is recorded afterwards as the eigenvectors.
    Vec a = kSpd, w(5), work(15);
    int info = -1;
    qel::qel_sym_eigen("V", "U", 5, a.data(), 5, w.data(), work.data(), 15, &info);
    bits.add("symmetric eigenvalues", with_code(w, info));
    bits.add("symmetric eigenvectors", a);
  }
  // Symmetric, column-major lower triangle, by Householder and QL.
  {
    const int n = 6;
    Vec a(36, 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) a[i + j * n] = (i == j) ? 2.0 * (i + 1) : ((i + 2 * j) % 5 - 2) * 0.5;
    Vec r(n), v(36), e(n);
    int ifail = 1;
    // The address of n serves as both the order and the stride; ifail starts at 1.
    qel::F02ABZ(a.data(), &n, &n, r.data(), v.data(), &n, e.data(), &ifail);
    bits.add("F02ABZ eigenvalues", with_code(r, ifail));
    bits.add("F02ABZ eigenvectors", v);
  }
  // General, column-major, with complex pairs.
  {
    const int n = 6;
    const Vec rows = {1.0, 2.0, 0.0, 0.0,  1.0, 0.0,  -2.0, 1.0, 0.0, 1.0, 0.0,  0.0,
                      0.0, 0.0, 3.0, 1.0,  0.0, 0.0,  0.0,  1.0, -1.0, 3.0, 0.0, 2.0,
                      1.0, 0.0, 0.0, 0.0,  -1.0, 4.0, 0.0,  0.0, 2.0, 0.0, -4.0, -1.0};
    Vec a(36);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) a[i + j * n] = rows[i * n + j];
    Vec rr(n), ri(n);
    std::vector<int> intger(n);
    int ifail = 1;
    qel::F02AFZ(a.data(), &n, &n, rr.data(), ri.data(), intger.data(), &ifail);
    bits.add("F02AFZ eigenvalues", with_code(rr + ri, ifail));
    bits.add("F02AFZ iterations", intger);
  }
}

TEST(SameBits, BlasAdapters) {
  SameBits bits(table::kTable, "f06");
  const Vec x = {1.0, -0.5, 2.0, 0.25, -3.0};
  {
    Vec y = {1.0, 1.0, 1.0, 1.0, 1.0};
    // The two calls differ in transpose, alpha and beta, so both orientations and a beta of 1 are
    // covered.
    f06pac(NoTranspose, 5, 5, 1.5, kGeneral.data(), 5, x.data(), 1, -0.5, y.data(), 1);
    Vec yt = {0.0, 1.0, 0.0, -1.0, 0.0};
    f06pac(Transpose, 5, 5, -2.0, kGeneral.data(), 5, x.data(), 1, 1.0, yt.data(), 1);
    bits.add("f06pac", y + yt);
  }
  {
    // C starts at ones with beta 2.0, so its old contents feed into the result.
    Vec c(25, 1.0);
    f06yac(NoTranspose, Transpose, 5, 5, 5, 0.5, kGeneral.data(), 5, kSpd.data(), 5, 2.0, c.data(), 5);
    bits.add("f06yac", c);
    // s is zeroed and beta is 0.0, so the result depends on the products alone.
    Vec s(25, 0.0);
    f06yrc(UpperTriangle, NoTranspose, 5, 5, 1.0, kGeneral.data(), 5, kSpd.data(), 5, 0.0, s.data(), 5);
    bits.add("f06yrc", s);
  }
  {
    // u and l start as copies of x and are overwritten in place.
    Vec u = x, l = x;
    f06pjc(UpperTriangle, NoTranspose, NotUnitTriangular, 5, kSpd.data(), 5, u.data(), 1);
    f06pjc(LowerTriangle, Transpose, NotUnitTriangular, 5, kGeneral.data(), 5, l.data(), 1);
    bits.add("f06pjc", u + l);
  }
  {
    // The upper triangle of kSpd packed by columns.
    Vec ap;
    for (int j = 0; j < 5; ++j)
      for (int i = 0; i <= j; ++i) ap.push_back(kSpd[i * 5 + j]);
    Vec y = {0.5, 0.5, 0.5, 0.5, 0.5};
    // f06pec reads ap before f06psc updates it in place, so this order matters for both values in
    // the row.
    f06pec(UpperTriangle, 5, 0.75, ap.data(), x.data(), 1, 2.0, y.data(), 1);
    const Vec w = {2.0, 0.0, -1.0, 0.5, 1.0};
    f06psc(UpperTriangle, 5, -1.5, x.data(), 1, w.data(), 1, ap.data());
    bits.add("f06pec f06psc", y + ap);
  }
  {
    Vec norms;
    // Four norm choices times three calls gives twelve values.
    for (NormChoice k : {OneNorm, InfinityNorm, FrobeniusNorm, MaxAbsValue}) {
      norms.push_back(f06qgc(k, General, 5, 5, kGeneral.data(), 5));
      // The same non-symmetric kGeneral under the SymmetricLower choice.
      norms.push_back(f06qgc(k, SymmetricLower, 5, 5, kGeneral.data(), 5));
      norms.push_back(f06rac(k, 6, 4, kTall.data(), 4, nullptr));
    }
    bits.add("f06qgc f06rac", norms);
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
