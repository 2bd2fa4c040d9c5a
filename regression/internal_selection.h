// Model selection: the workers and the names they pass as fixed-width
// character fields.
#pragma once

#include <cstddef>

#include "foundation/worker_frame.h"
#include "regression/internal.h"

namespace qel {

// Failure rows that the model selection workers share, under their
// message numbers.
constexpr WorkerFailure qel_selection_n_row(int message) {
  return {.ierror = 1,
          .message = message,
          .lines = "(' ** On entry, N.lt.2: N = ',I16)",
          .code = QE_INT,
          .text = "QE_INT:\n    On entry, n = %s.\nConstraint: n >= 2."};
}
constexpr WorkerFailure qel_selection_ldx_row(int message) {
  return {.ierror = 1,
          .message = message,
          .lines = "(' ** On entry, LDX.lt.N: LDX = ',I16,' N = ',I16)",
          .code = QE_INT_2,
          .text = "QE_INT_2:\n    On entry, pdx = %s, n = %s.\nConstraint: pdx >= n."};
}
constexpr WorkerFailure qel_selection_mean_row(int message) {
  return {.ierror = 1, .message = message, .lines = "(' ** On entry, MEAN is not valid: MEAN = ',A1)"};
}
constexpr WorkerFailure qel_selection_weight_row(int message) {
  return {.ierror = 1, .message = message, .lines = "(' ** On entry, WEIGHT is not valid: WEIGHT = ',A1)"};
}
constexpr WorkerFailure qel_selection_sx_row(int message) {
  return {.ierror = 1,
          .message = message,
          .lines = "(' ** On entry, ISX(',I16,') .lt. 0')",
          .code = QE_INT_ARRAY_ELEM_CONS,
          .text = "QE_INT_ARRAY_ELEM_CONS:\n    On entry, sx[%ld] < 0.",
          .shown = shown(zero_based(0))};
}
constexpr WorkerFailure qel_selection_wt_row(int message) {
  return {.ierror = 1,
          .message = message,
          .lines = "(' ** On entry, WT(',I16,') .lt. 0.0')",
          .code = QE_REAL_ARRAY_ELEM_CONS,
          .text = "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, wt[%ld] < 0.0.",
          .shown = shown(zero_based(0))};
}

// Width of the fields that hold the names: the longest of the m strings
// plus its terminator.
std::size_t qel_name_field_width(int m, const char *const names[]);

// Copies the count strings into fields of `width` characters (each cut to
// width - 1 characters and terminated, the rest of the field zeroed).
void qel_names_to_fields(std::ptrdiff_t count, const char *const names[], std::size_t width, char *fields);

// The first of the m strings equal to the name in the field, or null when
// none is.
const char *qel_name_pointer(const char *field, std::size_t width, int m, const char *const names[]);

// C(n, k), the binomial coefficient by min(k, n - k) steps, each
// multiplying and then dividing: k <= 0 or k > n fails with 1 and gives 0,
// a step that would pass INT_MAX fails with 2 and gives INT_MAX.
int G02EAZ(const int *k, const int *n, int *ifail);

// All-subsets regression on column-major x (LDX); names and modl are
// fields of vname_len characters; modl is LDM rows by M columns of them.
void G02EAF(const char *mean, int mean_len, const char *weight, int weight_len, const int *n, const int *m,
            const double *x, const int *ldx, const char *vname, int vname_len, const int *isx, const double *y,
            const double *wt, int *nmod, char *modl, int modl_len, const int *ldm, double *rss, int *nterms,
            int *mrank, double *wk, char *errbuf, int errbuf_len, int *ifail);

// R^2 and Mallows' Cp of NMOD models.
void G02ECF(const char *mean, int mean_len, const int *n, const double *sigsq, const double *tss, const int *nmod,
            const int *nterms, const double *rss, double *rsq, double *cp, char *errbuf, int errbuf_len,
            int *ifail);

// One forward selection step on column-major x (LDX) and q (LDQ); vname,
// model, free and newvar are fields of the one width given with each.
void G02EEF(int *istep, const char *mean, int mean_len, const char *weight, int weight_len, const int *n,
            const int *m, const double *x, const int *ldx, const char *vname, int vname_len, const int *isx,
            const int *maxip, const double *y, const double *wt, const double *fin, int *addvar, char *newvar,
            int newvar_len, double *chrss, double *f, char *model, int model_len, int *nterm, double *rss,
            int *idf, int *ifr, char *free_names, int free_len, double *exss, double *q, const int *ldq, double *p,
            double *wk, char *errbuf, int errbuf_len, int *ifail);

}  // namespace qel
