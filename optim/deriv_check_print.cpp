// The printed report of the derivative checks, through the chapter "E04"
// print messages.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "foundation/enum_values.h"
#include "foundation/print_messages.h"
#include "optim/internal.h"

namespace qel {

void qel_e04_put(QelPrintRecord *rec, int entry) { qel_print_message(rec, nullptr, entry, nullptr); }

namespace {

// Entries of the chapter table that the report prints.
enum : int {
  kObjGrad = 120,
  kAllGObj = 121,
  kSomeGObj = 122,
  kSomeConstGObj = 123,
  kAllConstGObj = 124,
  kSimpleCheck = 125,
  kWrongGrad = 127,
  kOkGrad = 128,
  kJacOk = 129,
  kJacNok = 130,
  kSimpleGRes = 131,
  kCompCheck = 133,
  kObjCompHeadings = 136,
  kConCompHeadings = 137,
  kCompVals = 138,
  kZeroElement = 140,
  kZeroElements = 141,
  kZeroElementIs = 142,
  kZeroElementsAre = 143,
  kAllObjGood = 144,
  kSomeObjWrong = 145,
  kAllJacGood = 146,
  kSomeJacWrong = 147,
  kSmallDeriv = 148,
  kSizeError = 149,
  kSizeJacError = 150,
  kChangeDerLevel = 151,
  kConGrad = 152,
  kAllGCon = 153,
  kSomeGCon = 154,
  kConRelErr = 155,
  kConNo = 156,
  kSomeConstGCon = 157,
  kAllConstGCon = 158,
  kFinDiffHead = 159,
  kFinDiffInt = 160,
};

template <class... A>
void put(QelPrintRecord *rec, int entry, A... args) {
  qel_e04_put(rec, entry, args...);
}

bool is_kind(Qel_GradientCheck k, std::initializer_list<int> kinds) {
  return std::find(kinds.begin(), kinds.end(), k) != kinds.end();
}

// The element lines, zero list and summary of one row of derivatives
// (the objective gradient, or one constraint's row of the Jacobian).
struct RowReport {
  const QelDerivComp *comp;  // record of variable j at comp[j]
  const double *value;       // the user's element of variable j at value[j]
  int constraint;            // 1-based, 0 for the objective
};

void report_row(const RowReport &row, int start, int stop, int n, const double *x, bool full, QelPrintRecord *rec) {
  long checked = 0, good = 0, bad = 0, small = 0;
  double max_err = 0.0;
  long max_elem = 0;
  int zeros[2] = {0, 0};  // count, and 1 + the index of the first
  const int lo = std::max(start, 1), hi = std::min(stop, n);
  for (int j = lo - 1; j < hi; ++j) {
    const QelDerivComp &c = row.comp[j];
    if (!c.checked) continue;
    ++checked;
    if (c.ok) {
      ++good;
      if (c.zero_const) {
        if (zeros[0]++ == 0) zeros[1] = j + 1;
      } else if (full) {
        put(rec, kCompVals, static_cast<long>(j + 1), x[j], c.interval, row.value[j], c.estimate, "OK",
            static_cast<long>(c.itns), "");
      }
    } else {
      ++bad;
      if (full)
        put(rec, kCompVals, static_cast<long>(j + 1), x[j], c.interval, row.value[j], c.estimate, "BAD?",
            static_cast<long>(c.itns), c.comment);
      if (c.comment != nullptr && std::strncmp(c.comment, "Small", 5) == 0) ++small;
    }
    if (max_elem == 0 || c.rel_err > max_err) {
      max_err = c.rel_err;
      max_elem = j + 1;
    }
  }

  if (zeros[0] == 1) put(rec, kZeroElement);
  if (zeros[0] > 1) put(rec, kZeroElements, static_cast<long>(zeros[0]));
  if (zeros[0] > 0 && full) {
    put(rec, zeros[0] == 1 ? kZeroElementIs : kZeroElementsAre);
    // Items " %2ld" (" %2ld,%2ld" for a constraint) separated by commas;
    // a line is broken after an item that ends past its 70th character.
    std::size_t column = zeros[0] == 1 ? std::strlen("The zero element is") : 0;
    int left = zeros[0];
    for (int j = zeros[1] - 1; j < hi && left > 0; ++j) {
      const QelDerivComp &c = row.comp[j];
      if (!(c.checked && c.ok && c.zero_const)) continue;
      --left;
      char item[64];
      const int len = row.constraint > 0
                          ? std::snprintf(item, sizeof item, " %2ld,%2ld", static_cast<long>(row.constraint),
                                          static_cast<long>(j + 1))
                          : std::snprintf(item, sizeof item, " %2ld", static_cast<long>(j + 1));
      column += static_cast<std::size_t>(len);
      const char *sep = ".\n";
      if (left > 0) sep = column > 70 ? ",\n" : ",";
      column = std::strcmp(sep, ",") == 0 ? column + 1 : 0;
      std::strncat(item, sep, sizeof item - std::strlen(item) - 1);
      qel_print_message(rec, item, 0, nullptr);
    }
  }

  if (row.constraint == 0) {
    if (bad == 0)
      put(rec, kAllObjGood, good, checked, static_cast<long>(start), static_cast<long>(stop));
    else if (small == bad)
      put(rec, kSmallDeriv, bad, checked);
    else
      put(rec, kSomeObjWrong, bad, checked, static_cast<long>(start), static_cast<long>(stop));
    put(rec, kSizeError, max_err, max_elem);
  } else {
    if (bad == 0)
      put(rec, kAllJacGood, good, checked, static_cast<long>(start), static_cast<long>(stop));
    else
      put(rec, kSomeJacWrong, bad, checked, static_cast<long>(start), static_cast<long>(stop));
    put(rec, kSizeJacError, max_err, static_cast<long>(row.constraint), max_elem);
  }
}

}  // namespace

void qel_deriv_level_print(QelPrintRecord *rec, Qel_DerivLevel level) {
  const char *name = nullptr;
  if (level == Qel_AllG_SomeJ) name = "Qel_AllG_SomeJ";
  if (level == Qel_SomeG_AllJ) name = "Qel_SomeG_AllJ";
  if (level == Qel_AllG_AllJ) name = "Qel_AllG_AllJ";
  if (name != nullptr) put(rec, kChangeDerLevel, name);
}

void qel_deriv_check_print(const QelDerivCheckRanges &ranges, int n, const double *x, const double *g, int ncnlin,
                           const double *cjac, int ldcj, const QelDerivInfo *info, QelPrintRecord *rec) {
  const Qel_GradientCheck kind = ranges.verify_grad;
  const bool full = info->print_deriv == Qel_D_Full;
  const bool simple = is_kind(kind, {Qel_SimpleCheck, Qel_XSimpleCheck});
  const bool some_g_level = is_kind(info->level, {Qel_SomeG_SomeJ, Qel_SomeG_AllJ});
  const bool some_g_start = is_kind(info->level_start, {Qel_SomeG_SomeJ, Qel_SomeG_AllJ});
  const bool some_j_level = is_kind(info->level, {Qel_SomeG_SomeJ, Qel_AllG_SomeJ});

  if (is_kind(kind, {Qel_SimpleCheck, Qel_CheckObj, Qel_CheckObjCon, Qel_XSimpleCheck, Qel_XCheckObj,
                     Qel_XCheckObjCon})) {
    put(rec, kObjGrad);
    const long set = static_cast<long>(n) - info->missing_g - info->const_g;
    if (set == n) {
      put(rec, kAllGObj);
      if (some_g_start) qel_deriv_level_print(rec, info->level);
    } else if (some_g_level) {
      put(rec, kSomeGObj, set, static_cast<long>(n), static_cast<long>(info->missing_g + info->const_g));
    }
    if (info->level != Qel_AllG_SomeJ && info->const_g > 0) put(rec, kSomeConstGObj, static_cast<long>(info->const_g));
    if (info->missing_g == 0 && info->const_g > 0) {
      put(rec, kAllConstGObj);
      qel_deriv_level_print(rec, info->level);
    }
    if (set > 0) {
      if (simple) put(rec, kSimpleCheck);
      put(rec, info->g_ok ? kOkGrad : kWrongGrad);
      put(rec, kSimpleGRes, info->g_dir, info->g_dir_diff);
      if (is_kind(kind, {Qel_CheckObj, Qel_CheckObjCon, Qel_XCheckObj, Qel_XCheckObjCon})) {
        put(rec, kCompCheck);
        if (full) put(rec, kObjCompHeadings);
        report_row({info->f_comp, g, 0}, ranges.obj_check_start, ranges.obj_check_stop, n, x, full, rec);
      }
    }
  }

  if (ncnlin > 0 && is_kind(kind, {Qel_SimpleCheck, Qel_CheckCon, Qel_CheckObjCon, Qel_XSimpleCheck,
                                   Qel_XCheckCon, Qel_XCheckObjCon})) {
    put(rec, kConGrad);
    const long total = static_cast<long>(n) * ncnlin;
    if (info->missing_j + info->const_j > 0) {
      put(rec, kSomeGCon, total - info->missing_j - info->const_j, total,
          static_cast<long>(info->missing_j + info->const_j));
    } else {
      put(rec, kAllGCon);
      if (is_kind(info->level_start, {Qel_SomeG_SomeJ, Qel_AllG_SomeJ})) qel_deriv_level_print(rec, info->level);
    }
    if (info->level != Qel_SomeG_AllJ && info->const_j > 0) put(rec, kSomeConstGCon, static_cast<long>(info->const_j));
    if (info->missing_j == 0 && !is_kind(info->level_start, {Qel_SomeG_AllJ, Qel_AllG_AllJ})) {
      put(rec, kAllConstGCon);
      qel_deriv_level_print(rec, info->level);
    }
    if (info->j_cols > 0) {
      if (simple) put(rec, kSimpleCheck);
      put(rec, info->j_ok ? kJacOk : kJacNok);
      put(rec, kConRelErr, info->j_err, static_cast<long>(info->j_row));
    }
    if (is_kind(kind, {Qel_CheckCon, Qel_CheckObjCon, Qel_XCheckCon, Qel_XCheckObjCon})) {
      put(rec, kCompCheck);
      for (int i = 0; i < ncnlin; ++i) {
        put(rec, kConNo, static_cast<long>(i + 1));
        if (full) put(rec, kConCompHeadings);
        report_row({info->c_comp + static_cast<std::ptrdiff_t>(i) * n, cjac + static_cast<std::ptrdiff_t>(i) * ldcj,
                    i + 1},
                   ranges.con_check_start, ranges.con_check_stop, n, x, full, rec);
      }
    }
  }

  if (full && ((info->missing_g > 0 && some_g_level) || (info->missing_j > 0 && some_j_level))) {
    put(rec, kFinDiffHead);
    for (int j = 0; j < n; ++j) {
      bool unchecked = !info->f_comp[j].checked;
      for (int i = 0; i < ncnlin && !unchecked && info->c_comp != nullptr; ++i)
        unchecked = !info->c_comp[static_cast<std::ptrdiff_t>(i) * n + j].checked;
      if (!unchecked) continue;
      const double *row = info->fd_table + 3 * static_cast<std::ptrdiff_t>(j);
      put(rec, kFinDiffInt, static_cast<long>(j + 1), x[j], row[0], row[1], row[2]);
    }
  }
}

}  // namespace qel
