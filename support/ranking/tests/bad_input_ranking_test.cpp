// Bad input at the ranking and sorting routines: each array null in turn is
// refused by name before any other check (an order and a count that would
// fail as well), and arrays that a count does not need may be null.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/ranking/qel_sorting.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::illegal_parameter;

int compare_doubles(const void *a, const void *b) {
  const double x = *static_cast<const double *>(a), y = *static_cast<const double *>(b);
  return (x > y) - (x < y);
}

constexpr int kMaxArrays = 3;

// A routine's call from its arrays (null where a row puts a null), a count
// and an order.
struct ArrayRoutine {
  const char *routine;
  std::vector<const char *> names;  // the array arguments, in order
  std::function<void(void *const *, int n, int order, QelErrorRecord *)> call;
};

const std::vector<ArrayRoutine> &array_routines() {
  static const std::vector<ArrayRoutine> rows = {
      {"m01cac", {"v"},
       [](void *const *p, int n, int order, QelErrorRecord *r) { m01cac(static_cast<double *>(p[0]), n, order, r); }},
      {"m01dsc", {"items", "compare", "rank"},
       [](void *const *p, int n, int order, QelErrorRecord *r) {
         m01dsc(p[0], n, static_cast<int>(sizeof(double)), p[1] ? compare_doubles : nullptr, order,
                static_cast<int *>(p[2]), r);
       }},
      {"m01zac", {"rank"},
       [](void *const *p, int n, int, QelErrorRecord *r) { m01zac(static_cast<int *>(p[0]), n, r); }},
      {"m01esc", {"indices", "items"},
       [](void *const *p, int n, int, QelErrorRecord *r) {
         m01esc(p[1], n, static_cast<int>(sizeof(double)), static_cast<int>(sizeof(double)),
                static_cast<int *>(p[0]), r);
       }},
  };
  return rows;
}

// Valid arrays for n = 5: doubles to sort or rank, and a permutation.
struct Arrays {
  double values[8] = {3, 1, 4, 1, 5, 9, 2, 6};
  int ranks[8] = {4, 0, 3, 1, 2, 0, 0, 0};
  void *pointer(const char *name) {
    if (std::strcmp(name, "rank") == 0 || std::strcmp(name, "indices") == 0) return ranks;
    if (std::strcmp(name, "compare") == 0) return reinterpret_cast<void *>(1);  // a flag: given
    return values;
  }
};

TEST(RankingBadInput, EachNullArrayIsRefusedByNameBeforeAnythingElse) {
  for (const ArrayRoutine &r : array_routines()) {
    SCOPED_TRACE(r.routine);
    {
      Arrays arrays;
      void *p[kMaxArrays] = {};
      for (std::size_t k = 0; k < r.names.size(); ++k) p[k] = arrays.pointer(r.names[k]);
      QelErrorRecord rec{};
      r.call(p, 5, Qel_Ascending, &rec);
      EXPECT_EQ(rec.code, 0) << rec.message;  // the valid call the rows start from
    }
    for (std::size_t null = 0; null < r.names.size(); ++null) {
      // A count and an order that fail as well: the null array comes first.
      for (const int n : {5, -5, INT_MIN}) {
        for (const int order : {Qel_Ascending, -9999}) {
          SCOPED_TRACE(testing::Message() << r.names[null] << " null, n " << n << ", order " << order);
          Arrays arrays;
          const Arrays fresh;
          void *p[kMaxArrays] = {};
          for (std::size_t k = 0; k < r.names.size(); ++k) p[k] = k == null ? nullptr : arrays.pointer(r.names[k]);
          QelErrorRecord rec{};
          rec.code = 9;
          r.call(p, n, order, &rec);
          if (n < 0) {
            // A negative count needs no array: the count's own failure.
            EXPECT_NE(rec.code, 0);
            EXPECT_NE(rec.code, 9);
          } else {
            EXPECT_EQ(rec.code, QE_BAD_PARAM);
            EXPECT_EQ(std::string(rec.message), illegal_parameter(r.names[null]));
          }
          EXPECT_EQ(std::memcmp(arrays.values, fresh.values, sizeof fresh.values), 0);
          EXPECT_EQ(std::memcmp(arrays.ranks, fresh.ranks, sizeof fresh.ranks), 0);
        }
      }
    }
  }
}

// A count of 0 or 1 reads nothing but what it needs: the sort of one value
// and the rearranging of none accept null arrays.
TEST(RankingBadInput, CountsThatNeedNoArray) {
  QelErrorRecord rec{};
  m01cac(nullptr, 1, Qel_Ascending, &rec);
  EXPECT_EQ(rec.code, 0);
  int rank[1] = {7};
  m01dsc(nullptr, 1, 8, nullptr, Qel_Descending, rank, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(rank[0], 0);
  m01zac(nullptr, 0, &rec);
  EXPECT_EQ(rec.code, 0) << rec.message;
}

}  // namespace QEL_UNITY_ID
}  // namespace
