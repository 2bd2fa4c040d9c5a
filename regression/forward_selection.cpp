// Forward selection in linear regression, one step per call.  The
// regression is held as a Householder QR factorisation in the caller's q:
// column 0 the transformed response, then the mean column, the forced
// variables, the variables added so far and the remaining candidates.  A
// candidate's reduction of the residual sum of squares is the square of
// the response's component along the reflection that would bring it into
// the factor.
#include <cctype>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/enum_values.h"
#include "foundation/public_routine.h"
#include "foundation/services.h"
#include "foundation/workspace.h"
#include "linalg/services.h"
#include "regression/internal_selection.h"
#include "regression/qel_g02.h"

namespace qel {

namespace {

// Rows found by message number. An ierror of 1 marks an argument error, and 2 to 5 mark the
// failures of the set-up and of the step.
constexpr WorkerFailure kG02eefFailures[] = {
    qel_selection_n_row(99999),
    {.ierror = 1,
     .message = 99998,
     .lines = "(' ** On entry, M.lt.1: M = ',I16)",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, m = %s.\nConstraint: m >= 1."},
    qel_selection_ldx_row(99997),
    {.ierror = 1,
     .message = 99988,
     .lines = "(' ** On entry, LDQ.lt.N: LDQ = ',I16,' N = ',I16)",
     .code = QE_INT_2,
     .text = "QE_INT_2:\n    On entry, pdq = %s, n = %s.\nConstraint: pdq >= n."},
    {.ierror = 1,
     .message = 99993,
     .lines = "(' ** On entry, ISTEP.lt.0: ISTEP = ',I16)",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, *istep = %s.\nConstraint: *istep >= 0."},
    {.ierror = 1,
     .message = 99992,
     .lines = "(' ** On entry, ISTEP and NTERM are inconsistent: ISTEP = ',I16,' NTERM = ',I16)",
     .code = QE_INT_2,
     .text = "QE_INT_2:\n    On entry, *istep and *nterm are inconsistent:\n    *istep = %s, *nterm = %s."},
    {.ierror = 1,
     .message = 99985,
     .lines = "(' ** On entry, ISTEP.ne.0 and RSS.le.0.0: RSS = ',1PE13.5)",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, with non-zero *istep, *rss <= 0.0: *rss = %s."},
    {.ierror = 1,
     .message = 99983,
     .lines = "(' ** On entry, FIN.lt.0.0: FIN = ',1PE13.5)",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, fin = %s.\nConstraint: FIN >= 0.0."},
    qel_selection_mean_row(99996),
    qel_selection_weight_row(99995),
    qel_selection_wt_row(99994),
    qel_selection_sx_row(99982),
    {.ierror = 1,
     .message = 99981,
     .lines = "(' ** On entry, MAXIP is too small for the number of terms given by ISX: MAXIP = ',I16)",
     .code = QE_INT_ARRAY,
     .text = "QE_INT_ARRAY:\n    On entry, maxip is too small for number of terms given by sx:\n    maxip = %s."},
    {.ierror = 1,
     .message = 99984,
     .lines = "(' ** On entry, number of forced variables .ge. N, IDF would be zero')",
     .code = QE_ZERO_DF,
     .text = "QE_ZERO_DF:\n    On entry, number of forced variables >= n, i.e.,  *idf would be zero."},
    {.ierror = 1,
     .message = 99990,
     .lines = "(' ** Maximum number of variables to be included is 0')",
     .code = QE_ZERO_VARS,
     .text = "QE_ZERO_VARS:\n    Maximum number of variables to be included is 0."},
    {.ierror = 2,
     .message = 99989,
     .lines = "(' ** Forced variables not of full rank')",
     .code = QE_FULL_RANK,
     .text = "QE_FULL_RANK:\n    Forced variables not of full rank."},
    {.ierror = 3,
     .message = 99991,
     .lines = "(' ** Degrees of freedom for error will equal 0 if new variable is added')",
     .code = QE_ZERO_DF,
     .text = "QE_ZERO_DF:\n    Degrees of freedom for error will equal 0 if new variable is  added."},
    {.ierror = 4,
     .message = 99987,
     .lines = "(' ** There are no free variables in the regression')",
     .code = QE_FREE_VARS,
     .text = "QE_FREE_VARS:\n    There are no free variables in the regression."},
    {.ierror = 5,
     .message = 99986,
     .lines = "(' ** Denominator of F statistic is .le. 0.0')",
     .code = QE_DENOM_ZERO,
     .text = "QE_DENOM_ZERO:\n    Denominator of *f statistic is <= 0.0."},
};

using G02eefFrame = RefWorkerFrame<kG02eefFailures>;

// The worker's arguments after the letters are read.
struct Step {
  // Points at the caller's step counter, which forward_step increments.
  int *istep;
  // The first letters of MEAN and WEIGHT.
  char mean, weight;
  int n, m;
  const double *x;
  int ldx;
  const char *vname;
  int vname_len;
  const int *isx;
  int maxip;
  const double *y, *wt;
  double fin;
  int *addvar;
  char *newvar;
  int newvar_len;
  double *chrss, *f;
  char *model;
  int model_len;
  // These point at the caller's state, which holds between calls: the model size, residual sum of
  // squares, degrees of freedom and number of candidates.
  int *nterm;
  double *rss;
  int *idf, *ifr;
  char *free_names;
  int free_len;
  // q holds the response in column 0 and the mean, factor and candidate columns after it, each ldq
  // long.
  double *exss, *q;
  int ldq;
  // p receives the reflection data of the factor. Row r's entry is set when a variable enters.
  double *p, *wk;

  // Column c of q.
  double *column(std::ptrdiff_t c) const { return q + c * static_cast<std::ptrdiff_t>(ldq); }
  // Slot i of the model names, each model_len wide.
  char *model_field(std::ptrdiff_t i) const { return model + i * model_len; }
  // Slot i of the candidate names, each free_len wide.
  char *free_field(std::ptrdiff_t i) const { return free_names + i * free_len; }
};

// Copies a name field into another of its own width (cut and terminated).
void copy_field(const char *from, int from_len, char *to, int to_len) {
  // Copies min(from_len, to_len) bytes and zero-fills the rest. The last byte is always set to
  // NUL, so with from_len = to_len = 8 only 7 characters survive.
  if (to_len <= 0) return;
  const int count = from_len < to_len ? from_len : to_len;
  std::memcpy(to, from, static_cast<std::size_t>(count));
  if (count < to_len) std::memset(to + count, 0, static_cast<std::size_t>(to_len - count));
  to[to_len - 1] = '\0';
}

// The squares of column 0 at rows row..n-1. After the first row reflections, these are the part of
// the response the factor leaves unexplained.
double sum_squares_below(const Step &s, int row) { return qel_sum_squares(s.n - row, s.column(0) + row, 1); }

// The regression on the mean and the forced variables; the candidates
// stored after them and transformed alike.
void set_up(G02eefFrame &frame, Step &s) {
  // WEIGHT is checked only here, so only on a call with istep 0.
  if (s.weight != 'U' && s.weight != 'W') return frame.fail_message<99995>(s.weight);
  const int one = 1;
  const std::ptrdiff_t nn = s.n;
  double *root = s.column(0);
  int observations = s.n;
  // Column 0 holds the square roots of the weights until the response overwrites it at the end.
  // Rows of zero weight become zero rows, and only positive weights count as observations.
  if (s.weight == 'W') {
    observations = 0;
    for (std::ptrdiff_t i = 0; i < nn; ++i) {
      if (!qel_weight_valid(s.wt[i])) return frame.fail_message<99994>(static_cast<int>(i + 1));
      root[i] = s.wt[i] > 0.0 ? std::sqrt(s.wt[i]) : 0.0;
      if (s.wt[i] > 0.0) ++observations;
    }
  }
  const int with_mean = s.mean == 'M' ? 1 : 0;
  // The mean column is the root weights when weighted and ones otherwise, so it gets the same row
  // scaling as the data.
  if (with_mean == 1) {
    if (s.weight == 'W') {
      std::memcpy(s.column(1), root, static_cast<std::size_t>(nn) * sizeof(double));
    } else {
      const double unit = 1.0;
      qel_vec_fill_f(&s.n, &unit, s.column(1), &one);
    }
  }
  // Puts variable j from x (leading dimension ldx) into column c of q. The rows go through
  // qel_vec_diag_mult_f with the root weights when weighted, and are copied plainly otherwise.
  auto store = [&](int j, std::ptrdiff_t c) {
    const double *from = s.x + j * static_cast<std::ptrdiff_t>(s.ldx);
    if (s.weight == 'W')
      qel_vec_diag_mult_f(&s.n, root, &one, from, &one, s.column(c), &one);
    else
      std::memcpy(s.column(c), from, static_cast<std::size_t>(nn) * sizeof(double));
  };
  int forced = 0;
  // An isx value of 2 or more forces the variable and 1 makes it a candidate. Other values of at
  // least 0 leave it out, and a negative value fails. Forced columns follow the mean, in variable
  // order.
  for (int j = 0; j < s.m; ++j) {
    if (s.isx[j] < 0) return frame.fail_message<99982>(j + 1);
    if (s.isx[j] >= 2) {
      if (forced + 1 > s.maxip) return frame.fail_message<99981>(s.maxip);
      copy_field(s.vname + static_cast<std::ptrdiff_t>(j) * s.vname_len, s.vname_len, s.model_field(forced),
                 s.model_len);
      store(j, 1 + with_mean + forced);
      ++forced;
    }
  }
  *s.nterm = forced;
  *s.idf = observations - (with_mean + forced);
  if (*s.idf < 1) return frame.fail_message<99984>();
  int candidates = 0;
  for (int j = 0; j < s.m; ++j) {
    if (s.isx[j] != 1) continue;
    // The forced variables and the candidates together must fit in maxip slots.
    if (forced + candidates + 1 > s.maxip) return frame.fail_message<99981>(s.maxip);
    copy_field(s.vname + static_cast<std::ptrdiff_t>(j) * s.vname_len, s.vname_len, s.free_field(candidates),
               s.free_len);
    store(j, 1 + with_mean + forced + candidates);
    ++candidates;
  }
  *s.ifr = candidates;
  // Fails when there is no mean, nothing forced and no candidate.
  if (with_mean == 0 && forced == 0 && candidates == 0) return frame.fail_message<99990>();
  // This overwrites the root weights in column 0, so every store must stay above this line.
  if (s.weight == 'W')
    qel_vec_diag_scale_f(&s.n, s.y, &one, root, &one);
  else
    std::memcpy(root, s.y, static_cast<std::size_t>(nn) * sizeof(double));
  // k is the number of fixed columns (mean and forced). Their QR factorisation is applied to the
  // candidates and the response, leaving the residual in rows k..n-1 of column 0.
  const int k = with_mean + forced;
  if (k > 0) {
    int qr_fail = 1;
    F01QCZ(&s.n, &k, s.column(1), &s.ldq, s.p, &qr_fail);
    const double condition = qel_tri_condition_f(&k, s.column(1), &s.ldq, s.wk);
    if (candidates > 0)
      F01QDZ("T", 1, "S", 1, &s.n, &k, s.column(1), &s.ldq, s.p, &candidates, s.column(1 + k), &s.ldq, s.wk,
             &qr_fail);
    F01QDZ("T", 1, "S", 1, &s.n, &k, s.column(1), &s.ldq, s.p, &one, s.column(0), &s.ldq, s.wk, &qr_fail);
    // Rank is judged after the transformations, so q is already transformed when this fails. The
    // limit is an estimated condition above 1/eps.
    if (condition * qel_machine_precision() > 1.0) return frame.fail_message<99989>();
  }
  *s.rss = sum_squares_below(s, k);
}

void forward_step(G02eefFrame &frame, Step &s) {
  *s.addvar = 0;
  // A call with istep 0 starts over, clearing the model count and RSS before any check.
  if (*s.istep == 0) {
    *s.nterm = 0;
    *s.rss = 0.0;
  }
  if (s.n < 2) return frame.fail_message<99999>(s.n);
  if (s.m < 1) return frame.fail_message<99998>(s.m);
  if (s.ldx < s.n) return frame.fail_message<99997>(s.ldx, s.n);
  if (s.ldq < s.n) return frame.fail_message<99988>(s.ldq, s.n);
  if (*s.istep < 0) return frame.fail_message<99993>(*s.istep);
  // A continued run needs the state that an earlier successful step leaves behind.
  if (*s.istep != 0) {
    if (*s.nterm <= 0) return frame.fail_message<99992>(*s.istep, *s.nterm);
    if (!(*s.rss > 0.0)) return frame.fail_message<99985>(*s.rss);
  }
  if (!(s.fin >= 0.0)) return frame.fail_message<99983>(s.fin);
  if (s.mean != 'M' && s.mean != 'Z') return frame.fail_message<99996>(s.mean);
  // The set-up runs only on the first step. Its failure ends the call before istep is counted.
  if (*s.istep == 0) {
    set_up(frame, s);
    if (frame.failed()) return;
  }
  // Counted before the degrees-of-freedom and free-variable checks, so a step that fails those
  // still counts.
  ++*s.istep;
  // Adding a variable would leave idf - 1 = 0 degrees of freedom for error.
  if (*s.idf < 1) return frame.fail_message<99991>();
  if (*s.ifr <= 0) return frame.fail_message<99987>();

  // Row r of the next variable (0-based) and the candidates' scores.
  const int one = 1;
  const int zero = 0;
  const double eps = qel_machine_precision();
  // r columns are already in the factor, so candidate j sits in column 1+r+j and row r is the next
  // diagonal. With a mean, 2 forced and 1 added: r = 4, and candidates start at column 5.
  const int r = (s.mean == 'M' ? 1 : 0) + *s.nterm;
  // The rows under the diagonal that the next reflection acts on.
  const int below = s.n - r - 1;
  const double *response = s.column(0);
  const double yr = response[r];
  int best = 0;
  for (int j = 0; j < *s.ifr; ++j) {
    double *c = s.column(1 + r + j);
    double alpha = c[r];
    double beta = 0.0, zeta = 0.0;
    // Computes beta and zeta from a local copy of the diagonal entry.
    qel_reflection_gen_f(&zero, &below, &alpha, c + r + 1, &one, &eps, &beta, &zeta);
    // A zeta of 0 leaves the response unchanged along this candidate, so it scores 0.
    if (zeta == 0.0) {
      s.exss[j] = 0.0;
    } else {
      double inner = 0.0;
      for (int i = r + 1; i < s.n; ++i) inner += c[i] * response[i];
      // The response's component along the candidate's reflection. Its square is the fall in RSS
      // if the candidate enters.
      const double along = (1.0 - zeta * zeta) * yr + inner / beta;
      s.exss[j] = along * along;
    }
    // The strict test keeps the lowest index among equal scores.
    if (s.exss[j] > s.exss[best]) best = j;
  }
  *s.chrss = s.exss[best];
  const double denominator = *s.rss - *s.chrss;
  if (denominator <= 0.0) return frame.fail_message<99986>();
  *s.f = *s.chrss * static_cast<double>(*s.idf - 1) / denominator;
  // An f not above fin adds nothing. chrss, f and exss are still set, and istep has already moved
  // on.
  if (!(*s.f > s.fin)) return;

  // The best candidate joins the factor.
  const int candidates = *s.ifr;
  *s.addvar = 1;
  // The new name goes into newvar and into model slot nterm, before nterm grows.
  copy_field(s.free_field(best), s.free_len, s.newvar, s.newvar_len);
  copy_field(s.free_field(best), s.free_len, s.model_field(*s.nterm), s.model_len);
  ++*s.nterm;
  --*s.idf;
  --*s.ifr;
  double *chosen = s.column(1 + r + best);
  double beta = 0.0, zeta = 0.0;
  double alpha = chosen[r];
  // The chosen column's reflection is generated again. The second call is given the column's own
  // diagonal and sub-diagonal entries.
  qel_reflection_gen_f(&zero, &below, &alpha, chosen + r + 1, &one, &eps, &beta, &zeta);
  qel_reflection_gen_f(&one, &below, chosen + r, chosen + r + 1, &one, &eps, &beta, &zeta);
  double *first = s.column(1 + r);
  // Brings the chosen column to 1+r, so the factor's columns stay contiguous. The former first
  // candidate takes column 1+r+best.
  if (best != 0) dswap_(&s.n, chosen, &one, first, &one);
  // The reflection is applied to the response, then to each column after 1+r. That includes the
  // swapped-out first candidate.
  qel_reflection_apply_f(&below, s.column(0) + r, s.column(0) + r + 1, &one, &zeta, first + r + 1, &one);
  for (int j = 1; j < candidates; ++j) {
    double *c = s.column(1 + r + j);
    qel_reflection_apply_f(&below, c + r, c + r + 1, &one, &zeta, first + r + 1, &one);
  }
  // Keeps this reflection's zeta with the factor, at its row.
  s.p[r] = zeta;
  *s.rss = sum_squares_below(s, r + 1);
  // The first candidate takes the chosen one's place; the list closes up.
  if (best != 0) {
    // Candidates A, B, C, D with best = 2 become A, B, A, D here, then B, A, D after the shift
    // below. This matches the columns, which after the swap hold C, B, A, D with C now in the
    // factor.
    copy_field(s.free_field(0), s.free_len, s.free_field(best), s.free_len);
    s.exss[best] = s.exss[0];
  }
  for (int j = 1; j < candidates; ++j) {
    copy_field(s.free_field(j), s.free_len, s.free_field(j - 1), s.free_len);
    s.exss[j - 1] = s.exss[j];
  }
}

}  // namespace

// Reads both letters once, copies the scalars into a Step, and runs one forward step.
void G02EEF(int *istep, const char *mean, int mean_len, const char *weight, int weight_len, const int *n,
            const int *m, const double *x, const int *ldx, const char *vname, int vname_len, const int *isx,
            const int *maxip, const double *y, const double *wt, const double *fin, int *addvar, char *newvar,
            int newvar_len, double *chrss, double *f, char *model, int model_len, int *nterm, double *rss,
            int *idf, int *ifr, char *free_names, int free_len, double *exss, double *q, const int *ldq, double *p,
            double *wk, char *errbuf, int errbuf_len, int *ifail) {
  G02eefFrame frame("G02EEF", errbuf, errbuf_len);
  Step s{istep,  qel_option_letter(mean, mean_len), qel_option_letter(weight, weight_len), *n, *m, x, *ldx, vname,
         vname_len, isx, *maxip, y, wt, *fin, addvar, newvar, newvar_len, chrss, f, model, model_len, nterm, rss,
         idf, ifr, free_names, free_len, exss, q, *ldq, p, wk};
  forward_step(frame, s);
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

// Keeps names as the caller's pointers. They are turned into fixed-width fields for G02EEF and
// mapped back after a successful step. Row-major x and q are transposed around the call.
extern "C" void g02eec(Qel_StorageOrder order, int *istep, Qel_MeanTerm mean, int n, int m, const double x[],
                       int pdx, const char *var_names[], const int sx[], int maxip, const double y[],
                       const double wt[], double fin, int *addvar, const char **newvar, double *chrss, double *f,
                       const char *model[], int *nterm, double *rss, int *idf, int *ifr, const char *free_vars[],
                       double exss[], double q[], int pdq, double p[], QelErrorRecord *fail) {
  constexpr const char *kName = "g02eec";
  qel_public_routine<kG02eefFailures>(
      kName, fail,
      {{istep, "istep"},
       {x, "x"},
       {var_names, "var_names"},
       {sx, "sx"},
       {y, "y"},
       {addvar, "addvar"},
       {newvar, "newvar"},
       {chrss, "chrss"},
       {f, "f"},
       {model, "model"},
       {nterm, "nterm"},
       {rss, "rss"},
       {idf, "idf"},
       {ifr, "ifr"},
       {free_vars, "free_vars"},
       {exss, "exss"},
       {q, "q"},
       {p, "p"}},
      [&](char *errbuf, int *ifail) {
        // Checked in the order mean, istep, n, m.
        if (!qel_enum_in(fail, kName, "mean", mean, {Qel_MeanInclude, Qel_MeanZero}) ||
            !qel_check<QE_INT>(*istep >= 0, fail, kName, "istep", *istep, "*istep >= 0") ||
            !qel_check<QE_INT>(n >= 2, fail, kName, "n", n, "n >= 2") ||
            !qel_check<QE_INT>(m >= 1, fail, kName, "m", m, "m >= 1"))
          return false;
        const bool continuing = *istep != 0;
        if (continuing) {
          if (!qel_check<QE_INT_2>(*nterm >= 1, fail, kName, "istep", *istep, "nterm", *nterm,
                                   "if *istep != 0 then *nterm > 0"))
            return false;
          if (!(*rss > 0.0)) {
            qel_report_text(fail, kName, QE_INT_REAL,
                            "QE_INT_REAL:\n    On entry, *istep = %" PRId64
                            " and *rss = %g.\nConstraint: if *istep != 0 then *rss > 0.",
                            static_cast<std::int64_t>(*istep), *rss);
            return false;
          }
          // The names of the model and of the candidates are read back from
          // the caller's arrays of maxip entries, and the model and the
          // candidates share the maxip columns of q after the mean: their
          // counts must fit.
          if (!qel_check<QE_INT_2>(*nterm <= maxip, fail, kName, "nterm", *nterm, "maxip", maxip,
                                   "*nterm <= maxip") ||
              !qel_check<QE_INT_2>(*ifr >= 0 && *ifr <= maxip - *nterm, fail, kName, "ifr", *ifr, "maxip", maxip,
                                   "0 <= *ifr <= maxip - *nterm"))
            return false;
        }
        // One width serves every name field. field clamps it to int for G02EEF.
        const std::size_t width = qel_name_field_width(m, var_names);
        const std::int64_t w = static_cast<std::int64_t>(width);
        const int field = width <= INT_MAX ? static_cast<int>(width) : INT_MAX;
        Workspace<char> names(static_cast<std::int64_t>(m) * w);
        Workspace<char> model_names(static_cast<std::int64_t>(maxip) * w);
        Workspace<char> free_names(static_cast<std::int64_t>(maxip) * w);
        Workspace<char> new_name(w);
        if (!names || !model_names || !free_names || !new_name) {
          qel_report<QE_ALLOC_FAIL>(fail, kName);
          return false;
        }
        qel_names_to_fields(m, var_names, width, names.get());
        // On the first step the model and candidate names come from the set-up, so nothing is read
        // back.
        if (continuing) {
          qel_names_to_fields(*nterm, model, width, model_names.get());
          qel_names_to_fields(*ifr, free_vars, width, free_names.get());
        }
        // Zeroed so that a step that adds nothing leaves an empty name.
        std::memset(new_name.get(), 0, width);
        const char mean_letter = mean == Qel_MeanInclude ? 'M' : 'Z';
        const char weight = wt != nullptr ? 'W' : 'U';

        // The response and mean columns plus maxip slots shared by the model and the candidates.
        const std::int64_t qcolumns = static_cast<std::int64_t>(maxip) + 2;
        auto run = [&](const double *xc, int ldx, double *qc, int ldq, double *wk) {
          G02EEF(istep, &mean_letter, 1, &weight, 1, &n, &m, xc, &ldx, names.get(), field, sx, &maxip, y, wt, &fin,
                 addvar, new_name.get(), field, chrss, f, model_names.get(), field, nterm, rss, idf, ifr,
                 free_names.get(), field, exss, qc, &ldq, p, wk, errbuf, kCodedErrorLength, ifail);
        };
        const std::int64_t work_count = 2 * static_cast<std::int64_t>(maxip) + 2;
        if (order == Qel_RowMajor) {
          if (!qel_row_stride_given(fail, kName, "pdx", pdx, m, "pdx > 0", "pdx>=m")) return false;
          Workspace<double> xc(static_cast<std::int64_t>(n) * m);
          if (!xc) {
            qel_report<QE_ALLOC_FAIL>(fail, kName);
            return false;
          }
          qel_transpose_copy(m, n, x, pdx, xc.get(), n);
          // A row-major q is n rows of maxip+2 columns, so pdq is checked against maxip+2. A
          // column-major pdq is checked against n by G02EEF.
          if (!qel_check<QE_INT>(pdq >= 1, fail, kName, "pdq", pdq, "pdq > 0") ||
              !qel_check<QE_INT_2>(pdq >= qcolumns, fail, kName, "pdq", pdq, "maxip+2", qcolumns, "pdq>=maxip+2"))
            return false;
          Workspace<double> qc(static_cast<std::int64_t>(n) * qcolumns);
          Workspace<double> wk(work_count);
          if (!qc || !wk) {
            qel_report<QE_ALLOC_FAIL>(fail, kName);
            return false;
          }
          const int ncols = static_cast<int>(qcolumns);
          // q is carried in and copied back on every path, so the factorisation persists between
          // calls in the caller's layout. It is copied back even when G02EEF fails.
          qel_transpose_copy(ncols, n, q, pdq, qc.get(), n);
          run(xc.get(), n, qc.get(), n, wk.get());
          qel_transpose_copy(n, ncols, qc.get(), n, q, pdq);
        } else if (order == Qel_ColMajor) {
          Workspace<double> wk(work_count);
          if (!wk) {
            qel_report<QE_ALLOC_FAIL>(fail, kName);
            return false;
          }
          run(x, pdx, q, pdq, wk.get());
        } else {
          qel_report<QE_BAD_PARAM>(fail, kName, "order");
          return false;
        }
        // When the worker fails, the names the caller passed are left as they were.
        if (*ifail != 0) return true;
        // The names of the variable added, the model and the candidates back
        // as the caller's own pointers.
        auto pointer = [&](const char *text) { return qel_name_pointer(text, width, m, var_names); };
        auto unknown_name = [&] {
          qel_report<QE_INTERNAL_ERROR>(fail, kName);
          return false;
        };
        // newvar is written only when a variable enters.
        if (*addvar == 1) {
          const char *name = pointer(new_name.get());
          if (name == nullptr) return unknown_name();
          *newvar = name;
        }
        for (int i = 0; i < *nterm; ++i) {
          const char *name = pointer(model_names.get() + static_cast<std::ptrdiff_t>(i) * w);
          if (name == nullptr) return unknown_name();
          model[i] = name;
        }
        for (int i = 0; i < *ifr; ++i) {
          const char *name = pointer(free_names.get() + static_cast<std::ptrdiff_t>(i) * w);
          if (name == nullptr) return unknown_name();
          free_vars[i] = name;
        }
        return true;
      });
}
