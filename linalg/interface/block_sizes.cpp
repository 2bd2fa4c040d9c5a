// Block-size tuning table: the answers to the LAPACK tuning query (block
// size, minimum block size, crossover point, shifts) keyed by the routine
// code of the asking routine, in three forms.
#include <array>
#include <atomic>
#include <cstring>
#include <type_traits>

#include "foundation/worker.h"
#include "linalg/interface/internal_l2.h"

namespace qel {

namespace {

constexpr int kRows = 48;
constexpr int kCodes = 125;
constexpr int kQueries = 8;

using Row = std::array<int, kQueries>;

// The routine families the table knows, in row order (row 1 first): the
// chapter and the two letters of each family's name.
constexpr std::array<const char *, kRows> kFamilies = {
    "F07AD", "F07AJ", "F07AR", "F07AW", "F07BD", "F07BR", "F07FD", "F07FJ", "F07FR", "F07FW",
    "F07HD", "F07HR", "F07MD", "F07MR", "F07NR", "F07TJ", "F07TW", "F08AE", "F08AF", "F08AG",
    "F08AH", "F08AJ", "F08AK", "F08AS", "F08AT", "F08AU", "F08AV", "F08AW", "F08AX", "F08CF",
    "F08CG", "F08CH", "F08CK", "F08CT", "F08CU", "F08CV", "F08CX", "F08FE", "F08FS", "F08JJ",
    "F08KE", "F08KS", "F08NE", "F08NS", "F08PE", "F08PS", "F08SE", "F08SS"};

constexpr int index_of(const char *letters, char c) {
  for (int k = 0; letters[k] != '\0'; ++k) {
    if (letters[k] == c) return k;
  }
  return -1;
}

// The code (1 to 124) of a chapter and two letters, 0 when not known.
constexpr int code_of(const char *chapter, char first, char second) {
  if (chapter[0] != 'F' || chapter[1] != '0') return 0;
  if (chapter[2] == '7') {
    int f = index_of("ABFHMNT", first), s = index_of("DJRW", second);
    return (f < 0 || s < 0) ? 0 : s + 4 * f + 1;
  }
  if (chapter[2] == '8') {
    int f = index_of("ACFJKNPS", first), s = index_of("EFGHJKSTUVWX", second);
    return (f < 0 || s < 0) ? 0 : s + 12 * f + 29;
  }
  return 0;
}

constexpr std::array<int, kCodes> make_row_of_code() {
  std::array<int, kCodes> rows{};
  for (int r = 0; r < kRows; ++r) {
    const char *f = kFamilies[r];
    const char chapter[4] = {f[0], f[1], f[2], '\0'};
    rows[code_of(chapter, f[3], f[4])] = r + 1;
  }
  return rows;
}

constexpr std::array<int, kCodes> kRowOfCode = make_row_of_code();

// The defaults of the column-major form, one group of families per set of
// values (ispec 1, 2, 3, 4, 8; ispec 5 to 7 are 0 everywhere).
struct Group {
  const char *families;  // five-character family names, separated by blanks
  int nb, nbmin, nx, shifts, crossover;
};

constexpr std::array<Group, 7> kGroups = {{
    {"F07AD F07AR F07FD F07FJ F07FR F07FW F07HD F07HR F07TJ F07TW F08SE F08SS", 32, 0, 0, 0, 0},
    {"F07AJ F07AW F07MR F08AG F08AK F08AU F08AX F08CG F08CK F08CU F08CX", 32, 2, 0, 0, 0},
    {"F07MD F07NR", 32, 8, 0, 0, 0},
    {"F07BD F07BR F08JJ", 1, 0, 0, 0, 0},
    {"F08AE F08AF F08AH F08AJ F08AS F08AT F08AV F08AW F08CF F08CH F08CT F08CV F08KE F08KS "
     "F08NE F08NS",
     32, 2, 128, 0, 0},
    {"F08FE F08FS", 32, 2, 32, 0, 0},
    {"F08PE F08PS", 0, 0, 0, 6, 50},
}};

constexpr int row_of_family(const char *f) {
  const char chapter[4] = {f[0], f[1], f[2], '\0'};
  return kRowOfCode[code_of(chapter, f[3], f[4])];
}

// Row 0 stands for an unknown routine and is never read.
using Table = std::array<Row, kRows + 1>;

constexpr Table make_defaults() {
  Table t{};
  for (const Group &g : kGroups) {
    for (const char *p = g.families; *p != '\0';) {
      int r = row_of_family(p);
      t[r][0] = g.nb;
      t[r][1] = g.nbmin;
      t[r][2] = g.nx;
      t[r][3] = g.shifts;
      t[r][7] = g.crossover;
      p += 5;
      if (*p == ' ') ++p;
    }
  }
  return t;
}

constexpr Table kDefaults = make_defaults();

// Built-in values of the two process-wide tables: 1 wherever the defaults
// hold a non-zero value, 0 elsewhere.
constexpr Table make_builtin() {
  Table t{};
  for (int r = 0; r <= kRows; ++r) {
    for (int q = 0; q < kQueries; ++q) t[r][q] = kDefaults[r][q] != 0 ? 1 : 0;
  }
  return t;
}

constexpr Table kBuiltin = make_builtin();

// The two process-wide tables.  Entries are relaxed atomics: a store racing
// with a reader on another thread then gives the reader the old or the new
// value, never a torn one, and the values read are the same as without.
class SharedTable {
 public:
  SharedTable() { reset(); }
  void reset() {
    for (int r = 0; r <= kRows; ++r) {
      for (int q = 0; q < kQueries; ++q) cells_[r][q].store(kBuiltin[r][q], std::memory_order_relaxed);
    }
  }
  std::atomic<int> &at(int row, int ispec) { return cells_[row][ispec - 1]; }

 private:
  std::array<std::array<std::atomic<int>, kQueries>, kRows + 1> cells_;
};

// The tables live for the whole process: nothing runs at its end.
static_assert(std::is_trivially_destructible_v<SharedTable>, "a process-wide table must not need destroying");

SharedTable &row_major_table() {
  static SharedTable table;
  return table;
}

SharedTable &by_reference_table() {
  static SharedTable table;
  return table;
}

// The table row of a routine name of up to six significant characters.
// The name is read no further than `limit` characters or its first NUL,
// whichever comes first; characters beyond count as unknown.
int row_of_name(const char *name, std::size_t limit) {
  char c[6] = {};
  if (name != nullptr) {
    for (std::size_t k = 0; k < 6 && k < limit && name[k] != '\0'; ++k) c[k] = name[k];
  }
  int code;
  if (c[2] == '7' || c[2] == '8') {
    const char chapter[4] = {c[0], c[1], c[2], '\0'};
    code = code_of(chapter, c[3], c[4]);
  } else {
    const char chapter[4] = {c[3], c[4], c[5], '\0'};
    code = code_of(chapter, c[0], c[1]);
  }
  return kRowOfCode[code];
}

// The query steps common to the three forms; `cell` gives the entry of a
// known row and query.
template <class Cell>
void answer(int ispec, int row, int *value, int set, Cell cell) {
  if (ispec < 1 || ispec > kQueries) {
    *value = -1;
    return;
  }
  if (row == 0) {
    *value = -2;
    return;
  }
  cell(row, ispec, value, set);
}

void shared_cell(SharedTable &table, int row, int ispec, int *value, int set) {
  if (set != 0) {
    table.at(row, ispec).store(*value, std::memory_order_relaxed);
  } else {
    *value = table.at(row, ispec).load(std::memory_order_relaxed);
  }
}

}  // namespace

void qel_lapack_tuning(int ispec, const char *name, int *value, int set) {
  answer(ispec, row_of_name(name, 6), value, set, [](int row, int q, int *v, int s) {
    shared_cell(row_major_table(), row, q, v, s);
  });
}

void qel_lapack_tuning_cm(int ispec, const char *name, int *value, int set, int /*name_len*/) {
  answer(ispec, row_of_name(name, 6), value, set, [](int row, int q, int *v, int s) {
    // A fresh copy of the defaults per call: a stored value lasts only
    // until the call returns.
    Table table = kDefaults;
    if (s != 0) {
      table[row][q - 1] = *v;
    } else {
      *v = table[row][q - 1];
    }
  });
}

void qel_lapack_tuning_f(const int *ispec, const char *name, int name_len, int *value,
                         const int *set) {
  qel_check_char_length(name_len, 6);
  answer(*ispec, row_of_name(name, 6), value, *set, [](int row, int q, int *v, int s) {
    shared_cell(by_reference_table(), row, q, v, s);
  });
}

void qel_lapack_tuning_reset_for_tests() {
  row_major_table().reset();
  by_reference_table().reset();
}

}  // namespace qel
