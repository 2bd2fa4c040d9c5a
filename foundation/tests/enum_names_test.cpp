// The enum-name table behind x04mcc: the named constants, the names of
// known values, "unknown_enum_value" for everything else, and uniqueness.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "foundation/enum_values.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

// Returns the text x04mcc writes for value. It first checks that x04mcc hands back the caller's
// buffer, not a pointer of its own.
std::string name_of(int value) {
  // Exactly 28 characters: the longest name and its NUL fit, nothing more.
  auto buffer = std::make_unique<char[]>(28);
  char *result = x04mcc(value, buffer.get());
  EXPECT_EQ(result, buffer.get());
  return result;
}

// Samples the table from the first group (101) to the last known value (1626), pinning both the
// header constant and its name.
TEST(EnumNames, ExamplesOfTheTable) {
  struct Case {
    int constant;
    int value;
    const char *name;
  };
  const Case cases[] = {
      {Qel_RowMajor, 101, "Qel_RowMajor"},
      {Qel_ColMajor, 102, "Qel_ColMajor"},
      {Qel_UnitDiag, 132, "Qel_UnitDiag"},
      {Qel_Sfmin, 161, "Qel_Sfmin"},
      {NoTranspose, 1001, "NoTranspose"},
      {MaxAbsValue, 1018, "MaxAbsValue"},
      {HermitianLower, 1026, "HermitianLower"},
      {Qel_InitQ, 1027, "Qel_InitQ"},
      {Qel_PrintNotSet, 1124, "Qel_PrintNotSet"},
      {Qel_Deriv, 1170, "Qel_Deriv"},
      {Qel_NoDeriv, 1171, "Qel_NoDeriv"},
      {Qel_Function, 1172, "Qel_Function"},
      {Qel_LowerTail, 1329, "Qel_LowerTail"},
      {Qel_TwoTail, 1333, "Qel_TwoTail"},
      {Qel_HuberFun, 1380, "Qel_HuberFun"},
      {Qel_ScaleRes, 1601, "Qel_ScaleRes"},
      {Qel_UnscaleRes, 1602, "Qel_UnscaleRes"},
      {Qel_NoLabels, 1603, "Qel_NoLabels"},
      {Qel_IntegerLabels, 1604, "Qel_IntegerLabels"},
      {Qel_CharacterLabels, 1605, "Qel_CharacterLabels"},
      {Qel_QuasiRandom_Nied, 1626, "Qel_QuasiRandom_Nied"},
      {Qel_SparseNsym_MarkowitzPiv, 1285, "Qel_SparseNsym_MarkowitzPiv"},
  };
  for (const auto &c : cases) {
    // The header constant must equal the literal value, and the table must map that value back to
    // the same name.
    EXPECT_EQ(c.constant, c.value) << c.name;
    EXPECT_EQ(name_of(c.value), c.name);
  }
}

// The first name of every group of the table with its value: the group
// boundaries checked independently of the list the library is built from.
TEST(EnumNames, FirstNameOfEachGroup) {
  // A run of count consecutive values, starting at value, that all have names.
  struct Group {
    int value;
    const char *name;
    int count;
  };
  // The 54 groups are listed in increasing value. Gaps between them have no name, e.g. 103 to 110
  // between the groups starting at 101 (count 2) and at 111.
  const Group groups[] = {
      {101, "Qel_RowMajor", 2},
      {111, "Qel_NoTrans", 3},
      {121, "Qel_Upper", 2},
      {130, "Qel_NonRefDiag", 3},
      {141, "Qel_LeftSide", 3},
      {151, "Qel_Base", 11},
      {171, "Qel_OneNorm", 8},
      {181, "Qel_IncreasingOrder", 2},
      {191, "Qel_Conj", 2},
      {201, "Qel_JrotInner", 3},
      {1001, "NoTranspose", 3},
      {1004, "UpperTriangle", 2},
      {1006, "UnitTriangular", 2},
      {1008, "LeftSide", 2},
      {1010, "BottomPivot", 4},
      {1014, "ForwardSequence", 2},
      {1016, "OneNorm", 4},
      {1020, "General", 7},
      {1027, "Qel_InitQ", 41},
      {1068, "Qel_Convolution", 4},
      {1072, "Qel_Alg", 4},
      {1076, "Qel_UpperSemiInfinite", 3},
      {1079, "Qel_Cosine", 11},
      {1090, "Qel_UserInitMesh", 16},
      {1106, "Qel_StartNotSet", 7},
      {1113, "Qel_EuropeanCall", 11},
      {1124, "Qel_PrintNotSet", 12},
      {1136, "Qel_ChkNotSet", 10},
      {1146, "Qel_D_NotSet", 6},
      {1152, "Qel_ObjCheck", 29},
      {1181, "Qel_BoundNotSet", 6},
      {1187, "Qel_ProbTypeNotSet", 19},
      {1206, "Qel_EndStateNotSet", 33},
      {1239, "Qel_DegenInit", 22},
      {1261, "Qel_ElementsIn", 2},
      {1263, "Qel_Supplied", 10},
      {1273, "Qel_SparseNsym_RGMRES", 56},
      {1329, "Qel_LowerTail", 6},
      {1335, "Qel_RankScores", 23},
      {1358, "Qel_MeanInclude", 2},
      {1360, "Qel_ObservAdd", 18},
      {1378, "Qel_PsiNotSet", 6},
      {1384, "Qel_SigmaNotSet", 17},
      {1401, "Qel_NoWeights", 4},
      {1405, "Qel_RoLoadStand", 49},
      {1454, "Qel_NoBlocks", 13},
      {1467, "Qel_CompProbExact", 63},
      {1530, "Qel_CriteriaNotSet", 33},
      {1563, "Qel_OutputNotSet", 34},
      {1597, "Qel_Ascending", 2},
      {1599, "Qel_First", 4},
      {1603, "Qel_NoLabels", 3},
      {1606, "Qel_GeneralMatrix", 15},
      {1621, "Qel_QuasiRandom_Init", 6},
  };
  std::set<int> known;
  int total = 0;
  for (const auto &g : groups) {
    EXPECT_EQ(name_of(g.value), g.name);
    // Each group adds value through value + count - 1; e.g. {1597, 2} adds 1597 and 1598.
    for (int k = 0; k < g.count; ++k) known.insert(g.value + k);
    total += g.count;
  }
  // The counts sum to 665 and the set also holds 665, so no two groups overlap.
  EXPECT_EQ(total, 665);
  EXPECT_EQ(known.size(), 665u);
  // Every value in a group has a name; every other value is unknown.
  for (int v = -50; v <= 2100; ++v) {
    std::string name = name_of(v);
    if (known.count(v) != 0) {
      EXPECT_NE(name, "unknown_enum_value") << v;
    } else {
      EXPECT_EQ(name, "unknown_enum_value") << v;
    }
  }
}

// The last name of every group with its value: together with the first
// names above, a name dropped, added or moved inside a group shows up as a
// wrong name at one of its ends.
TEST(EnumNames, LastNameOfEachGroup) {
  struct Last {
    int value;
    const char *name;
  };
  // Each entry is a group's first value plus its count minus one; e.g. 1273 + 56 - 1 = 1328 for
  // the sparse group.
  const Last last[] = {
      {102, "Qel_ColMajor"},
      {113, "Qel_ConjTrans"},
      {122, "Qel_Lower"},
      {132, "Qel_UnitDiag"},
      {143, "Qel_BothSides"},
      {161, "Qel_Sfmin"},
      {178, "Qel_RealMaxNorm"},
      {182, "Qel_DecreasingOrder"},
      {192, "Qel_NoConj"},
      {203, "Qel_JrotSorted"},
      {1003, "ConjugateTranspose"},
      {1005, "LowerTriangle"},
      {1007, "NotUnitTriangular"},
      {1009, "RightSide"},
      {1013, "FixedPivot"},
      {1015, "BackwardSequence"},
      {1019, "InfinityNorm"},
      {1026, "HermitianLower"},
      {1067, "Qel_Compute_3"},
      {1071, "Qel_BackwardTransform"},
      {1075, "Qel_Alg_loga_logb"},
      {1078, "Qel_Infinite"},
      {1089, "Qel_Mixed"},
      {1105, "Qel_RightDerivs"},
      {1112, "Qel_Continue"},
      {1123, "Qel_OsherPhysical"},
      {1135, "Qel_Soln_Iter_Full"},
      {1145, "Qel_XCheckObjCon"},
      {1151, "Qel_D_Dbg"},
      {1180, "Qel_Init_H_S"},
      {1186, "Qel_NoBounds_One_Call"},
      {1205, "Qel_SparseQPS"},
      {1238, "Qel_MIP_User_Stop"},
      {1260, "Qel_ExtraScale"},
      {1262, "Qel_ElementsSeparate"},
      {1272, "Qel_LTX"},
      {1328, "Qel_SparseSym_RemoveZeros"},
      {1334, "Qel_Central"},
      {1357, "Qel_UnweightedEstimate"},
      {1359, "Qel_MeanZero"},
      {1377, "Qel_SchweppeReg"},
      {1383, "Qel_TukeyFun"},
      {1400, "Qel_ScoresEigenval"},
      {1404, "Qel_Weightsvar"},
      {1453, "Qel_SStress"},
      {1466, "Qel_ScheffeInterval"},
      {1529, "Qel_UseOffset_N"},
      {1562, "Qel_Garch_Est_Initial_False"},
      {1596, "Qel_NS_Terminated"},
      {1598, "Qel_Descending"},
      {1602, "Qel_UnscaleRes"},
      {1605, "Qel_CharacterLabels"},
      {1620, "Qel_FeasiblePoint"},
      {1626, "Qel_QuasiRandom_Nied"},
  };
  for (const auto &l : last) EXPECT_EQ(name_of(l.value), l.name) << l.value;
  // The named constants of the public header carry the same values.
  EXPECT_EQ(Qel_SparseSym_RemoveZeros, 1328);
  EXPECT_EQ(Qel_MIP_User_Stop, 1238);
  EXPECT_EQ(Qel_Garch_Est_Initial_False, 1562);
  EXPECT_EQ(Qel_XCheckObjCon, 1145);
}

TEST(EnumNames, UnknownValues) {
  // Neighbours of group ends and the int extremes must all fall through to the unknown name.
  for (int v : {0, 100, 103, 110, 204, 1000, 1627, -1, -9999, INT_MIN, INT_MAX}) {
    EXPECT_EQ(name_of(v), "unknown_enum_value") << v;
  }
}

TEST(EnumNames, NamesAndValuesAreUnique) {
  std::set<std::string> names;
  std::size_t longest = 0;
  int count = 0;
  // Scanning 0..2000 is enough, because the sweep above found names only within 101..1626.
  for (int v = 0; v <= 2000; ++v) {
    std::string name = name_of(v);
    if (name == "unknown_enum_value") continue;
    ++count;
    names.insert(name);
    longest = std::max(longest, name.size());
  }
  // 665 names for 665 values means no name is shared. A longest name of 27 plus its NUL fills the
  // 28-byte buffer that name_of uses.
  EXPECT_EQ(count, 665);
  EXPECT_EQ(names.size(), 665u);
  EXPECT_EQ(longest, 27u);
}

// Goes through the exported x04mcc_zudl entry. A known value and then an unknown one must both
// come back in the caller's buffer, the second overwriting the first.
TEST(EnumNames, ThroughTheHost) {
  char buffer[28];
  zu::ArgList args;
  args.i32(1604).ptr(buffer);
  char *result = qel::testing::library().call<char *>("x04mcc_zudl", args);
  EXPECT_EQ(result, buffer);
  EXPECT_STREQ(buffer, "Qel_IntegerLabels");
  zu::ArgList unknown;
  unknown.i32(1627).ptr(buffer);
  EXPECT_EQ(qel::testing::library().call<char *>("x04mcc_zudl", unknown), buffer);
  EXPECT_STREQ(buffer, "unknown_enum_value");
}

}  // namespace QEL_UNITY_ID
}  // namespace
