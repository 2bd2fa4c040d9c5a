// Parameter-error handlers: what happens when a BLAS or LAPACK routine (or
// one of the library's workers) meets an illegal argument, in the four forms
// of the ways those routines are linked; the library's own xerbla_, which
// routes the linked libraries' reports to them; and the boxed
// invalid-parameter messages of the workers.
#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/error_codes.h"
#include "foundation/fortran_format.h"
#include "foundation/qel_units.h"
#include "foundation/services.h"
#include "foundation/worker.h"
#include "linalg/interface/internal_l2.h"

namespace qel {

namespace {

// Length of a routine name given to the by-reference handlers.
constexpr int kHandlerNameLength = 13;
// Record length of the invalid-parameter boxes.
constexpr int kBoxRecordLength = 65;

// Status variable and reported value of the abnormal-exit line: the f06
// (BLAS) routines name no variable and report -1; the others report
// INFO = minus the parameter number.
struct StatusWord {
  const char *variable;
  int value;
};

StatusWord status_of(const char *name, std::size_t length, int number) {
  if (length >= 3 && std::strncmp(name, "F06", 3) == 0) return {"    ", -1};
  return {"INFO", -number};
}

// Silence of the invalid-parameter printers: last digit 1 and tens digit 0,
// both taken with truncating division (1 and 101 are silent; -1, 0, 10 and
// 11 are not).
bool box_is_silent(int ifail) { return ifail % 10 == 1 && (ifail / 10) % 10 == 0; }

// The by-reference boxes: a line holding one blank, then the records, on
// the error unit.
void print_box_f(const char *records, int nrec) {
  int unit = 0;
  const int query = 0;
  qel_error_unit(&query, &unit);
  qel_print_line_f(&unit, " ", 1);
  qel_print_lines_f(&unit, &nrec, records, kBoxRecordLength);
}

// A character argument with its length (a negative length counts as 0).
std::string_view text_of(const char *text, int length) {
  return std::string_view(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

}  // namespace

void qel_lapack_param_error(const char *name, int number) {
  QelErrorRecord rec{};
  rec.code = 0;
  rec.print = 1;
  rec.handler = nullptr;
  rec.errnum = 0;
  qel_report<QE_F06_BAD_PARAM>(&rec, name, number);
}

void qel_param_error(const char *name, int number, int /*name_len*/) {
  // The record keeps at most 80 characters.
  char record[kMessageRecordLength + 1];
  std::snprintf(record, sizeof record, " ** On entry to %13s parameter number %2" PRId64 " had an illegal value",
                name, static_cast<std::int64_t>(number));
  StatusWord status = status_of(name, std::strlen(name), number);
  qel_error_exit_named(0, status.value, name, status.variable, 1, record);
}

void qel_param_error_f(const char *name, int name_len, const int *number) {
  qel_check_char_length(name_len, kHandlerNameLength);
  char record[kMessageRecordLength];
  qel_fortran_write(record, kMessageRecordLength, 1,
                    "(' ** On entry to ',A13,' parameter number ',I2,' had an illegal value')",
                    {text_of(name, name_len), *number});
  StatusWord status = status_of(name, static_cast<std::size_t>(name_len), *number);
  const int ifail = 0;
  const int nrec = 1;
  qel_error_exit_named_f(&ifail, &status.value, name, 6, status.variable, 4, &nrec, record,
                         kMessageRecordLength);
}

void qel_param_error_noop_f(const char * /*name*/, int name_len, const int * /*number*/) {
  qel_check_char_length(name_len, kHandlerNameLength);
}

void qel_invalid_param_int_f(const int *value, const char *param, int param_len, const int *ifail,
                             int *count, const char *routine, int routine_len) {
  *count += 1;
  if (box_is_silent(*ifail)) return;
  char records[2 * kBoxRecordLength];
  const int nrec = qel_fortran_write(
      records, kBoxRecordLength, 2,
      "(' *****  Parameter  ',A,'  is invalid in routine  ',A,'  ***** '/8X,"
      "'Value supplied is ',I6)",
      {text_of(param, param_len), text_of(routine, routine_len), *value});
  print_box_f(records, nrec);
}

void qel_invalid_param_char_f(const char *value, int value_len, const char *param, int param_len,
                              const int *ifail, int *count, const char *routine,
                              int routine_len) {
  *count += 1;
  if (box_is_silent(*ifail)) return;
  char records[3 * kBoxRecordLength];
  const int nrec = qel_fortran_write(
      records, kBoxRecordLength, 3,
      "(' *****  Parameter  ',A,'  is invalid in routine  ',A,'  ***** '/8X,"
      "'Value supplied is'/8X,A)",
      {text_of(param, param_len), text_of(routine, routine_len), text_of(value, value_len)});
  print_box_f(records, nrec);
}

namespace {

// The by-value boxes: one text, written after an empty line on the unit of
// x04aaf_f.
void print_box(const char *text) {
  int unit = 0;
  x04aaf_f(0, &unit);
  qel_print_line(unit, "", 0);
  qel_print_line(unit, text, static_cast<int>(std::strlen(text)));
}

}  // namespace

void qel_invalid_param_int(int value, const char *param, int ifail, int *count,
                           const char *routine, int /*param_len*/, int /*routine_len*/) {
  *count += 1;
  if (box_is_silent(ifail)) return;
  char text[kMessageSize];
  std::snprintf(text, sizeof text,
                " *****  Parameter  %s  is invalid in routine  %s  ***** \n"
                "        Value supplied is %6d",
                param, routine, value);
  print_box(text);
}

void qel_invalid_param_char(const char *value, const char *param, int ifail, int *count,
                            const char *routine, int /*value_len*/, int /*param_len*/,
                            int /*routine_len*/) {
  *count += 1;
  if (box_is_silent(ifail)) return;
  char text[kMessageSize];
  std::snprintf(text, sizeof text,
                " *****  Parameter  %s  is invalid in routine  %s  ***** \n"
                "        Value supplied is\n"
                "        %s",
                param, routine, value);
  print_box(text);
}

namespace {

// The routines of the reference BLAS (and the two later additions GEMMT and
// GEMMTR) that report illegal arguments; every other name that reaches
// xerbla_ belongs to LAPACK.  Names without their precision letter.
constexpr const char *kRealBlas[] = {
    "GEMV", "GBMV",  "SYMV",  "SBMV", "SPMV", "TRMV", "TBMV", "TPMV",  "TRSV",   "TBSV",
    "TPSV", "GER",   "SYR",   "SPR",  "SYR2", "SPR2", "GEMM", "SYMM",  "SYRK",   "SYR2K",
    "TRMM", "TRSM",  "GEMMT", "GEMMTR"};
// The complex symmetric SYMV, SPMV, SYR and SPR are LAPACK routines.
constexpr const char *kComplexBlas[] = {
    "GEMV", "GBMV", "HEMV", "HBMV", "HPMV", "TRMV",  "TBMV",  "TPMV",  "TRSV",   "TBSV",
    "TPSV", "GERU", "GERC", "HER",  "HPR",  "HER2",  "HPR2",  "GEMM",  "SYMM",   "HEMM",
    "SYRK", "HERK", "SYR2K", "HER2K", "TRMM", "TRSM", "GEMMT", "GEMMTR"};

// Whether the name (length characters, in any case) is one of the BLAS
// routines above.
bool is_blas_routine(const char *name, std::size_t length) noexcept {
  if (length < 2) return false;
  auto listed = [name, length](const auto &list) {
    return std::any_of(std::begin(list), std::end(list), [name, length](const char *entry) {
      if (std::strlen(entry) != length - 1) return false;
      for (std::size_t i = 1; i < length; ++i) {
        if (std::toupper(static_cast<unsigned char>(name[i])) != entry[i - 1]) return false;
      }
      return true;
    });
  };
  switch (std::toupper(static_cast<unsigned char>(name[0]))) {
    case 'S':
    case 'D':
      return listed(kRealBlas);
    case 'C':
    case 'Z':
      return listed(kComplexBlas);
    default:
      return false;
  }
}

// The longest name handed to a handler.  The handlers read at most the
// first 13 characters (and the by-reference BLAS handler's exit line the
// first 6), so a longer name is cut here without changing what they do.
constexpr std::size_t kMaxHandlerName = 64;
static_assert(kMaxHandlerName >= kHandlerNameLength);

}  // namespace

}  // namespace qel

extern "C" __attribute__((visibility("default"))) void xerbla_(const char *srname,
                                                                 const int *info,
                                                                 std::size_t srname_len) noexcept {
  // Called from Fortran: nothing here allocates or throws.  The name as
  // given, up to its first NUL (C callers count one), without trailing
  // blanks; it is classified whole, whatever its length.
  std::size_t length = 0;
  while (length < srname_len && srname[length] != '\0') ++length;
  while (length > 0 && srname[length - 1] == ' ') --length;

  // Blank-padded to the handlers' 13 characters (a longer name is kept, up
  // to kMaxHandlerName characters).
  char padded[qel::kMaxHandlerName];
  const std::size_t kept = std::min(length, qel::kMaxHandlerName);
  std::memcpy(padded, srname, kept);
  const std::size_t padded_size = std::max<std::size_t>(kept, qel::kHandlerNameLength);
  std::memset(padded + kept, ' ', padded_size - kept);
  const int padded_len = static_cast<int>(padded_size);

  if (qel::is_blas_routine(srname, length)) {
    qel::qel_param_error_f(padded, padded_len, info);
  } else {
    qel::qel_param_error_noop_f(padded, padded_len, info);
  }
}
