// All-subsets regression with a mean on data that share a large common
// offset (1e12 and 1e13, spread about 0.1), against residual sums of
// squares computed exactly in rational arithmetic.
//
// What double precision permits: each mean is a double near the offset,
// within one spacing `unit` of the doubles there of the exact mean, so the
// centred x and y carry constant errors |delta| <= unit; that raises a
// residual sum of squares by at most n (delta_y - b delta_x)^2 <=
// n unit^2 (1 + |b|)^2 (b the slope), beyond the rounding of the fit itself
// (bounded here by 4 n u of the total sum of squares, u = 2^-53).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "regression/qel_g02.h"
#include "regression/tests/offset_reference.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::offset;

constexpr double kU = 0x1p-53;

template <class C>
void all_subsets() {
  SCOPED_TRACE(C::n);
  // x: the column x1 and a column the models leave out (g02eac needs two).
  std::vector<double> x(2 * static_cast<std::size_t>(C::n), 0.0), y(C::n);
  ref::centring_data<C>([&](int i, int, double x1, double x2) {
    x[2 * i] = x1;
    y[i] = x2;
  });
  ASSERT_EQ(x[2 * (C::n - 1)], C::x1_last);
  ASSERT_EQ(y.back(), C::x2_last);
  const char *names[2] = {"x1", "unused"};
  const int sx[2] = {1, 0};
  int nmod = -1;
  std::vector<const char *> model(4, nullptr);
  double rss[2] = {-1.0, -1.0};
  int nterms[2], mrank[2];
  QelErrorRecord rec{};
  g02eac(Qel_RowMajor, Qel_MeanInclude, C::n, 2, x.data(), 2, names, sx, y.data(), nullptr, &nmod, model.data(), rss,
         nterms, mrank, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  ASSERT_EQ(nmod, 2);
  const double e = C::n * C::unit * C::unit;
  const double b = C::s12 / C::s11;
  for (int k = 0; k < 2; ++k) {
    const bool with_x = nterms[k] == 1;
    const double want = with_x ? C::fit_rss : C::s22;
    const double shift = with_x ? (1.0 + std::fabs(b)) * (1.0 + std::fabs(b)) : 1.0;
    EXPECT_LE(std::fabs(rss[k] - want), e * shift + 4.0 * C::n * kU * C::s22)
        << "model of " << nterms[k] << " terms: got " << rss[k] << ", exact " << want;
  }
}

TEST(CentringOffset, AllSubsetsRegression) {
  all_subsets<ref::Offset12>();
  all_subsets<ref::Offset13>();
}

}  // namespace QEL_UNITY_ID
}  // namespace
