// Conversions between the option families: the row-major family and the
// letters of the column-major entry points to the checked family, and the
// checked family to the BLAS letters.
#include "linalg/interface/internal.h"

namespace qel {

// The result goes straight to a checked routine, whose transpose check accepts only the three
// values mapped here; an unknown choice becomes kEnumOutOfRange, so that check rejects it and
// records it as bad_value.
Qel_TransposeKind qel_transpose_from_choice(TransposeChoice trans) {
  switch (trans) {
    case NoTranspose: return Qel_NoTrans;
    case Transpose: return Qel_Trans;
    case ConjugateTranspose: return Qel_ConjTrans;
    default: return kEnumOutOfRange;
  }
}

Qel_TrianglePart qel_triangle_from_choice(TriangleChoice uplo) {
  switch (uplo) {
    case UpperTriangle: return Qel_Upper;
    case LowerTriangle: return Qel_Lower;
    default: return kEnumOutOfRange;
  }
}

// The unit choice comes first in one family and last in the other.
Qel_DiagonalKind qel_diagonal_from_choice(DiagonalChoice diag) {
  switch (diag) {
    case UnitTriangular: return Qel_UnitDiag;
    case NotUnitTriangular: return Qel_NonUnitDiag;
    default: return kEnumOutOfRange;
  }
}

Qel_ApplySide qel_side_from_choice(SideChoice side) {
  switch (side) {
    case LeftSide: return Qel_LeftSide;
    case RightSide: return Qel_RightSide;
    default: return kEnumOutOfRange;
  }
}

// No choice maps to Qel_RealOneNorm, Qel_RealInfNorm or Qel_RealMaxNorm, so a norm from this
// family is one of these four.
Qel_NormKind qel_norm_from_choice(NormChoice norm) {
  switch (norm) {
    case OneNorm: return Qel_OneNorm;
    case FrobeniusNorm: return Qel_FrobeniusNorm;
    case MaxAbsValue: return Qel_MaxNorm;
    case InfinityNorm: return Qel_InfNorm;
    default: return kEnumOutOfRange;
  }
}

Qel_TrianglePart qel_triangle_from_shape(MatrixShape shape) {
  switch (shape) {
    case UpperTriangular:
    case SymmetricUpper:
    case HermitianUpper: return Qel_Upper;
    case LowerTriangular:
    case SymmetricLower:
    case HermitianLower: return Qel_Lower;
    default: return kEnumOutOfRange;
  }
}

// Upper and lower case map alike, so 'l' and 'L' both give Qel_Lower; any other character is out
// of range.
Qel_TrianglePart qel_triangle_from_letter(char uplo) {
  switch (uplo) {
    case 'U': case 'u': return Qel_Upper;
    case 'L': case 'l': return Qel_Lower;
    default: return kEnumOutOfRange;
  }
}

Qel_TransposeKind qel_transpose_from_letter(char trans) {
  switch (trans) {
    case 'N': case 'n': return Qel_NoTrans;
    case 'T': case 't': return Qel_Trans;
    case 'C': case 'c': return Qel_ConjTrans;
    default: return kEnumOutOfRange;
  }
}

// 'N' here means non-unit, while in qel_transpose_from_letter it means no transpose; only the
// converter called tells them apart.
Qel_DiagonalKind qel_diagonal_from_letter(char diag) {
  switch (diag) {
    case 'N': case 'n': return Qel_NonUnitDiag;
    case 'U': case 'u': return Qel_UnitDiag;
    default: return kEnumOutOfRange;
  }
}

Qel_ApplySide qel_side_from_letter(char side) {
  switch (side) {
    case 'L': case 'l': return Qel_LeftSide;
    case 'R': case 'r': return Qel_RightSide;
    default: return kEnumOutOfRange;
  }
}

// Two letters reach each of the one norm ('1', 'O') and the Frobenius norm ('E', 'F'); no letter
// gives a Real variant.
Qel_NormKind qel_norm_from_letter(char norm) {
  switch (norm) {
    case '1': case 'O': case 'o': return Qel_OneNorm;
    case 'E': case 'e': case 'F': case 'f': return Qel_FrobeniusNorm;
    case 'I': case 'i': return Qel_InfNorm;
    case 'M': case 'm': return Qel_MaxNorm;
    default: return kEnumOutOfRange;
  }
}

// Values of several option families share one switch, which compiles only because every case label
// is a distinct integer; so Qel_NoTrans and Qel_NonUnitDiag both give "N" yet stay different
// values.
const char *qel_blas_letter(int value) {
  switch (value) {
    case Qel_Upper: return "U";
    case Qel_Lower: return "L";
    case Qel_NoTrans: return "N";
    case Qel_Trans: return "T";
    case Qel_ConjTrans: return "C";
    case Qel_NonUnitDiag: return "N";
    case Qel_UnitDiag: return "U";
    case Qel_LeftSide: return "L";
    case Qel_RightSide: return "R";
    // Each Real norm variant shares the letter of its plain counterpart, so the BLAS sees no
    // difference between them.
    case Qel_OneNorm:
    case Qel_RealOneNorm: return "O";
    case Qel_FrobeniusNorm: return "F";
    case Qel_InfNorm:
    case Qel_RealInfNorm: return "I";
    case Qel_MaxNorm:
    case Qel_RealMaxNorm: return "M";
    // Storage orders and conjugation kinds are not listed, so they too give nullptr.
    default: return nullptr;
  }
}

}  // namespace qel
