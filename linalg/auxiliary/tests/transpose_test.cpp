// In-place transposition: the hand-worked shapes, many non-square shapes
// (some with long permutation cycles) against an out-of-place transpose
// written here, the argument checks, the silence on success and the size
// of the marker array beyond the allocator's 32-bit size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/error_codes.h"
#include "linalg/qel_f01.h"

namespace {
namespace QEL_UNITY_ID {

QelErrorRecord quiet_record() {
  QelErrorRecord rec{};
  rec.code = -1;
  rec.print = 0;
  rec.handler = nullptr;
  rec.errnum = 0;
  return rec;
}

int g_handler_calls = 0;
void count_calls(const char *, int, const char *) { ++g_handler_calls; }

// Column-major m by n data holding distinct values, and its row-major form.
std::vector<double> column_major(int m, int n) {
  std::vector<double> a(static_cast<std::size_t>(m) * n);
  for (std::size_t k = 0; k < a.size(); ++k) a[k] = static_cast<double>(k) + 0.5;
  return a;
}

std::vector<double> transposed(const std::vector<double> &a, int m, int n) {
  std::vector<double> t(a.size());
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) t[static_cast<std::size_t>(i) * n + j] = a[i + static_cast<std::size_t>(j) * m];
  return t;
}

TEST(F01crc, HandWorkedShapes) {
  // m = 2, n = 3: (a11, a21, a12, a22, a13, a23) -> (a11, a12, a13, a21, a22, a23).
  std::vector<double> a = {11, 21, 12, 22, 13, 23};
  f01crc(a.data(), 2, 3, nullptr);
  EXPECT_EQ(a, (std::vector<double>{11, 12, 13, 21, 22, 23}));
  // m = 3, n = 2.
  a = {11, 21, 31, 12, 22, 32};
  f01crc(a.data(), 3, 2, nullptr);
  EXPECT_EQ(a, (std::vector<double>{11, 12, 21, 22, 31, 32}));
}

TEST(F01crc, ShapesAgainstOutOfPlaceTranspose) {
  const int shapes[][2] = {{1, 1},   {1, 7},   {7, 1},    {2, 2},    {4, 4},    {5, 9},
                           {9, 5},   {3, 7},   {7, 3},    {2, 1001}, {1001, 2}, {64, 3},
                           {13, 17}, {17, 13}, {100, 37}, {37, 100}, {6, 10},   {10, 6},
                           {997, 1009}, {1024, 768}, {331, 2}, {3, 3331}};
  for (const auto &s : shapes) {
    const int m = s[0], n = s[1];
    std::vector<double> a = column_major(m, n);
    const std::vector<double> want = transposed(a, m, n);
    QelErrorRecord rec = quiet_record();
    rec.code = 5;
    f01crc(a.data(), m, n, &rec);
    EXPECT_EQ(rec.code, 0) << m << " by " << n;
    EXPECT_EQ(rec.errnum, 0) << m << " by " << n;
    EXPECT_TRUE(a == want) << m << " by " << n;
  }
}

TEST(F01crc, SuccessIsNotReported) {
  std::vector<double> a = column_major(3, 5);
  QelErrorRecord rec = quiet_record();
  rec.handler = count_calls;
  g_handler_calls = 0;
  f01crc(a.data(), 3, 5, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(g_handler_calls, 0);
}

TEST(F01crc, ArgumentChecks) {
  double a[4] = {1, 2, 3, 4};
  const struct {
    int m, n;
    const char *text;
  } cases[] = {
      {0, 2, "On entry, m must not be less than 1: m = 0."},
      {-3, 0, "On entry, m must not be less than 1: m = -3."},
      {2, 0, "On entry, n must not be less than 1: n = 0."},
  };
  for (const auto &c : cases) {
    QelErrorRecord rec = quiet_record();
    f01crc(a, c.m, c.n, &rec);
    EXPECT_EQ(rec.code, QE_INT_ARG_LT);
    EXPECT_NE(std::string(rec.message).find(c.text), std::string::npos) << rec.message;
  }
  QelErrorRecord rec = quiet_record();
  f01crc(nullptr, 2, 2, &rec);
  EXPECT_EQ(rec.code, QE_BAD_PARAM);
  EXPECT_NE(std::string(rec.message).find("parameter a had"), std::string::npos) << rec.message;
}

TEST(F01crc, MarkersBeyondTheAllocatorSizeAreAnAllocationFailure) {
  // 30000^2 markers need 3.6e9 bytes, above the 32-bit size; 50000^2
  // elements overflow an int count as well.  Nothing is moved.
  double a[4] = {1, 2, 3, 4};
  for (int size : {30000, 50000}) {
    QelErrorRecord rec = quiet_record();
    f01crc(a, size, size, &rec);
    EXPECT_EQ(rec.code, QE_ALLOC_FAIL) << size;
    EXPECT_EQ(a[1], 2.0);
  }
  QelErrorRecord rec = quiet_record();
  f01crc(a, 65536, 65537, &rec);
  EXPECT_EQ(rec.code, QE_ALLOC_FAIL);
}

}  // namespace QEL_UNITY_ID
}  // namespace
