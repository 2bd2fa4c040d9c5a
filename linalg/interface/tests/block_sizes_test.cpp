// Block-size tuning table: every routine family and query against the
// published defaults, the names the table does not know, and the lifetime
// of stored values in the three forms.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "linalg/interface/internal_l2.h"

namespace {
namespace QEL_UNITY_ID {

// The defaults of the column-major form by family: values of queries 1, 2,
// 3, 4 and 8 (5 to 7 are 0).
struct Defaults {
  int nb, nbmin, nx, shifts, crossover;
};

const std::map<std::string, Defaults> &defaults() {
  // The immediately invoked lambda builds the table once, on the first call. Later calls return
  // the same map.
  static const std::map<std::string, Defaults> table = [] {
    std::map<std::string, Defaults> t;
    // Every family listed is given the same defaults. A name listed twice would collapse into one
    // key, and the size check in the first test would catch it.
    auto add = [&t](std::vector<std::string> families, Defaults d) {
      for (const auto &f : families) t[f] = d;
    };
    add({"F07AD", "F07AR", "F07FD", "F07FJ", "F07FR", "F07FW", "F07HD", "F07HR", "F07TJ", "F07TW",
         "F08SE", "F08SS"},
        {32, 0, 0, 0, 0});
    add({"F07AJ", "F07AW", "F07MR", "F08AG", "F08AK", "F08AU", "F08AX", "F08CG", "F08CK", "F08CU",
         "F08CX"},
        {32, 2, 0, 0, 0});
    add({"F07MD", "F07NR"}, {32, 8, 0, 0, 0});
    add({"F07BD", "F07BR", "F08JJ"}, {1, 0, 0, 0, 0});
    add({"F08AE", "F08AF", "F08AH", "F08AJ", "F08AS", "F08AT", "F08AV", "F08AW", "F08CF", "F08CH",
         "F08CT", "F08CV", "F08KE", "F08KS", "F08NE", "F08NS"},
        {32, 2, 128, 0, 0});
    add({"F08FE", "F08FS"}, {32, 2, 32, 0, 0});
    add({"F08PE", "F08PS"}, {0, 0, 0, 6, 50});
    return t;
  }();
  return table;
}

// Queries 5 to 7, and any number outside the cases, read 0.
int default_value(const Defaults &d, int ispec) {
  switch (ispec) {
    case 1: return d.nb;
    case 2: return d.nbmin;
    case 3: return d.nx;
    case 4: return d.shifts;
    case 8: return d.crossover;
    default: return 0;
  }
}

int query_rm(int ispec, const std::string &name) {
  // -77 is never a legitimate answer, so a call that leaves v unwritten shows up. The final 0 asks
  // for a query rather than a store.
  int v = -77;
  qel::qel_lapack_tuning(ispec, name.c_str(), &v, 0);
  return v;
}
int query_cm(int ispec, const std::string &name) {
  int v = -77;
  // The column-major form takes the name's length as an explicit trailing argument.
  qel::qel_lapack_tuning_cm(ispec, name.c_str(), &v, 0, static_cast<int>(name.size()));
  return v;
}
int query_f(int ispec, const std::string &name) {
  int v = -77;
  const int set = 0;
  // The by-reference form takes every number through a pointer and the name without a terminator,
  // with its length given beside it.
  qel::qel_lapack_tuning_f(&ispec, name.data(), static_cast<int>(name.size()), &v, &set);
  return v;
}

class TuningTable : public ::testing::Test {
 protected:
  // Resetting before and after each test keeps values stored by one test from reaching another.
  void SetUp() override { qel::qel_lapack_tuning_reset_for_tests(); }
  void TearDown() override { qel::qel_lapack_tuning_reset_for_tests(); }
};

TEST_F(TuningTable, EveryFamilyAndQueryHasItsDefault) {
  // 12 + 11 + 2 + 3 + 16 + 2 + 2 = 48 families.
  ASSERT_EQ(defaults().size(), 48u);
  for (const auto &[family, d] : defaults()) {
    for (int ispec = 1; ispec <= 8; ++ispec) {
      const int want = default_value(d, ispec);
      // Any sixth character reads the family's row.
      for (const std::string &name : {family + "F", family + "G", family + "Z"}) {
        EXPECT_EQ(query_cm(ispec, name), want) << name << " ispec " << ispec;
        // The row-major and by-reference forms answer 1 where the column-major default is nonzero
        // and 0 elsewhere. For example, query 1 of F08FEF gives 32 in the column-major form and 1
        // here.
        EXPECT_EQ(query_rm(ispec, name), want != 0 ? 1 : 0) << name << " ispec " << ispec;
        EXPECT_EQ(query_f(ispec, name), want != 0 ? 1 : 0) << name << " ispec " << ispec;
      }
    }
  }
}

TEST_F(TuningTable, QueriesOfKnownFamilies) {
  EXPECT_EQ(query_rm(1, "F08FEF"), 1);
  EXPECT_EQ(query_cm(1, "F08FEF"), 32);
  EXPECT_EQ(query_cm(2, "F08FEF"), 2);
  EXPECT_EQ(query_cm(3, "F08FEF"), 32);
  EXPECT_EQ(query_cm(3, "F08AFF"), 128);
  EXPECT_EQ(query_cm(4, "F08PEF"), 6);
  EXPECT_EQ(query_cm(8, "F08PEF"), 50);
  EXPECT_EQ(query_cm(1, "F07FJZ"), 32);
  EXPECT_EQ(query_cm(1, "F08CFY"), 32);
  EXPECT_EQ(query_f(1, "F07ADG"), 1);
  EXPECT_EQ(query_rm(1, "F08JJF"), 1);
}

TEST_F(TuningTable, NamesTheTableDoesNotKnow) {
  for (const std::string name : {"F08ZZF", "f08fef", "F08FeF", "F07AEF", "F09ADF", "G07ADF",
                                 "DPOTRF", "F07", "", "F08"}) {
    // Lowercase or mixed case, an unlisted family, a wrong chapter, a foreign name and short or
    // empty names all give -2.
    EXPECT_EQ(query_rm(1, name), -2) << name;
    EXPECT_EQ(query_cm(1, name), -2) << name;
  }
  // Short names are left out here because the by-reference form exits on a name shorter than six
  // characters. Six blanks still give -2.
  for (const std::string name : {"F08ZZF", "f08fef", "F07AEF", "DPOTRF", "      "}) {
    EXPECT_EQ(query_f(1, name), -2) << name;
  }
}

TEST_F(TuningTable, QueryNumberIsCheckedBeforeTheName) {
  // Query numbers outside 1 to 8 give -1 even for unknown names, so the number is checked first.
  for (int ispec : {0, 9, -1, 100}) {
    for (const std::string name : {"F08FEF", "F08ZZF", "XXXXXX"}) {
      EXPECT_EQ(query_rm(ispec, name), -1);
      EXPECT_EQ(query_cm(ispec, name), -1);
      EXPECT_EQ(query_f(ispec, name), -1);
    }
  }
  // A store with an illegal query number changes nothing.
  int v = 99;
  // The refused store writes -1 back into v, and the later query shows that F07FD still reads its
  // unstored value 1.
  qel::qel_lapack_tuning(0, "F07FDF", &v, 1);
  EXPECT_EQ(v, -1);
  EXPECT_EQ(query_rm(1, "F07FDF"), 1);
}

TEST_F(TuningTable, LettersFirstNamesReadTheChapterFromTheFourthCharacter) {
  // Unless the third character is 7 or 8, the two letters come first and the
  // chapter follows from the fourth character.
  EXPECT_EQ(query_cm(1, "AD-F07"), 32);
  EXPECT_EQ(query_cm(3, "FE_F08"), 32);
  EXPECT_EQ(query_cm(4, "PExF08"), 6);
  EXPECT_EQ(query_cm(1, "ADxF09"), -2);
}

TEST_F(TuningTable, StoredValuesLiveInTheirOwnTable) {
  int v = 64;
  // A row-major store is read back by any sixth character of the same family. The by-reference
  // form still answers 1 and the column-major form 32, so each form keeps its own values.
  qel::qel_lapack_tuning(1, "F07FDF", &v, 1);
  EXPECT_EQ(query_rm(1, "F07FDF"), 64);
  EXPECT_EQ(query_rm(1, "F07FDG"), 64);  // same family
  EXPECT_EQ(query_f(1, "F07FDF"), 1);
  EXPECT_EQ(query_cm(1, "F07FDF"), 32);

  const int ispec = 2, set = 1;
  int w = 7;
  // A store through the by-reference form is visible only to that form: the row-major form still
  // answers 0 for query 2.
  qel::qel_lapack_tuning_f(&ispec, "F07TJF", 6, &w, &set);
  EXPECT_EQ(query_f(2, "F07TJF"), 7);
  EXPECT_EQ(query_rm(2, "F07TJF"), 0);

  // The column-major form forgets a store when the call returns.
  int u = 5;
  // The column-major store leaves u at 5, and the next query returns the default 32.
  qel::qel_lapack_tuning_cm(1, "F08FEF", &u, 1, 6);
  EXPECT_EQ(u, 5);
  EXPECT_EQ(query_cm(1, "F08FEF"), 32);

  // The reset clears the values stored through both the row-major and the by-reference forms.
  qel::qel_lapack_tuning_reset_for_tests();
  EXPECT_EQ(query_rm(1, "F07FDF"), 1);
  EXPECT_EQ(query_f(2, "F07TJF"), 0);
}

TEST_F(TuningTable, StoreIntoAnUnknownRowIsRefused) {
  int v = 12;
  // A store into an unknown family writes -2 back into v.
  qel::qel_lapack_tuning(1, "F08ZZF", &v, 1);
  EXPECT_EQ(v, -2);
}

TEST(TuningTableDeathTest, ShortNameOfTheByReferenceFormIsFatal) {
  const int ispec = 1, set = 0;
  int v = 0;
  // EXPECT_EXIT runs the call in a child process and expects exit code 1 with a message saying the
  // five-character name is shorter than the required six.
  EXPECT_EXIT(qel::qel_lapack_tuning_f(&ispec, "F07FD", 5, &v, &set), ::testing::ExitedWithCode(1),
              "CHARACTER actual arg LEN=5 shorter than dummy arg LEN=6");
}

}  // namespace QEL_UNITY_ID
}  // namespace
