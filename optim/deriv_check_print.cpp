// The printed report of the derivative checks, through the chapter "E04"
// print messages.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "foundation/enum_values.h"
#include "foundation/print_messages.h"
#include "optim/internal.h"

namespace qel {

namespace {

// The characters a positive index takes in a "%2ld" field.
std::size_t shown_width(std::int64_t v) {
  // Counts decimal digits by repeated division by 10, with a floor of 2 for the padded field; 7
  // gives 2, 123 gives 3.
  std::size_t digits = 1;
  for (; v >= 10; v /= 10) ++digits;
  return std::max<std::size_t>(digits, 2);
}

// Compares k against each listed enumerator as an int; true on the first match.
bool is_kind(Qel_GradientCheck k, std::initializer_list<int> kinds) {
  return std::find(kinds.begin(), kinds.end(), k) != kinds.end();
}

// The element lines, zero list and summary of one row of derivatives
// (the objective gradient, or one constraint's row of the Jacobian).
struct RowReport {
  // Indexed from 0 by variable, so comp[j] belongs to the 1-based element j + 1.
  const QelDerivComp *comp;  // record of variable j at comp[j]
  const double *value;       // the user's element of variable j at value[j]
  // A nonzero value selects the Jacobian summaries and the "row,column" form of the zero list.
  int constraint;            // 1-based, 0 for the objective
};

// Walks the 1-based variables from start to stop, clamped to 1..n, and counts checked, good and
// bad elements, skipping records that were never checked. It also tracks the largest relative
// error. Good elements that are constant and zero are only counted, for the list below. For
// example, start 0, stop 50 and n 10 give lo 1 and hi 10, so j runs from 0 to 9.
void report_row(const RowReport &row, int start, int stop, int n, const double *x, bool full, QelPrintRecord *rec) {
  std::int64_t checked = 0, good = 0, bad = 0, small = 0;
  double max_err = 0.0;
  std::int64_t max_elem = 0;
  // zeros[1] lets the list pass start at the first zero element instead of at lo.
  int zeros[2] = {0, 0};  // count, and 1 + the index of the first
  const int lo = std::max(start, 1), hi = std::min(stop, n);
  for (int j = lo - 1; j < hi; ++j) {
    const QelDerivComp &c = row.comp[j];
    if (!c.checked) continue;
    ++checked;
    if (c.ok) {
      ++good;
      if (c.zero_const) {
        // The post-increment records the index only for the first zero element.
        if (zeros[0]++ == 0) zeros[1] = j + 1;
      } else if (full) {
        qel_print<PrintE04::QM_COMP_VALS>(rec, j + 1, x[j], c.interval, row.value[j], c.estimate, "OK", c.itns, "");
      }
    } else {
      ++bad;
      if (full)
        qel_print<PrintE04::QM_COMP_VALS>(rec, j + 1, x[j], c.interval, row.value[j], c.estimate, "BAD?", c.itns,
                                          c.comment);
      // Bad elements whose comment begins with "Small" are counted, so that an objective row whose
      // every bad element is small gets QM_SMALL_DERIV.
      if (c.comment != nullptr && std::strncmp(c.comment, "Small", 5) == 0) ++small;
    }
    // max_elem == 0 means nothing has been seen yet, so the first checked element seeds the
    // maximum even when its error is 0. Good and bad elements both compete.
    if (max_elem == 0 || c.rel_err > max_err) {
      max_err = c.rel_err;
      max_elem = j + 1;
    }
  }

  // A single zero element and several zero elements take different messages; the list itself is
  // printed only in full mode.
  if (zeros[0] == 1) qel_print<PrintE04::QM_ZERO_ELEMENT>(rec);
  if (zeros[0] > 1) qel_print<PrintE04::QM_ZERO_ELEMENTS>(rec, zeros[0]);
  if (zeros[0] > 0 && full) {
    if (zeros[0] == 1)
      qel_print<PrintE04::QM_ZERO_ELEMENT_IS>(rec);
    else
      qel_print<PrintE04::QM_ZERO_ELEMENTS_ARE>(rec);
    // Items " %2ld" (" %2ld,%2ld" for a constraint) separated by commas;
    // a line is broken after an item that ends past its 70th character.
    std::size_t column = zeros[0] == 1 ? std::strlen("The zero element is") : 0;
    // left counts the zero elements not yet printed, so the loop ends once the last one is
    // written.
    int left = zeros[0];
    // Starts at the first zero element and skips every other kind, repeating the test of the
    // counting pass.
    for (int j = zeros[1] - 1; j < hi && left > 0; ++j) {
      const QelDerivComp &c = row.comp[j];
      if (!(c.checked && c.ok && c.zero_const)) continue;
      --left;
      // Item width is a space plus the index, plus a comma and the constraint number for a row;
      // constraint 3, element 12 adds 1 + 2 + 1 + 2 = 6.
      column += 1 + shown_width(j + 1) + (row.constraint > 0 ? 1 + shown_width(row.constraint) : 0);
      const char *sep = ".\n";
      // The last item ends the sentence with ".\n"; otherwise a comma, plus a newline once the
      // line has passed 70 characters.
      if (left > 0) sep = column > 70 ? ",\n" : ",";
      // After a newline the next line starts at column 0; a plain comma takes one character.
      column = std::strcmp(sep, ",") == 0 ? column + 1 : 0;
      if (row.constraint > 0)
        qel_e04_print_own<PrintE04::QM_ZERO_ELEMENTS_ARE, " %2ld,%2ld%s">(rec, row.constraint, j + 1, sep);
      else
        qel_e04_print_own<PrintE04::QM_ZERO_ELEMENTS_ARE, " %2ld%s">(rec, j + 1, sep);
    }
  }

  // small == bad can choose QM_SMALL_DERIV only when bad > 0, because the bad == 0 case is taken
  // first.
  if (row.constraint == 0) {
    if (bad == 0)
      qel_print<PrintE04::QM_ALL_OBJ_GOOD>(rec, good, checked, start, stop);
    else if (small == bad)
      qel_print<PrintE04::QM_SMALL_DERIV>(rec, bad, checked);
    else
      qel_print<PrintE04::QM_SOME_OBJ_WRONG>(rec, bad, checked, start, stop);
    // max_elem stays 0 when no element in the range was checked.
    qel_print<PrintE04::QM_SIZE_ERROR>(rec, max_err, max_elem);
  } else {
    if (bad == 0)
      qel_print<PrintE04::QM_ALL_JAC_GOOD>(rec, good, checked, start, stop);
    else
      qel_print<PrintE04::QM_SOME_JAC_WRONG>(rec, bad, checked, start, stop);
    qel_print<PrintE04::QM_SIZE_JAC_ERROR>(rec, max_err, row.constraint, max_elem);
  }
}

}  // namespace

// Only the three listed levels print a change; any other level, such as Qel_SomeG_SomeJ, prints
// nothing.
void qel_deriv_level_print(QelPrintRecord *rec, Qel_DerivLevel level) {
  const char *name = nullptr;
  if (level == Qel_AllG_SomeJ) name = "Qel_AllG_SomeJ";
  if (level == Qel_SomeG_AllJ) name = "Qel_SomeG_AllJ";
  if (level == Qel_AllG_AllJ) name = "Qel_AllG_AllJ";
  if (name != nullptr) qel_print<PrintE04::QM_CHANGE_DER_LEVEL>(rec, name);
}

// Reports the objective gradient section, then each constraint's Jacobian row, then, in full mode,
// the table of difference intervals for variables with unchecked elements.
void qel_deriv_check_print(const QelDerivCheckRanges &ranges, int n, const double *x, const double *g, int ncnlin,
                           const double *cjac, int ldcj, const QelDerivInfo *info, QelPrintRecord *rec) {
  const Qel_GradientCheck kind = ranges.verify_grad;
  // Element lines, zero lists, headings and the interval table all depend on full.
  const bool full = info->print_deriv == Qel_D_Full;
  const bool simple = is_kind(kind, {Qel_SimpleCheck, Qel_XSimpleCheck});
  const bool some_g_level = is_kind(info->level, {Qel_SomeG_SomeJ, Qel_SomeG_AllJ});
  const bool some_g_start = is_kind(info->level_start, {Qel_SomeG_SomeJ, Qel_SomeG_AllJ});
  const bool some_j_level = is_kind(info->level, {Qel_SomeG_SomeJ, Qel_AllG_SomeJ});

  if (is_kind(kind, {Qel_SimpleCheck, Qel_CheckObj, Qel_CheckObjCon, Qel_XSimpleCheck, Qel_XCheckObj,
                     Qel_XCheckObjCon})) {
    qel_print<PrintE04::QM_OBJ_GRAD>(rec);
    // The elements the user set. For example, n 5 with 1 missing and 1 constant gives 3.
    const std::int64_t set = static_cast<std::int64_t>(n) - info->missing_g - info->const_g;
    if (set == n) {
      qel_print<PrintE04::QM_ALL_G_OBJ>(rec);
      // The level change is announced only if the run started at a SomeG level.
      if (some_g_start) qel_deriv_level_print(rec, info->level);
    } else if (some_g_level) {
      qel_print<PrintE04::QM_SOME_G_OBJ>(rec, set, n, info->missing_g + info->const_g);
    }
    if (info->level != Qel_AllG_SomeJ && info->const_g > 0)
      qel_print<PrintE04::QM_SOME_CONST_G_OBJ>(rec, info->const_g);
    // Every unset element proved constant, so the level reached is reported.
    if (info->missing_g == 0 && info->const_g > 0) {
      qel_print<PrintE04::QM_ALL_CONST_G_OBJ>(rec);
      qel_deriv_level_print(rec, info->level);
    }
    // The simple directional check has something to test only when at least one element was set.
    if (set > 0) {
      if (simple) qel_print<PrintE04::QM_SIMPLE_CHECK>(rec);
      if (info->g_ok)
        qel_print<PrintE04::QM_OK_GRAD>(rec);
      else
        qel_print<PrintE04::QM_WRONG_GRAD>(rec);
      qel_print<PrintE04::QM_SIMPLE_G_RES>(rec, info->g_dir, info->g_dir_diff);
      if (is_kind(kind, {Qel_CheckObj, Qel_CheckObjCon, Qel_XCheckObj, Qel_XCheckObjCon})) {
        qel_print<PrintE04::QM_COMP_CHECK>(rec);
        if (full) qel_print<PrintE04::QM_OBJ_COMP_HEADINGS>(rec);
        report_row({info->f_comp, g, 0}, ranges.obj_check_start, ranges.obj_check_stop, n, x, full, rec);
      }
    }
  }

  if (ncnlin > 0 && is_kind(kind, {Qel_SimpleCheck, Qel_CheckCon, Qel_CheckObjCon, Qel_XSimpleCheck,
                                   Qel_XCheckCon, Qel_XCheckObjCon})) {
    qel_print<PrintE04::QM_CON_GRAD>(rec);
    // Widened to 64 bits before multiplying, so n * ncnlin cannot overflow int.
    const std::int64_t total = static_cast<std::int64_t>(n) * ncnlin;
    if (info->missing_j + info->const_j > 0) {
      qel_print<PrintE04::QM_SOME_G_CON>(rec, total - info->missing_j - info->const_j, total,
                                         info->missing_j + info->const_j);
    } else {
      qel_print<PrintE04::QM_ALL_G_CON>(rec);
      if (is_kind(info->level_start, {Qel_SomeG_SomeJ, Qel_AllG_SomeJ})) qel_deriv_level_print(rec, info->level);
    }
    if (info->level != Qel_SomeG_AllJ && info->const_j > 0)
      qel_print<PrintE04::QM_SOME_CONST_G_CON>(rec, info->const_j);
    // This condition is keyed to the starting level, not to const_j.
    if (info->missing_j == 0 && !is_kind(info->level_start, {Qel_SomeG_AllJ, Qel_AllG_AllJ})) {
      qel_print<PrintE04::QM_ALL_CONST_G_CON>(rec);
      qel_deriv_level_print(rec, info->level);
    }
    if (info->j_cols > 0) {
      if (simple) qel_print<PrintE04::QM_SIMPLE_CHECK>(rec);
      if (info->j_ok)
        qel_print<PrintE04::QM_JAC_OK>(rec);
      else
        qel_print<PrintE04::QM_JAC_NOK>(rec);
      qel_print<PrintE04::QM_CON_REL_ERR>(rec, info->j_err, info->j_row);
    }
    if (is_kind(kind, {Qel_CheckCon, Qel_CheckObjCon, Qel_XCheckCon, Qel_XCheckObjCon})) {
      qel_print<PrintE04::QM_COMP_CHECK>(rec);
      for (int i = 0; i < ncnlin; ++i) {
        qel_print<PrintE04::QM_CON_NO>(rec, i + 1);
        if (full) qel_print<PrintE04::QM_CON_COMP_HEADINGS>(rec);
        // Constraint i's records start at i * n in c_comp, and its Jacobian row starts at i * ldcj
        // in cjac.
        report_row({info->c_comp + static_cast<std::ptrdiff_t>(i) * n, cjac + static_cast<std::ptrdiff_t>(i) * ldcj,
                    i + 1},
                   ranges.con_check_start, ranges.con_check_stop, n, x, full, rec);
      }
    }
  }

  // The table is printed only when derivatives are still missing at a level that estimates them.
  if (full && ((info->missing_g > 0 && some_g_level) || (info->missing_j > 0 && some_j_level))) {
    qel_print<PrintE04::QM_FIN_DIFF_HEAD>(rec);
    for (int j = 0; j < n; ++j) {
      // A variable is listed if its objective record or any constraint record is unchecked. A null
      // c_comp skips the constraint records.
      bool unchecked = !info->f_comp[j].checked;
      for (int i = 0; i < ncnlin && !unchecked && info->c_comp != nullptr; ++i)
        unchecked = !info->c_comp[static_cast<std::ptrdiff_t>(i) * n + j].checked;
      if (!unchecked) continue;
      // Three values per variable, as qel_fd_intervals stores them: forward interval, central
      // interval and error estimate.
      const double *row = info->fd_table + 3 * static_cast<std::ptrdiff_t>(j);
      qel_print<PrintE04::QM_FIN_DIFF_INT>(rec, j + 1, x[j], row[0], row[1], row[2]);
    }
  }
}

}  // namespace qel
